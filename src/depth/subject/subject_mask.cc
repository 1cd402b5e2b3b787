#include "depth/subject/subject_mask.h"

#include "base/saturate.h"
#include "depth/refine/smoothing.h"
#include "depth/repeat_filter.h"
#include "depth/subject/closing.h"
#include "depth/subject/face_boxes.h"
#include "depth/subject/face_list.h"
#include "filters/box.h"
#include "filters/downscale.h"
#include "filters/percentiles.h"
#include "filters/upscale.h"

namespace lumiset {
namespace {

constexpr int kBoxMargin = 5;
constexpr int kOutliersPerMille = 50;
constexpr int kLeastTexture = 7;
constexpr int kFeatherRadius = 4;
constexpr int kWeightBits = 7;
constexpr int kFullWeight = 1 << kWeightBits;

// Pixels beyond this share of the spread from the nearest level are background; a moderate
// recession lies between one and five and a half eighths of the spread, and is at least kLeastRise.
constexpr double kBackgroundShare = 0.67;
constexpr int kLeastRise = 3;  // levels

struct SubjectPlanes {
  SubjectPlanes Crop(const Rect& box) const {
    return {unrefined.Crop(box), texture.Crop(box), map.Crop(box), moved.Crop(box),
            subject_mask.Crop(box)};
  }

  ConstPlane8 unrefined;
  ConstPlane8 texture;
  Plane8 map;
  Plane8 moved;  // 255 for the pixels to blend, of this face and of those before it
  Plane8 subject_mask;
};

// From a fifteenth to two sevenths of a side of 1008 pixels, and relatively more of a longer one.
bool HasPlausibleSize(Size face, Size map) {
  const int64_t side = std::max(map.width, map.height);
  const int least = Saturate<int>(static_cast<double>(side * side) / 15.0 / 1008.0);
  const int most = Saturate<int>(static_cast<float>(side * side) / 3.5f / 1008.0f);
  return std::max(face.width, face.height) >= least && std::min(face.width, face.height) <= most;
}

// Marks in `foreground` the pixels that were matched on texture and as fairly near, and as moved
// those of them that have receded by a moderate amount. Tells whether there are any of the latter.
bool MarkMovedPixels(const SubjectPlanes& planes, Percentiles range, Plane8 foreground) {
  const int spread = range.high - range.low;
  const int background = static_cast<int>(spread * kBackgroundShare + range.low);
  const int eighth = spread / 8;
  const int least_rise = std::max(eighth, kLeastRise);
  const int most_rise = eighth * 11 / 2;
  bool any = false;
  for (int y : planes.map.Rows()) {
    for (int x = 0; x < planes.map.width; ++x) {
      const int before = planes.unrefined.At(x, y);
      if (before == 0 || before >= background || planes.texture.At(x, y) < kLeastTexture) continue;
      foreground.At(x, y) = 255;
      const int rise = planes.map.At(x, y) - before;
      if (rise <= least_rise || rise >= most_rise) continue;
      planes.moved.At(x, y) = 255;
      any = true;
    }
  }
  return any;
}

// Closes a mask of even sides, shrinks it by about four pixels and feathers it.
Status FeatherMask(ParallelEngine* pool, Plane8 mask) {
  PlaneBuffer<uint8_t> scratch, half;
  RETURN_IF_ERROR(scratch.Allocate(kProcessHeap, mask.size()));
  RETURN_IF_ERROR(half.Allocate(kProcessHeap, mask.size().Halved()));
  RETURN_IF_ERROR(FilterTwice(pool, MaxFilter3x3_Parallel, mask, scratch, mask));
  RETURN_IF_ERROR(FilterTwice(pool, MinFilter3x3_Parallel, mask, scratch, mask));
  RETURN_IF_ERROR(Downscale2xMean_Parallel(pool, kFilterBands, mask, half));
  RETURN_IF_ERROR(
      FilterTwice(pool, MinFilter3x3_Parallel, half, scratch.Crop(Rect::Of(half.size())), half));
  RETURN_IF_ERROR(Upscale2xBilinear_Parallel(pool, kFilterBands, half, scratch));
  return BoxFilter_Parallel(pool, scratch, mask, kFeatherRadius);
}

void BlendBack(const SubjectPlanes& planes, ConstPlane8 weights) {
  for (int y : planes.map.Rows()) {
    for (int x = 0; x < planes.map.width; ++x) {
      if (planes.moved.At(x, y) == 0) continue;
      const int weight = std::min<int>(weights.At(x, y), kFullWeight);
      uint8_t& value = planes.map.At(x, y);
      value = RoundShift((kFullWeight - weight) * value + weight * planes.unrefined.At(x, y),
                         kWeightBits);
      planes.subject_mask.At(x, y) = 255;
    }
  }
}

// What became of one face.
struct FaceOutcome {
  bool examined = false;  // not left alone for a busy box
  bool blended = false;   // some of its pixels were blended back
};

// `planes` are cropped to the face's box.
Status RestoreFace(ParallelEngine* pool, const SubjectPlanes& planes, const FaceBoxes& boxes,
                   FaceOutcome& outcome) {
  PlaneBuffer<uint8_t> closed, foreground;
  RETURN_IF_ERROR(closed.Allocate(kProcessHeap, boxes.box.size()));
  RETURN_IF_ERROR(foreground.AllocateZeroed(kProcessHeap, boxes.padded.size()));
  const Percentiles range = HistPercentilesNonZero(planes.map, kOutliersPerMille);
  bool busy = false;
  RETURN_IF_ERROR(CloseMap(pool, planes.map, (range.high - range.low) / 4, closed, busy));
  if (busy) return Status::kOk;
  outcome.examined = true;
  if (!MarkMovedPixels(planes, range, foreground.Crop(boxes.Inner()))) return Status::kOk;

  RETURN_IF_ERROR(FeatherMask(pool, foreground));
  BlendBack(planes, foreground.Crop(boxes.Inner()));
  outcome.blended = true;
  return Status::kOk;
}

}  // namespace

Status MaskRefine_C(ParallelEngine* pool, ConstPlane8 unrefined, Plane8 map, ConstPlane8 texture,
                    PlaneBuffer<uint8_t>& subject_mask, const FaceArrays& faces) {
  if (faces.count <= 0) return Status::kOk;
  if (subject_mask.Empty()) RETURN_IF_ERROR(subject_mask.AllocateZeroed(kProcessHeap, map.size()));
  PlaneBuffer<uint8_t> moved;
  RETURN_IF_ERROR(moved.AllocateZeroed(kProcessHeap, map.size()));
  const SubjectPlanes planes = {unrefined, texture, map, moved, subject_mask};

  const bool alone = faces.count == 1;
  bool blended = false;
  for (int i = 0; i < faces.count; ++i) {
    if (!HasPlausibleSize(RectOfFace(faces.rects[i]).size(), map.size())) continue;
    const FaceBoxes boxes =
        FaceRegionBox(faces.rects[i], faces.orientations[i], map.size(), kBoxMargin);
    if (boxes.box.Empty()) continue;
    FaceOutcome outcome;
    RETURN_IF_ERROR(RestoreFace(pool, planes.Crop(boxes.box), boxes, outcome));
    blended |= outcome.blended;
    // A lone face's box is smoothed even when nothing in it needed blending.
    if (alone && outcome.examined) RETURN_IF_ERROR(SmoothMap(pool, map.Crop(boxes.box)));
  }
  if (alone || !blended) return Status::kOk;
  return SmoothMap(pool, map);
}

}  // namespace lumiset
