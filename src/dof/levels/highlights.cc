/*
 * Turns luma into a map of highlights and can then thin that map to compact spots. A curve built
 * from the picture's mean luma gives the map. The selection cuts two masks, one from the
 * highlights and one from the luma, flood-fills and measures their regions, and prunes them by
 * shape; a highlight keeps its value where both masks survive. The remap has to run first, since
 * the selection edits its result in place.
 */
#include "dof/levels/highlights.h"

#include "base/saturate.h"
#include "filters/flood_fill.h"
#include "filters/masks.h"
#include "filters/morphology.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

// Differs from 255, a region not yet visited, and from 0, so the scan can tell finished regions
// from waiting ones.
constexpr uint8_t kKept = 128;

// Of the even rows and columns.
int MeanLuma(ConstPlane8 luma) {
  int64_t sum = 0;
  for (int y = 0; y < luma.height; y += 2) {
    const uint8_t* row = luma.Row(y);
    uint32_t row_sum = 0;
    for (int x = 0; x < luma.width; x += 2) row_sum += row[x];
    sum += row_sum;
  }
  // Sides of at least 2 keep this divisor above zero.
  return static_cast<int>(sum / static_cast<int64_t>(luma.size().Area() / 4));
}

ByteTable HighlightCurve(int mean, int spread, int gain) {
  const float brightness = static_cast<float>(std::max(mean, 100)) / 100.0f - 1.0f;
  // With a mean of 150 and a spread of 10, `brightness` is 0.5 and `width` is 51: entries up to
  // 204 stay 0, the rise starts at 205, and 255 reaches `gain`. A width of 0 skips the loop and
  // its division.
  const int width =
      Saturate<int>(static_cast<float>(spread * 255) / (100.0f / (2 * brightness + 1)));
  ByteTable curve = {};
  for (int value = std::max(256 - width, 0); value < 256; ++value) {
    const int rise = 128 * (value + width - 255) / width;
    curve[value] = static_cast<uint8_t>((rise * gain * rise) >> 14);
  }
  return curve;
}

struct RegionShape {
  int area;
  float aspect;
  float fill;
};

RegionShape ShapeOf(const FloodFillStats& region) {
  const auto width = static_cast<float>(region.right - region.left + 1);
  const auto height = static_cast<float>(region.bottom - region.top + 1);
  return {region.count, std::max(width, height) / std::min(width, height),
          static_cast<float>(region.count) / (width * height)};
}

// Leaves kKept on the mask's regions whose shape `passes`, and 0 on the others.
template <typename Test>
Status PruneRegions(Plane8 mask, const Test& passes) {
  SpanQueue queue;
  for (int y : mask.Rows()) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.At(x, y) != 255) continue;
      FloodFillStats region;
      // This fill marks and measures the region; the second starts from the same pixel, now 128,
      // and clears the region if it fails the test.
      RETURN_IF_ERROR(
          FloodFill_Scanline(mask, {x, y}, kKept, Connectivity::kEight, queue, &region));
      if (passes(ShapeOf(region))) continue;
      RETURN_IF_ERROR(FloodFill_Scanline(mask, {x, y}, 0, Connectivity::kEight, queue));
    }
  }
  return Status::kOk;
}

Status Highlight_PruneSpots(Plane8 mask, int lower_area, int upper_area) {
  return PruneRegions(mask, [&](RegionShape shape) {
    // An area of 20 gets the full leniency of 4 and needs a fill of 0.47, an area of 96 needs
    // 0.49, and from 99 pixels on the limit is 0.51.
    const int leniency = std::clamp((100 - shape.area) / 2, 0, 4);  // small disks are ragged
    return shape.area >= lower_area && shape.area < upper_area && shape.aspect <= 3 &&
           shape.fill >= static_cast<float>(51 - leniency) / 100;
  });
}

Status Highlight_PruneBright(Plane8 mask, int max_area, float max_aspect, float min_fill) {
  return PruneRegions(mask, [&](RegionShape shape) {
    return shape.area < max_area && shape.aspect <= max_aspect && shape.fill >= min_fill;
  });
}

Status Highlight_KeepSpots_Parallel(ParallelEngine* pool, Plane8 highlights, ConstPlane8 spots,
                                    ConstPlane8 bright, uint8_t keep_level) {
  return ForEachBand(pool, kDofBands, highlights.height, [=](RowRange rows) {
    for (int y : rows) {
      for (int x = 0; x < highlights.width; ++x) {
        if (spots.At(x, y) == kKept && bright.At(x, y) == kKept) continue;
        highlights.At(x, y) = std::min(highlights.At(x, y), keep_level);
      }
    }
  });
}

}  // namespace

Status Highlight_RemapLuma(ParallelEngine* pool, ConstPlane8 luma, int spread, int gain,
                           Plane8 highlights) {
  return MapThroughTable(pool, luma, HighlightCurve(MeanLuma(luma), spread, gain), highlights);
}

Status Highlight_SelectSpots(MemContext context, ParallelEngine* pool, ConstPlane8 luma,
                             const SpotLimits& limits, uint8_t keep_level, Plane8 highlights) {
  PlaneBuffer<uint8_t> spots, bright, scratch;
  RETURN_IF_ERROR(AllocatePlanes(context, luma.size(), spots, bright, scratch));
  const int upper_area =
      Saturate<int>(static_cast<float>(luma.size().Area()) * limits.spot_area_fraction);
  const int bright_area = Saturate<int>(static_cast<float>(upper_area) * limits.bright_area_factor);

  RETURN_IF_ERROR(ThresholdAbove(pool, kDofBands, highlights, spots, 0));
  RETURN_IF_ERROR(Highlight_PruneSpots(spots, limits.spot_area_count, upper_area));

  RETURN_IF_ERROR(ThresholdAbove(pool, kDofBands, luma, bright, limits.bright_threshold));
  // Max and then min closes small gaps in the bright areas, and the 3x3 pass widens them by a
  // pixel. Each pass swaps the two planes, so the mask to prune ends up in `scratch`.
  RETURN_IF_ERROR(MaxFilter7x7_Parallel(pool, kDofBands, bright, scratch));
  RETURN_IF_ERROR(MinFilter7x7_Parallel(pool, kDofBands, scratch, bright));
  RETURN_IF_ERROR(MaxFilter3x3_Parallel(pool, kDofBands, bright, scratch));
  RETURN_IF_ERROR(Highlight_PruneBright(scratch, bright_area, limits.max_aspect, limits.min_fill));
  // The maximum of 0s and 128s is again 0 or 128, so the exact comparison with kKept still works
  // on the widened mask.
  RETURN_IF_ERROR(MaxFilter3x3_Parallel(pool, kDofBands, scratch, bright));

  return Highlight_KeepSpots_Parallel(pool, highlights, spots, bright, keep_level);
}

}  // namespace lumiset
