/*
 * Reads and writes picture files with the stb libraries and converts between their RGB pixels and
 * NV21 frames. A loaded picture becomes a Frame, whose descriptor lends its bytes to the library,
 * and ToPicture turns the result back for saving. Both conversions use the same colour constants
 * and find chroma through ChromaIndex, so they have to change together.
 */
#include "common/picture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace example {
namespace {

// Full-range BT.601, as in JPEG.
constexpr float kRedShare = 0.299f, kGreenShare = 0.587f, kBlueShare = 0.114f;
// Twice the share of the other two colours: 2 * (1 - 0.299) = 1.402 and 2 * (1 - 0.114) = 1.772.
constexpr float kRedPerV = 1.402f, kBluePerU = 1.772f;

// Adding a half makes the cast round to nearest. The clamp comes before the cast, as converting a
// float outside the byte's range is undefined.
uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

}  // namespace

Picture LoadPicture(const std::string& path) {
  Picture picture;
  // Asking for 3 channels converts grey or transparent files too, which matches the default of
  // Picture::channels. The pointer frees stb's memory even if the copy below throws.
  const std::unique_ptr<uint8_t, void (*)(void*)> pixels(
      stbi_load(path.c_str(), &picture.width, &picture.height, nullptr, 3), stbi_image_free);
  if (!pixels) throw std::runtime_error("cannot read " + path + ": " + stbi_failure_reason());
  picture.pixels.assign(pixels.get(), pixels.get() + size_t{3} * picture.width * picture.height);
  return picture;
}

void SavePicture(const Picture& picture, const std::string& path) {
  constexpr int kJpegQuality = 85;
  const auto& [width, height, channels, pixels] = picture;
  const bool written =
      path.ends_with(".jpg") || path.ends_with(".jpeg")
          ? stbi_write_jpg(path.c_str(), width, height, channels, pixels.data(), kJpegQuality)
          : stbi_write_png(path.c_str(), width, height, channels, pixels.data(), 0);
  if (!written) throw std::runtime_error("cannot write " + path);
}

Picture SideBySide(const Picture& left, const Picture& right) {
  Picture both = {2 * left.width, left.height, left.channels};
  const ptrdiff_t row_bytes = left.width * left.channels;
  for (int y = 0; y < left.height; ++y) {
    for (const Picture* half : {&left, &right}) {
      const auto row = half->pixels.begin() + y * row_bytes;
      both.pixels.insert(both.pixels.end(), row, row + row_bytes);
    }
  }
  return both;
}

// Rounds both sides down to even numbers: 5 by 3 becomes 4 by 2, with 8 bytes of luma and 4 of
// chroma.
Frame::Frame(int width, int height)
    : width_(width / 2 * 2), height_(height / 2 * 2), bytes_(size_t{3} * width_ * height_ / 2) {}

Frame::Frame(const Picture& colour) : Frame(colour.width, colour.height) {
  for (int top = 0; top < height_; top += 2) {
    for (int left = 0; left < width_; left += 2) {
      float v = 0, u = 0;
      for (size_t y : {top, top + 1}) {
        for (size_t x : {left, left + 1}) {
          // Steps by the picture's own width, which is one more than width_ when a column was cut
          // off.
          const uint8_t* rgb = &colour.pixels[3 * (y * colour.width + x)];
          const float luma = kRedShare * rgb[0] + kGreenShare * rgb[1] + kBlueShare * rgb[2];
          bytes_[y * width_ + x] = ToByte(luma);
          v += (rgb[0] - luma) / kRedPerV;
          u += (rgb[2] - luma) / kBluePerU;
        }
      }
      // The mean of the block's four pixels, centred on 128. Pure red has luma 76.2, so V reaches
      // the limit of 255 and U is 85.
      bytes_[ChromaIndex(left, top)] = ToByte(128 + v / 4);
      bytes_[ChromaIndex(left, top) + 1] = ToByte(128 + u / 4);
    }
  }
}

ImageDescriptor Frame::Descriptor() {
  uint8_t* luma = bytes_.data();
  // Both planes have a stride of width_: a chroma row has half as many pairs, of two bytes each.
  return {TD_COLOR_FMT_NV21, width_, height_, {luma, luma + ChromaIndex(0, 0)}, {width_, width_}};
}

Picture Frame::ToPicture() const {
  Picture picture = {width_, height_};
  const uint8_t* luma = bytes_.data();
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x, ++luma) {
      const uint8_t* vu = &bytes_[ChromaIndex(x, y)];
      const float red = *luma + kRedPerV * (vu[0] - 128);
      const float blue = *luma + kBluePerU * (vu[1] - 128);
      // Solves the luma equation for green. With both chroma bytes at 128, all three colours equal
      // the luma.
      const float green = (*luma - kRedShare * red - kBlueShare * blue) / kGreenShare;
      for (float value : {red, green, blue}) picture.pixels.push_back(ToByte(value));
    }
  }
  return picture;
}

size_t Frame::ChromaIndex(int x, int y) const {
  // Gives the V byte of the pixel's 2 by 2 block; U follows it. In a 4 by 2 frame, (3, 1) gives (2
  // + 0) * 4 + 2 = 10.
  return static_cast<size_t>(height_ + y / 2) * width_ + x / 2 * 2;
}

}  // namespace example
