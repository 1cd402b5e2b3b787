// Files of frames. Failures throw std::runtime_error with a message for the user.
#pragma once

#include <fstream>
#include <string>

#include "common/picture.h"

namespace example {

inline constexpr int kFramesPerSecond = 30;

// One camera: a picture file shown again and again or, given a size such as "1280x720", a file of
// NV21 frames.
class FrameSource {
 public:
  FrameSource(const std::string& path, const std::string& raw_size);

  // Of whichever frame is current.
  ImageDescriptor Descriptor() { return frame_.Descriptor(); }

  // Goes on to the next frame, at first to the first. False when there is none.
  bool Advance();

 private:
  Frame frame_;
  std::ifstream stream_;
};

// Writes NV21 frames as a Y4M file.
class FilmWriter {
 public:
  FilmWriter(const std::string& path, int width, int height);

  void Write(const ImageDescriptor& frame);

 private:
  std::string path_;
  std::ofstream file_;
};

}  // namespace example
