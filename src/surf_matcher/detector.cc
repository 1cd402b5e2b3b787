/*
 * Finds blobs with a single filter size, first on a coarse grid and then to the pixel.
 * SurfDetector_Detect builds the integral image and takes the bands from top to bottom:
 * ComputeGrid samples the responses, FindPeaks turns the grid's peaks into candidates, and
 * SurfCandidates_Prune cuts them to the band's share. The bands reuse one candidate buffer, so the
 * survivors are added to the points before the next band starts. The descriptors come last, from
 * the same integral image.
 */
#include "surf_matcher/detector.h"

namespace lumiset {
namespace {

constexpr HessianFilter kFilter = {33};
constexpr float kPointScale = 4;
// A descriptor reaches 10 * 4 = 40 pixels to the left and above, and the filter 33 / 2 = 16 to
// each side, so neither leaves the image and ComputeGrid needs no bounds test.
constexpr int kMargin = 60;
constexpr int kGridStep = 3;
constexpr int kBands = 4;
constexpr size_t kMaxCandidatesOfBand = 499;
constexpr size_t kMaxPointsOfBand = 125;

Point PixelOf(Point origin, int column, int row) {
  return {origin.x + column * kGridStep, origin.y + row * kGridStep};
}

void ComputeGrid(IntegralPlane integral, Point origin, Plane<int32_t> grid) {
  for (int row : grid.Rows()) {
    for (int column = 0; column < grid.width; ++column) {
      grid.At(column, row) =
          FastHessian_Response(integral, PixelOf(origin, column, row), kFilter).determinant;
    }
  }
}

// Each peak of the grid, moved to the strongest pixel near it, as far as there is `room`.
std::span<SurfCandidate> FindPeaks(IntegralPlane integral, Point origin, Plane<const int32_t> grid,
                                   int32_t threshold, std::span<SurfCandidate> room) {
  size_t count = 0;
  for (int row = 1; row < grid.height - 1; ++row) {
    for (int column = 1; column < grid.width - 1; ++column) {
      if (grid.At(column, row) <= threshold || !IsStrictPeak(grid, column, row)) continue;
      const Point peak = PixelOf(origin, column, row);
      // Covers x - 2 to x + 1 and y - 2 to y + 2. Two peaks of a grid are at least 6 pixels apart
      // in x or in y, so their windows cannot overlap and give the same pixel twice.
      const Rect window = Rect::At({peak.x - 2, peak.y - 2}, {4, 5});
      room[count++] = FastHessian_Strongest(integral, window, kFilter);
      if (count == room.size()) return room;
    }
  }
  return room.first(count);
}

}  // namespace

size_t SurfCandidates_Prune(std::span<SurfCandidate> candidates, int32_t threshold, size_t cap) {
  while (candidates.size() > cap) {
    // Zero would stay zero and the loop would not end; above INT32_MAX / 2 the doubling would
    // overflow.
    if (threshold <= 0 || threshold > INT32_MAX / 2) return cap;
    threshold *= 2;
    const auto is_weak = [=](const SurfCandidate& found) { return found.response <= threshold; };
    // With threshold 100, cap 2 and responses 150, 500, 250, 900, the limit 200 leaves three and
    // 400 leaves 500, 900.
    const auto end = std::remove_if(candidates.begin(), candidates.end(), is_weak);
    candidates = candidates.first(end - candidates.begin());
  }
  return candidates.size();
}

Status SurfDetector_Detect(MemContext context, ConstPlane8 gray, int32_t threshold,
                           SurfPoints& points) {
  points.count = 0;
  const Size inner = {gray.width - 2 * kMargin, gray.height - 2 * kMargin};
  if (inner.Empty()) return Status::kOk;
  PlaneBuffer<uint32_t> integral;
  PlaneBuffer<int32_t> grid;
  Buffer<SurfCandidate> candidates;
  RETURN_IF_ERROR(IntegralImage_FromGray(context, gray, integral));
  RETURN_IF_ERROR(candidates.Allocate(context, kMaxCandidatesOfBand));
  RETURN_IF_ERROR(points.storage.Allocate(context, kBands * kMaxPointsOfBand));

  for (int band = 0; band < kBands; ++band) {
    const int top = band * inner.height / kBands;
    // An inner height of 21 gives bands of 5, 5, 5 and 6 rows, without gaps. Their grids have 2,
    // 2, 2 and 3 rows, so only the last can hold a peak.
    const int height = (band + 1) * inner.height / kBands - top;
    const Point origin = {kMargin, kMargin + top};
    RETURN_IF_ERROR(grid.Allocate(context, {inner.width / kGridStep + 1, height / kGridStep + 1}));
    ComputeGrid(integral, origin, grid);
    const auto peaks = FindPeaks(integral, origin, grid, threshold, candidates.Span());
    const size_t kept = SurfCandidates_Prune(peaks, threshold, kMaxPointsOfBand);
    for (const SurfCandidate& found : peaks.first(kept)) points.Add(found, kPointScale);
  }
  SurfDescriptor_ComputeAll(integral, points.Span());
  return Status::kOk;
}

}  // namespace lumiset
