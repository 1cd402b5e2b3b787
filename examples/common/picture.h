// Picture files, and the frames that a camera would deliver in their place. Failures throw
// std::runtime_error with a message for the user.
#pragma once

#include <lumiset/lumiset.h>

#include <cstdint>
#include <string>
#include <vector>

namespace example {

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;  // R, G, B, or one of grey
  std::vector<uint8_t> pixels;
};

// Reads a PNG or JPEG file, in colour.
Picture LoadPicture(const std::string& path);

// Writes a JPEG file if the name says so, and otherwise a PNG file.
void SavePicture(const Picture& picture, const std::string& path);

// Of two pictures alike in size.
Picture SideBySide(const Picture& left, const Picture& right);

// An NV21 image: a plane of luma, then one of V, U pairs at half the width and height.
class Frame {
 public:
  // An odd last row or column is cut off.
  Frame(int width, int height);
  explicit Frame(const Picture& colour);

  int width() const { return width_; }
  int height() const { return height_; }

  // Valid for as long as the frame is.
  ImageDescriptor Descriptor();

  Picture ToPicture() const;

 private:
  size_t ChromaIndex(int x, int y) const;

  int width_;
  int height_;
  std::vector<uint8_t> bytes_;
};

}  // namespace example
