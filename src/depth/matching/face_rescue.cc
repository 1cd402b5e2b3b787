/*
 * Gives some weight back to pixels on faces that the selection left at 0. For each face,
 * RescueFaces scales the rectangle to the reduced planes and widens it, then RescueBox smooths a
 * byte copy of the disparities along the colours of the image and raises the weight where
 * smoothing changed little. Disparities are only read; the result is in the weights of `winners`.
 */
#include "depth/matching/face_rescue.h"

#include <cstdlib>

#include "base/saturate.h"
#include "depth/subject/face_list.h"
#include "filters/guided_filter.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

constexpr float kGuideEps = 6.5025f;  // (0.01 * 255)^2
constexpr int kMaxLevelChange = 4;

// The forehead takes a fifth of the face's side more, on the side that the orientation says.
constexpr int kForeheadDivisor = 5;

// The smoothing radius, in pixels of the plane, is a tenth of the face's width there, within
// limits.
constexpr int kRadiusDivisor = 10;
constexpr int kLeastRadius = 5;
constexpr int kGreatestRadius = 11;

// `size` must be at least 1 by 1, or std::clamp gets its bounds in the wrong order. A rectangle
// wholly outside collapses to no width or no height.
Rect ClampSides(const Rect& rect, Size size) {
  return {std::clamp(rect.left, 0, size.width - 1), std::clamp(rect.top, 0, size.height - 1),
          std::clamp(rect.right, 0, size.width - 1), std::clamp(rect.bottom, 0, size.height - 1)};
}

template <typename T>
ImageDescriptor ImageOver(uint32_t format, Plane<T> plane) {
  // The record has no read-only form.
  uint8_t* bytes = const_cast<uint8_t*>(AsBytes(plane).data);
  return {format, plane.width, plane.height, {bytes}, {static_cast<int32_t>(plane.stride)}};
}

Status SmoothAlongImage(ParallelEngine* pool, Plane<const Pixel3> image, int radius, Plane8 levels,
                        Plane8 smoothed) {
  GuidedFilterOwner filter;
  RETURN_IF_ERROR(GuidedFilter_Create(filter, GuidedFilterMode::kSubsampled));
  RETURN_IF_ERROR(GuidedFilter_Prepare(pool, *filter, ImageOver(TD_COLOR_FMT_BGR24, image),
                                       {.radius = radius, .eps = kGuideEps, .subsample = 2}, 1));
  return GuidedFilter_Apply(pool, *filter, ImageOver(TD_COLOR_FMT_GRAY, levels),
                            ImageOver(TD_COLOR_FMT_GRAY, smoothed));
}

Status RescueBox(ParallelEngine* pool, MemContext mem, const Rect& box, int radius,
                 Plane<const Pixel3> image, SearchRange range, const Winners& winners) {
  // The filter averages twice, so it reaches 2 * radius pixels, and results nearer the box's edge
  // depend on where it was cut. For an unclipped box this takes off just the margin that
  // RescueFaces added; at the plane's border a strip of the face is left out too.
  const Rect inner = Rect::Of(box.size()).Grown(-(2 * radius + 1));
  if (inner.Empty()) return Status::kOk;

  PlaneBuffer<uint8_t> levels, smoothed;
  RETURN_IF_ERROR(levels.Allocate(mem, box.size()));
  RETURN_IF_ERROR(smoothed.Allocate(mem, box.size()));
  const Plane<int16_t> disparity = winners.disparity.Crop(box);
  // At least 1, since the span divides. For disparities 0 to 63 it is 64, and 32 pixels, stored as
  // 512, become (130560 + 512) / 1024 = 128. Negative disparities end up at 0.
  const int span = std::max(range.Max() + 1, 1);
  for (int y : levels.Rows()) {
    for (int x = 0; x < levels.width; ++x) {
      levels.At(x, y) = ClampToByte(QuantiseDisparity(disparity.At(x, y), span));
    }
  }
  RETURN_IF_ERROR(SmoothAlongImage(pool, image.Crop(box), radius, levels, smoothed));

  const WeightPlane weights = winners.weights.Crop(box);
  for (int y = inner.top; y < inner.bottom; ++y) {
    for (int x = inner.left; x < inner.right; ++x) {
      const bool steady = std::abs(smoothed.At(x, y) - levels.At(x, y)) <= kMaxLevelChange;
      // `weights` is a view, so this writes into `winners`. Pixels that already have a weight keep
      // it.
      if (steady && weights.At(x, y) == 0) weights.At(x, y) = kRescuedWeight;
    }
  }
  return Status::kOk;
}

}  // namespace

RescueBoxes ScaleRoiRect(const FaceRect& face, uint32_t orientation, int scale, Size size,
                         int margin) {
  const Rect full = RectOfFace(face);
  Rect box;
  if (scale != 0) {
    box = {full.left / scale, full.top / scale, full.right / scale, full.bottom / scale};
  }
  // With orientation 1, a face from row 100 to row 200 starts at row 80 instead. Values outside 1
  // to 4 add no forehead.
  if (orientation == 1) box.top -= box.Height() / kForeheadDivisor;
  if (orientation == 2) box.left -= box.Width() / kForeheadDivisor;
  if (orientation == 3) box.right += box.Height() / kForeheadDivisor;
  if (orientation == 4) box.bottom += box.Height() / kForeheadDivisor;
  box = ClampSides(box, size);
  return {box, ClampSides(box.Grown(margin), size)};
}

Status RescueFaces(ParallelEngine* pool, MemContext mem, const FaceArrays& faces, int step,
                   Plane<const Pixel3> image, SearchRange range, const Winners& winners) {
  for (int i = 0; i < faces.count; ++i) {
    // A face 200 wide at step 2 gives 100 / 10 = 10; one 60 wide gives 3, raised to 5.
    const int radius = std::clamp(RectOfFace(faces.rects[i]).Width() / step / kRadiusDivisor,
                                  kLeastRadius, kGreatestRadius);
    const RescueBoxes boxes =
        ScaleRoiRect(faces.rects[i], faces.orientations[i], step, image.size(), 2 * radius + 1);
    RETURN_IF_ERROR(RescueBox(pool, mem, boxes.expanded, radius, image, range, winners));
  }
  return Status::kOk;
}

}  // namespace lumiset
