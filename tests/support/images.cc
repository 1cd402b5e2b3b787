/*
 * Makes repeatable noise planes and images, and checks them after use. A TestImage owns its planes
 * and publishes their pointers and pitches through the descriptor it derives from. Noise fills the
 * bytes of each row and leaves the padding alone, so the padding checks still hold afterwards.
 */
#include "support/images.h"

#include <algorithm>
#include <random>

namespace lumiset {

void FillWithNoise(Plane8 bytes, uint32_t seed) {
  std::mt19937 random(seed);
  // The reference lets one generator run on through the rows; a copy would repeat the same bytes
  // in each.
  for (int y : bytes.Rows()) std::generate_n(bytes.Row(y), bytes.width, std::ref(random));
}

bool IsPaddingIntact(ConstPlane8 bytes) {
  if (bytes.Empty()) return true;
  // Stops before the last row, which has no padding after it.
  for (int y = 0; y + 1 < bytes.height; ++y) {
    const auto written = [](uint8_t byte) { return byte != kUnwritten; };
    if (std::any_of(bytes.Row(y) + bytes.width, bytes.Row(y + 1), written)) return false;
  }
  return true;
}

TestImage::TestImage(uint32_t format_code, Size size, int padding)
    : ImageDescriptor{format_code, size.width, size.height} {
  const FormatLayout layout = LayoutOf(format);
  for (int k = 0; k < layout.plane_count; ++k) {
    // An interleaved chroma row of an odd width has room for half a pair more than it holds.
    const PlaneLayout samples = layout.planes[k];
    const Size bytes = {std::max((width * samples.bytes) >> samples.x_shift, 1),
                        std::max(height >> samples.y_shift, 1)};
    // Padding grows by plane, 3, 6 and 9 bytes by default, so that using one plane's pitch for
    // another shows.
    planes_[k] = TestPlane8(bytes, padding * (k + 1));
    plane[k] = planes_[k].data;
    pitch[k] = static_cast<int32_t>(planes_[k].stride);
  }
}

TestImage TestImage::Noise(uint32_t format_code, Size size, uint32_t seed) {
  TestImage image(format_code, size);
  for (const TestPlane8& bytes : image.planes_) FillWithNoise(bytes, seed += 1000);
  return image;
}

bool TestImage::PaddingIntact() const {
  return std::all_of(planes_.begin(), planes_.end(),
                     [](const TestPlane8& bytes) { return bytes.PaddingIntact(); });
}

bool SameImages(const ImageDescriptor& a, const ImageDescriptor& b) {
  // Must come first: the loop reads b with the rows and width of a.
  if (a.format != b.format || SizeOf(a) != SizeOf(b)) return false;
  for (int k = 0; k < LayoutOf(a.format).plane_count; ++k) {
    const ConstPlane8 first = PlaneBytes(a, k);
    const ConstPlane8 second = PlaneBytes(b, k);
    for (int y : first.Rows()) {
      if (!std::equal(first.Row(y), first.Row(y) + first.width, second.Row(y))) return false;
    }
  }
  return true;
}

}  // namespace lumiset
