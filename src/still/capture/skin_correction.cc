#include "still/capture/skin_correction.h"

#include <algorithm>

#include "base/histogram.h"
#include "depth/subject/skin.h"
#include "filters/masks.h"
#include "filters/morphology.h"

namespace lumiset {
namespace {

constexpr int kBands = 4;

// The least likelihoods of each grade.
constexpr int kPerhapsSkin = 192;
constexpr int kSkin = 193;
constexpr int kSurelySkin = 225;

constexpr int32_t kNoTrust = 1;

// Around a face the box grows on either side by one part in so many of its side.
constexpr int kWideningDivisor = 5;

// A box's levels leave out this share of its matched pixels at either end.
constexpr double kTailShare = 0.05;

// A box is largely unmatched where more than this share of its skin, and of all its pixels, is
// surely skin and unmatched.
constexpr double kUnmatchedSkinShare = 0.4;
constexpr double kUnmatchedBoxShare = 0.2;

double SpanOf(int32_t from, int32_t to) { return std::max(static_cast<double>(to) - from, 0.0); }

double AreaOf(const FaceRect& r) { return SpanOf(r.left, r.right) * SpanOf(r.top, r.bottom); }

bool IsSameFace(const FaceRect& a, const FaceRect& b) {
  const FaceRect common = {std::max(a.left, b.left), std::max(a.top, b.top),
                           std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return 2 * AreaOf(common) > std::max(AreaOf(a), AreaOf(b));
}

// Widened on either side, within [0, limit), in whole chroma pairs.
RowRange Widened(int64_t from, int64_t to, int64_t limit) {
  const int64_t extra = (to - from) / kWideningDivisor;
  const auto first = static_cast<int>(std::clamp<int64_t>(from - extra, 0, limit));
  const auto last = static_cast<int>(std::clamp<int64_t>(to + extra, 0, limit));
  return {RoundDown(first, 2), RoundDown(first, 2) + RoundDown(last - first, 2)};
}

Rect BoxAround(const FaceRect& face, Size plane) {
  const RowRange columns = Widened(face.left, face.right, plane.width);
  const RowRange rows = Widened(face.top, face.bottom, plane.height);
  return {columns.first, rows.first, columns.last, rows.last};
}

struct BoxLevels {
  int skin = 0;  // for holes that are surely skin
  int32_t skin_confidence = 0;
  int near = 0;  // the limit of what counts as near
  int far = 0;
};

// The levels kTailShare from either end of those that the box holds; near is three fifths of the
// way from the one to the other.
BoxLevels SurveyBox(ConstPlane8 map, ConstPlane8 likelihood) {
  Histogram histogram;
  int matched = 0, skin = 0, unmatched_skin = 0;
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      const uint8_t level = map.At(x, y), grade = likelihood.At(x, y);
      histogram.bins[level] += level != 0;
      matched += level != 0;
      skin += grade >= kSkin;
      unmatched_skin += level == 0 && grade >= kSurelySkin;
    }
  }
  const auto tail = static_cast<uint32_t>(kTailShare * matched + 0.5);
  const int low = histogram.FirstExceeding(tail, 0, 255).value_or(255);
  const int high = histogram.FirstExceeding(tail, 255, 0).value_or(0);

  const int near = low + 3 * (high - low) / 5;
  const bool largely_unmatched =
      unmatched_skin > kUnmatchedSkinShare * skin &&
      unmatched_skin > kUnmatchedBoxShare * static_cast<double>(map.size().Area());
  return largely_unmatched ? BoxLevels{low, kRescuedWeight, near, high}
                           : BoxLevels{near, kFilledWeight, near, high};
}

// The skin without its specks, and with its gaps of up to 18 pixels closed.
Status FindSkinRegion(ParallelEngine* pool, ConstPlane8 likelihood, PlaneBuffer<uint8_t>& region) {
  PlaneBuffer<uint8_t> next;
  RETURN_IF_ERROR(region.Allocate(kProcessHeap, likelihood.size()));
  RETURN_IF_ERROR(next.Allocate(kProcessHeap, likelihood.size()));
  RETURN_IF_ERROR(ThresholdAbove(pool, kBands, likelihood, region, kSkin - 1));
  for (const auto filter : {MinFilter3x3_Parallel, MaxFilter3x3_Parallel, MaxFilter7x7_Parallel,
                            MaxFilter7x7_Parallel, MaxFilter7x7_Parallel, MinFilter7x7_Parallel,
                            MinFilter7x7_Parallel, MinFilter7x7_Parallel}) {
    RETURN_IF_ERROR(filter(pool, kBands, region, next));
    std::swap(region, next);
  }
  return Status::kOk;
}

void CorrectPixel(const BoxLevels& levels, int grade, bool in_skin_region, uint8_t& level,
                  int32_t& confidence) {
  const auto set = [&](int new_level, int32_t new_confidence) {
    level = static_cast<uint8_t>(new_level);
    confidence = new_confidence;
  };
  if (level != 0) {
    if (level >= levels.near || grade >= kPerhapsSkin) return;
    in_skin_region ? set(levels.far, kNoTrust) : set(level, kRescuedWeight);
  } else if (grade >= kSurelySkin) {
    set(levels.skin, levels.skin_confidence);
  } else if (grade >= kPerhapsSkin) {
    set(levels.near, kFilledWeight);
  } else {
    set(levels.far, kRescuedWeight);
  }
}

Status CorrectBox(ParallelEngine* pool, const GuideImage& guide, const Rect& box, Plane8 map,
                  WeightPlane confidence) {
  PlaneBuffer<uint8_t> likelihood, skin_region;
  RETURN_IF_ERROR(likelihood.Allocate(kProcessHeap, box.size()));
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      likelihood.At(x - box.left, y - box.top) =
          SkinLikelihood(guide.luma.At(x, y), guide.chroma.At(x / 2, y / 2));
    }
  }
  RETURN_IF_ERROR(FindSkinRegion(pool, likelihood, skin_region));

  map = map.Crop(box);
  confidence = confidence.Crop(box);
  const BoxLevels levels = SurveyBox(map, likelihood);
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      CorrectPixel(levels, likelihood.At(x, y), skin_region.At(x, y) != 0, map.At(x, y),
                   confidence.At(x, y));
    }
  }
  return Status::kOk;
}

}  // namespace

Status CorrectBySkinColour(ParallelEngine* pool, const GuideImage& guide, const FaceArrays& faces,
                           const FaceArrays& second_faces, Plane8 map, WeightPlane confidence) {
  if (faces.count == 1 && second_faces.count == 1 &&
      IsSameFace(faces.rects[0], second_faces.rects[0])) {
    return Status::kOk;
  }
  for (int k = 0; k < second_faces.count; ++k) {
    const Rect box = BoxAround(second_faces.rects[k], map.size());
    if (!box.Empty()) RETURN_IF_ERROR(CorrectBox(pool, guide, box, map, confidence));
  }
  return Status::kOk;
}

}  // namespace lumiset
