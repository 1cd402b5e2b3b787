#include "depth/subject/body_refine.h"

#include <opencv2/imgproc.hpp>

#include "base/mat_plane.h"
#include "base/saturate.h"
#include "depth/refine/regions.h"
#include "depth/refine/smoothing.h"
#include "depth/repeat_filter.h"
#include "depth/subject/closing.h"
#include "depth/subject/face_boxes.h"
#include "depth/subject/face_list.h"
#include "depth/subject/skin.h"
#include "filters/box.h"
#include "filters/masks.h"
#include "filters/percentiles.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kMostFullSizeSide = 350;  // of the box; a larger one is closed at kReducedSide
constexpr float kReducedSide = 280;
constexpr int kLevels = 9;
constexpr int kLeastFlawPixels = 5;

// The region is one person if, where it is nearer than this share of its level range (without 5 %
// at either end, and smoothed over a 7x7 box), it is one piece that leaves background on its sides.
constexpr int kRegionOutlierPerMille = 50;
constexpr int kNearSmoothingRadius = 3;  // pixels
constexpr double kNearShare = 0.4;
constexpr double kFillingSide = 0.9;  // of the region's width or height
constexpr double kFillingArea = 0.7;  // of its area

// Regions of one quantised level with kLeastStrayArea to kMostStrayArea pixels, at the scale of the
// closing, are stray. The closing's changes count as small up to twice kUnitChangeArea pixels in a
// map whose longer side is kReferenceSide, scaled with the map's area, and at least up to
// kLeastSmallChange pixels.
constexpr int kReferenceSide = 1008;
constexpr int kLeastStrayArea = 16;
constexpr int kMostStrayArea = 200;
constexpr int kUnitChangeArea = 35;
constexpr int kLeastSmallChange = 200;

// The likelihood of skin that protects a pixel.
constexpr int kSkinInStrayRegion = 196;
constexpr int kSkinInFlaw = 48;

// Of the regions that the closing changed.
enum Label : uint8_t { kKeep = 64, kUndecided = 127, kRepair = 254 };

// The change by the closing that is not worth repairing.
int ToleranceOf(const BodyRefineInput& input) { return (input.map_max - input.map_min) / 4; }

// Whether the near part of the region is one piece, such as a person, with background around it.
Status LowRegionTest(ParallelEngine* pool, ConstPlane8 region, bool& passed) {
  const Percentiles range = HistPercentiles(region, kRegionOutlierPerMille);
  PlaneBuffer<uint8_t> near;
  RETURN_IF_ERROR(near.Allocate(kProcessHeap, region.size()));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, region, near, kNearSmoothingRadius));
  RETURN_IF_ERROR(
      ThresholdBelow(pool, kFilterBands, near, near,
                     static_cast<int>((range.high - range.low) * kNearShare + range.low)));
  passed = true;
  int pieces = 0;
  SpanQueue queue;
  return ForEachMarkedRegion(near, queue, [&](Point, const FloodFillStats& piece) {
    const bool fills_region =
        piece.right - piece.left > static_cast<int>(kFillingSide * region.width) &&
        piece.bottom - piece.top > static_cast<int>(kFillingSide * region.height) &&
        piece.count > static_cast<int>(kFillingArea * region.width * region.height);
    if (++pieces > 1 || fills_region) passed = false;
    return Status::kOk;
  });
}

Status Resize(ConstPlane8 src, Plane8 dst) {
  return CatchExceptions([&] {
    cv::Mat out = MatOf(dst);
    cv::resize(MatOf(src), out, out.size(), 0, 0, cv::INTER_LINEAR);
  });
}

Status CloseAtScale(ParallelEngine* pool, ConstPlane8 region, float scale, int tolerance,
                    Plane8 closed, bool& busy) {
  if (scale == 1) return CloseMap(pool, region, tolerance, closed, busy);
  const auto scaled = [&](int side) {
    return std::max(static_cast<int>(scale * static_cast<float>(side)), 1);
  };
  PlaneBuffer<uint8_t> reduced, reduced_closed;
  RETURN_IF_ERROR(reduced.Allocate(kProcessHeap, {scaled(region.width), scaled(region.height)}));
  RETURN_IF_ERROR(reduced_closed.Allocate(kProcessHeap, reduced.size()));
  RETURN_IF_ERROR(Resize(region, reduced));
  RETURN_IF_ERROR(CloseMap(pool, reduced, tolerance, reduced_closed, busy));
  return Resize(reduced_closed, closed);
}

// Small regions are flaws. A large one is a flaw if it lies mostly in the subject mask, which may
// be empty, and real if it was mostly matched.
Status LabelChanges(Plane8 changes, ConstPlane8 subject_mask, ConstPlane8 matched, int most_small) {
  constexpr Connectivity kEight = Connectivity::kEight;
  SpanQueue queue;
  return ForEachMarkedRegion(changes, queue, [&](Point seed, FloodFillStats region) {
    const auto label = [&](Label value) {
      return FloodFill_Scanline(changes, seed, value, kEight, queue);
    };
    if (region.count < kLeastFlawPixels) return Status::kOk;
    if (region.count <= most_small) return label(kRepair);

    int in_subject = 0, in_matched = 0;
    RETURN_IF_ERROR(subject_mask.Empty()
                        ? FloodFill_CountMask(changes, matched, seed, kUndecided, kEight, queue,
                                              region, in_matched)
                        : FloodFill_CountTwoMasks(changes, subject_mask, matched, seed, kUndecided,
                                                  kEight, queue, region, in_subject, in_matched));
    if (in_subject > region.count / 2) return label(kRepair);
    return in_matched > region.count / 2 ? label(kKeep) : Status::kOk;
  });
}

// Planes of the padded box.
struct Flaws {
  PlaneBuffer<uint8_t> closed;
  PlaneBuffer<uint8_t> filtered;  // the map, with 0 for its stray regions
  PlaneBuffer<uint8_t> labels;
};

// `area_factor` scales the areas that count as small.
Status FindFlaws(ParallelEngine* pool, const BodyRefineInput& input, ConstPlane8 subject_mask,
                 ConstPlane8 map, const Rect& padded, float area_factor, Flaws& flaws) {
  const ConstPlane8 region = map.Crop(padded);
  RETURN_IF_ERROR(flaws.filtered.Allocate(kProcessHeap, region.size()));
  RETURN_IF_ERROR(flaws.labels.Allocate(kProcessHeap, region.size()));
  CopyPlane<uint8_t>(region, flaws.filtered);
  RETURN_IF_ERROR(
      QuantiseLevels_Parallel(pool, region, flaws.labels, input.map_min, input.map_max, kLevels));
  RETURN_IF_ERROR(LevelRegionFilter(flaws.labels, kLevels,
                                    {kLeastStrayArea, Saturate<int>(kMostStrayArea * area_factor)},
                                    flaws.filtered));

  const double side = std::max(map.width, map.height);
  const auto unit_area =
      static_cast<float>(kUnitChangeArea * side * side / (kReferenceSide * kReferenceSide));
  const int most_small = std::max(2 * Saturate<int>(unit_area * area_factor), kLeastSmallChange);
  RETURN_IF_ERROR(
      AbsDiffMask(pool, kFilterBands, region, flaws.closed, flaws.labels, ToleranceOf(input)));
  return LabelChanges(flaws.labels, subject_mask.Empty() ? subject_mask : subject_mask.Crop(padded),
                      input.matched.Crop(padded), most_small);
}

void SkinAwareFill_Rows(const Flaws& flaws, const FaceBoxes& boxes, const SkinGuide& guide,
                        SkinColour skin, Plane8 map, RowRange rows) {
  const Rect& box = boxes.box;
  const ConstPlane8 closed = flaws.closed.Crop(boxes.Inner());
  const ConstPlane8 filtered = flaws.filtered.Crop(boxes.Inner());
  const ConstPlane8 labels = flaws.labels.Crop(boxes.Inner());
  for (int y : rows) {
    for (int x = 0; x < box.Width(); ++x) {
      const bool stray = filtered.At(x, y) == 0;
      if (labels.At(x, y) == kKeep || (!stray && labels.At(x, y) != kRepair)) continue;
      if (LooksLikeSkin(guide.luma.At(box.left + x, box.top + y),
                        guide.PairAt((box.left & ~1) + x, (box.top & ~1) + y), skin,
                        stray ? kSkinInStrayRegion : kSkinInFlaw)) {
        continue;
      }
      map.At(box.left + x, box.top + y) = closed.At(x, y);
    }
  }
}

Status SkinAwareFill_Parallel(ParallelEngine* pool, const Flaws& flaws, const FaceBoxes& boxes,
                              const SkinGuide& guide, SkinColour skin, Plane8 map) {
  return ForEachBand(pool, kFilterBands, boxes.box.Height(), [&](RowRange rows) {
    SkinAwareFill_Rows(flaws, boxes, guide, skin, map, rows);
  });
}

// `busy` is CloseMap's; the map is then unchanged.
Status RefineBody(ParallelEngine* pool, const BodyRefineInput& input, int face,
                  ConstPlane8 subject_mask, Plane8 map, bool& busy) {
  const FaceRect& rect = input.faces.rects[face];
  const FaceBoxes boxes = BodyBoxFromFace(rect, input.faces.orientations[face], map.size());
  if (boxes.box.Empty()) return Status::kOk;
  const Plane8 region = map.Crop(boxes.padded);
  bool one_person = false;
  RETURN_IF_ERROR(LowRegionTest(pool, region, one_person));
  if (!one_person) return Status::kOk;

  const bool large = std::max(boxes.box.Width(), boxes.box.Height()) > kMostFullSizeSide;
  const float scale =
      large ? kReducedSide / static_cast<float>(std::max(region.width, region.height)) : 1;
  Flaws flaws;
  RETURN_IF_ERROR(flaws.closed.Allocate(kProcessHeap, region.size()));
  RETURN_IF_ERROR(CloseAtScale(pool, region, scale, ToleranceOf(input), flaws.closed, busy));
  if (busy) return Status::kOk;

  RETURN_IF_ERROR(
      FindFlaws(pool, input, subject_mask, map, boxes.padded, 1 / (scale * scale), flaws));
  const SkinGuide guide = {input.luma, input.chroma};
  const SkinColour skin = SkinColourFromFace(guide, RectOfFace(rect));
  RETURN_IF_ERROR(SkinAwareFill_Parallel(pool, flaws, boxes, guide, skin, map));
  return SmoothMap(pool, region);
}

}  // namespace

Status MaskRefine_A(ParallelEngine* pool, const BodyRefineInput& input, Plane8 map) {
  return MaskRefine_B(pool, input, {}, map);
}

Status MaskRefine_B(ParallelEngine* pool, const BodyRefineInput& input, ConstPlane8 subject_mask,
                    Plane8 map) {
  bool busy = false;
  for (int face = 0; face < input.faces.count && !busy; ++face) {
    RETURN_IF_ERROR(RefineBody(pool, input, face, subject_mask, map, busy));
  }
  return Status::kOk;
}

}  // namespace lumiset
