/*
 * Picks corners from an image so that they keep a least distance from each other. CornerSelect
 * computes the responses, sets weak ones to 0, collects the local maxima, sorts them and has
 * TakeSpacedCorners accept them one by one through a SpacingGrid until there are enough. Clearing
 * must come before the search, which takes 0 to mean no corner. Sorting must come before spacing,
 * because of two corners that are too near each other the one that comes first is kept.
 */
#include "selfrect/corners/select.h"

#include <array>
#include <cstring>
#include <limits>

#include "base/saturate.h"
#include "selfrect/corners/sort.h"

namespace lumiset {
namespace {

constexpr int32_t kMaxThreshold = 200;

struct Candidate {
  int32_t response;
  uint32_t index;  // y * width + x
};

// Keeps accepted corners in cells as wide as their least distance, so that only nine cells have to
// be searched for one that is too near.
class SpacingGrid {
 public:
  SpacingGrid(Size image, double min_distance)
      : min_distance_(min_distance),
        side_(std::clamp(Saturate<int>(min_distance + 0.5), 1,
                         std::max({image.width, image.height, 1}))),
        size_(Enforced() ? Size{CeilDiv(image.width, side_), CeilDiv(image.height, side_)}
                         : Size{}) {}

  // Needs no allocated cells, so CornerWorkSize can ask a grid that is never filled. It is 0 when
  // no distance is enforced.
  size_t Bytes() const { return size_.Area() * sizeof(Cell); }

  Status Allocate(MemContext context) {
    // Zeroed memory makes every cell start with a count of 0, on which TryAdd and HasOneNear rely.
    return Enforced() ? cells_.AllocateZeroed(context, size_) : Status::kOk;
  }

  // Accepts the corner unless an accepted one is too near.
  bool TryAdd(Point corner) {
    if (!Enforced()) return true;
    const Point home = {corner.x / side_, corner.y / side_};
    // Cells outside the grid are cut off. With cells of 10, the corner (25, 7) is at home in cell
    // (2, 0), so the row above is missing and at most six cells are searched.
    const Rect around = Rect::At({home.x - 1, home.y - 1}, {3, 3}).Intersect(Rect::Of(size_));
    for (int y = around.top; y < around.bottom; ++y) {
      for (int x = around.left; x < around.right; ++x) {
        if (HasOneNear(cells_.At(x, y), corner)) return false;
      }
    }
    // Only accepted corners are stored, so a rejected one does not keep others away.
    Cell& cell = cells_.At(home.x, home.y);
    cell.corners[cell.count++] = corner;
    return true;
  }

 private:
  struct Cell {
    std::array<Point, 4> corners;  // two in the same quarter of a cell would be too near
    int count;
  };

  // Different pixels are at least 1 apart, so a smaller distance could not reject any.
  bool Enforced() const { return min_distance_ >= 1; }

  bool HasOneNear(const Cell& cell, Point corner) const {
    return std::any_of(cell.corners.begin(), cell.corners.begin() + cell.count, [&](Point other) {
      const auto dx = static_cast<float>(corner.x - other.x);
      const auto dy = static_cast<float>(corner.y - other.y);
      // Corners at exactly the least distance are both kept: with 5, an offset of (3, 4) compares
      // 25 < 25.
      return dx * dx + dy * dy < min_distance_ * min_distance_;
    });
  }

  // `size_` is computed from `min_distance_` and `side_`, and members are initialised in this
  // order, so both must stay before it.
  double min_distance_;
  int side_;
  Size size_;
  PlaneBuffer<Cell> cells_;
};

// The inner pixels, which bound what CollectCandidates can write: 638 * 478 = 304964 for 640 x
// 480.
size_t MaxCandidates(Size size) { return Size{size.width - 2, size.height - 2}.Area(); }

int32_t StrongestResponse(Plane<const int32_t> response, ConstPlane8 mask) {
  // Starts at the lowest value, so that the largest of only negative responses is still found.
  int32_t strongest = std::numeric_limits<int32_t>::min();
  for (int y : response.Rows()) {
    const int32_t* row = response.Row(y);
    if (mask.Empty()) {
      for (int x = 0; x < response.width; ++x) strongest = std::max(strongest, row[x]);
    } else {
      for (int x = 0; x < response.width; ++x) {
        if (mask.At(x, y)) strongest = std::max(strongest, row[x]);
      }
    }
  }
  return strongest;
}

void ClearWeakResponses(Plane<int32_t> response, int32_t threshold) {
  const int width = response.width;
  for (int y : response.Rows()) {
    int32_t* row = response.Row(y);
    // A response equal to the threshold is cleared too.
    for (int x = 0; x < width; ++x) row[x] = row[x] > threshold ? row[x] : 0;
  }
}

// 1 for the inner pixels of row `y` that are not 0 and that no neighbour exceeds.
void MarkLocalMaxima(Plane<const int32_t> response, int y, uint8_t* __restrict marks) {
  // Reads the rows on both sides, so `y` must be neither the first nor the last.
  const int32_t* above = response.Row(y - 1);
  const int32_t* row = response.Row(y);
  const int32_t* below = response.Row(y + 1);
  const auto column_max = [&](int x) { return std::max(std::max(above[x], below[x]), row[x]); };
  for (int x = 1; x < response.width - 1; ++x) {
    const int32_t around = std::max(std::max(column_max(x - 1), column_max(x + 1)), column_max(x));
    // Equal neighbours are all marked, and only the spacing can thin them out later. The result is
    // exactly 0 or 1, as the search for a byte of 1 requires.
    marks[x] = (row[x] == around) & (row[x] != 0);
  }
}

// Returns how many were written to `candidates`. `marks` is scratch for one row.
size_t CollectCandidates(Plane<const int32_t> response, ConstPlane8 mask, uint8_t* marks,
                         Candidate* candidates) {
  const int last = response.width - 1;
  // MarkLocalMaxima writes only up to last - 1, so this mark survives all rows and memchr always
  // finds something.
  marks[last] = 1;  // ends the search of each row
  const auto next_mark = [&](int x) {
    return static_cast<int>(static_cast<uint8_t*>(std::memchr(marks + x, 1, last + 1 - x)) - marks);
  };
  size_t count = 0;
  for (int y = 1; y < response.height - 1; ++y) {
    MarkLocalMaxima(response, y, marks);
    for (int x = next_mark(1); x < last; x = next_mark(x + 1)) {
      // The mask is applied after the search for maxima, so a stronger neighbour outside the mask
      // still suppresses a pixel inside it.
      if (!mask.Empty() && !mask.At(x, y)) continue;
      candidates[count++] = {response.At(x, y), uint32_t(y) * response.width + x};
    }
  }
  return count;
}

Status TakeSpacedCorners(MemContext context, std::span<const Candidate> candidates, Size size,
                         const CornerParams& params, std::vector<CornerRecord>& corners) {
  SpacingGrid grid(size, params.min_distance);
  RETURN_IF_ERROR(grid.Allocate(context));
  return CatchExceptions([&] {
    for (const Candidate& candidate : candidates) {
      // Undoes the packing of CollectCandidates: at a width of 640, index 1285 is x = 5, y = 2.
      const Point at = {int(candidate.index % size.width), int(candidate.index / size.width)};
      if (!grid.TryAdd(at)) continue;
      corners.push_back({float(at.x), float(at.y), float(candidate.response)});
      // Counts what is in the vector, so it has to be empty on entry. As `max_corners` is at least
      // 1, testing for equality after each addition is enough.
      if (std::ssize(corners) == params.max_corners) return;
    }
  });
}

}  // namespace

Status CornerSelect(MemContext context, ConstPlane8 image, const CornerParams& params,
                    std::vector<CornerRecord>& corners, ConstPlane8 mask) {
  // Written as negated comparisons so that NaN is refused as well.
  if (params.max_corners < 1 || !(params.quality_level > 0) || !(params.min_distance >= 0)) {
    return Status::kInvalidArgument;
  }
  corners.clear();
  // An image without inner pixels is no error and has no corners.
  if (MaxCandidates(image.size()) == 0) return Status::kOk;

  PlaneBuffer<int32_t> response;
  RETURN_IF_ERROR(response.Allocate(context, image.size()));
  RETURN_IF_ERROR(CornerResponse(context, image, response, params.response));
  const auto threshold =
      Saturate<int32_t>(params.quality_level * StrongestResponse(response, mask));
  // The cap keeps one very strong corner from clearing moderate ones. At a quality level of 0.01,
  // a strongest response of 5000 gives 50, but 100000 gives 200 instead of 1000.
  ClearWeakResponses(response, std::min(threshold, kMaxThreshold));

  Buffer<uint8_t> marks;
  Buffer<Candidate> storage;
  RETURN_IF_ERROR(marks.Allocate(context, image.width));
  // Room for every inner pixel, since CollectCandidates does not check for space.
  RETURN_IF_ERROR(storage.Allocate(context, MaxCandidates(image.size())));
  const std::span<Candidate> candidates =
      storage.Span().first(CollectCandidates(response, mask, marks.data(), storage.data()));
  Corners_SortByResponse(candidates);
  return TakeSpacedCorners(context, candidates, image.size(), params, corners);
}

size_t CornerWorkSize(Size size, const CornerParams& params) {
  constexpr size_t kTensorBytesPerPixel = 24;
  constexpr size_t kSlackBytes = size_t{1} << 20;
  const size_t response = sizeof(int32_t) * size.Area();
  const size_t measuring = kTensorBytesPerPixel * size.Area();
  const size_t selecting = size.width + sizeof(Candidate) * MaxCandidates(size) +
                           SpacingGrid(size, params.min_distance).Bytes();
  // The responses live throughout, but the sums of CornerResponse end before the selection
  // allocates, so only the larger of the two counts. For 640 x 480 without spacing this is 1228800
  // + max(7372800, 2440352) + 1048576 bytes.
  return response + std::max(measuring, selecting) + kSlackBytes;
}

}  // namespace lumiset
