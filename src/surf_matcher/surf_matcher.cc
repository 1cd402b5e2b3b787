/*
 * Matches the points of two images by their descriptors. SurfMatcher_MatchImages detects points in
 * both, lets SurfMatcher_MatchRange find a partner index for each point of the first, and then
 * writes the coordinates of the pairs. FindPartner makes each decision in two passes, the best
 * candidate in the other set and then a check against rivals in the point's own set.
 */
#include "surf_matcher/surf_matcher.h"

#include <cmath>

#include "surf_matcher/detector.h"

namespace lumiset {
namespace {

constexpr float kMaxDistancePixels = 192;

// A small image has the stronger gradients, so the threshold falls with the area.
int32_t ThresholdFor(Size size) {
  constexpr size_t kTimesArea = 659706976;
  const auto quotient = static_cast<int32_t>(size.Empty() ? 0 : kTimesArea / size.Area());
  // The limit keeps the product in range: 0xFFFFFF * 128 is 2147483520. For 1024 x 768 the
  // quotient is 838 and the threshold 26816.
  return (quotient <= 0xFFFFFF ? quotient * 128 : quotient) / 4;
}

int FindPartner(const SurfPoint& point, std::span<const SurfPoint> own_set,
                std::span<const SurfPoint> other_set) {
  const SurfPoint* best = nullptr;
  int32_t least = INT32_MAX;
  for (const SurfPoint& other : other_set) {
    if (other.laplacian_sign != point.laplacian_sign) continue;
    if (std::abs(point.x - other.x) + std::abs(point.y - other.y) >= kMaxDistancePixels) continue;
    const int32_t distance = SurfDescriptor_Ssd(point.descriptor, other.descriptor);
    // Of equally distant candidates the first one stays.
    if (distance >= least) continue;
    least = distance;
    best = &other;
  }
  if (!best) return kUnmatched;
  // A rival counts wherever it lies in the image, and a tie is enough. Two points of the first set
  // therefore never share a partner. The point itself is told apart by its address, so `point`
  // must be an element of `own_set`, not a copy.
  const bool rivalled = std::any_of(own_set.begin(), own_set.end(), [&](const SurfPoint& rival) {
    return &rival != &point && rival.laplacian_sign == point.laplacian_sign &&
           SurfDescriptor_Ssd(rival.descriptor, best->descriptor) <= least;
  });
  return rivalled ? kUnmatched : static_cast<int>(best - other_set.data());
}

}  // namespace

int SurfMatcher_MatchRange(std::span<const SurfPoint> first, std::span<const SurfPoint> second,
                           RowRange range, int* partners) {
  int count = 0;
  for (int i : range) {
    // Indexed by the point, not from the start of the range, so `partners` must have room up to
    // the end of the range.
    partners[i] = FindPartner(first[i], first, second);
    count += partners[i] != kUnmatched;
  }
  return count;
}

Status SurfMatcher_MatchImages(MemContext context, ConstPlane8 first, ConstPlane8 second,
                               Buffer<SurfMatch>& matches) {
  matches.Release();
  // Both images are searched with the first one's threshold.
  const int32_t threshold = ThresholdFor(first.size());
  SurfPoints points0, points1;
  RETURN_IF_ERROR(SurfDetector_Detect(context, first, threshold, points0));
  RETURN_IF_ERROR(SurfDetector_Detect(context, second, threshold, points1));
  if (points0.count == 0 || points1.count == 0) return Status::kOk;

  Buffer<int> partners;
  RETURN_IF_ERROR(partners.Allocate(context, points0.count));
  const RowRange all = {0, static_cast<int>(points0.count)};
  const int count = SurfMatcher_MatchRange(points0.Span(), points1.Span(), all, partners.data());
  if (count == 0) return Status::kOk;

  // `count` is the number of partners other than kUnmatched, so the loop below fills the buffer
  // exactly.
  RETURN_IF_ERROR(matches.Allocate(context, count));
  SurfMatch* next = matches.data();
  for (int i : all) {
    if (partners[i] == kUnmatched) continue;
    const SurfPoint& a = points0.storage[i];
    const SurfPoint& b = points1.storage[partners[i]];
    *next++ = {a.x, a.y, b.x, b.y};
  }
  return Status::kOk;
}

}  // namespace lumiset
