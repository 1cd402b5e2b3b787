/*
 * Remaps a map's levels through a table built from its histogram, and blurs the interior of an
 * image; both write over their input.
 */
#include "depth_map_estimator/census/map_tools.h"

#include <array>

namespace lumiset {
namespace {

constexpr int kMaxLevelRise = 2;
constexpr int kBinomialShift = 4;

}  // namespace

void Histogram_RemapLimited(Plane8 plane, int lo, int hi) {
  const auto count = static_cast<int64_t>(plane.size().Area());
  if (count == 0) return;
  std::array<int64_t, 256> histogram = {};
  for (int y : plane.Rows()) {
    const uint8_t* row = plane.Row(y);
    for (int x = 0; x < plane.width; ++x) ++histogram[row[x]];
  }
  std::array<uint8_t, 256> table;
  int64_t cumulative = 0;
  for (int v = 0; v < 256; ++v) {
    cumulative += histogram[v];
    int level = static_cast<int>(lo + (hi - lo) * cumulative / count);
    // With lo 0, hi 255 and 100 pixels, of which 10 are at level 0 and 80 at level 2, the table
    // starts 25, 25, and level 2 gets 27 instead of 229. The limit can therefore keep the top
    // level below hi.
    if (v > 0) level = std::min(level, table[v - 1] + kMaxLevelRise);
    table[v] = static_cast<uint8_t>(std::clamp(level, 0, 255));
  }
  for (int y : plane.Rows()) {
    uint8_t* row = plane.Row(y);
    for (int x = 0; x < plane.width; ++x) row[x] = table[row[x]];
  }
}

Status Blur_Binomial3x3(MemContext context, Plane8 image, int channels) {
  if (image.width < 3 * channels || image.height < 3) return Status::kOk;
  PlaneBuffer<uint8_t> source;
  RETURN_IF_ERROR(source.Allocate(context, image.size()));
  // The blur reads from a copy, since the rows above and pixels to the left are already
  // overwritten in the image.
  CopyPlane<uint8_t>(image, source);
  constexpr int kTaps[3] = {1, 2, 1};
  for (int y = 1; y + 1 < image.height; ++y) {
    uint8_t* out = image.Row(y);
    for (int x = channels; x + channels < image.width; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const uint8_t* row = source.Row(y + dy);
        for (int dx = -1; dx <= 1; ++dx)
          sum += kTaps[dy + 1] * kTaps[dx + 1] * row[x + dx * channels];
      }
      // The nine weights add up to 16.
      out[x] = static_cast<uint8_t>(sum >> kBinomialShift);
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
