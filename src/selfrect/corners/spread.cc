/*
 * Finds corners over the whole image, then limits how many may come from one cell of a grid. With
 * a pool, four quadrants are searched side by side, each job with its own arena and result list,
 * and the positions are moved back to image coordinates afterwards. Without one, a single search
 * runs in the caller's context. Either list goes through the same thinning, which keeps the
 * strongest of each crowded cell.
 */
#include "selfrect/corners/spread.h"

#include <array>

#include "base/arena.h"
#include "parallel/bands.h"
#include "selfrect/corners/sort.h"

namespace lumiset {
namespace {

constexpr int kQuadrants = 4;
constexpr CornerParams kWholeImageParams = {.max_corners = 1000};
constexpr CornerParams kQuadrantParams = {.max_corners = 1000 / kQuadrants};
constexpr int kCellsPerSide = 6;
constexpr size_t kMaxCornersPerCell = 20;

// Part `index` of a grid of `count` x `count` parts, whose last row and column take the rest.
Rect GridPart(Size whole, Size part, int count, int index) {
  const int col = index % count;
  const int row = index / count;
  Rect rect = Rect::At({col * part.width, row * part.height}, part);
  if (col == count - 1) rect.right = whole.width;
  if (row == count - 1) rect.bottom = whole.height;
  return rect;
}

size_t QuadrantWorkSize(Size image) {
  // The halves of an odd side differ by a pixel, so the larger is reserved for all four: a width
  // of 101 gives 101 / 2 + 1 = 51.
  return CornerWorkSize({image.width / 2 + 1, image.height / 2 + 1}, kQuadrantParams);
}

struct CornerQuadrantJob {
  Rect area;
  Arena arena;  // its own, since a block allocator serves one thread
  std::vector<CornerRecord> corners;
};

Status SearchQuadrants(ParallelEngine* pool, MemContext context, ConstPlane8 image,
                       std::vector<CornerRecord>& corners) {
  std::array<CornerQuadrantJob, kQuadrants> jobs;
  for (int k = 0; k < kQuadrants; ++k) {
    jobs[k].area = GridPart(image.size(), image.size().Halved(), 2, k);
    RETURN_IF_ERROR(jobs[k].arena.Create(context, QuadrantWorkSize(image.size())));
  }
  RETURN_IF_ERROR(ForEachTask(pool, kQuadrants, [&](int k) {
    CornerQuadrantJob& job = jobs[k];
    return CornerSelect(job.arena.context(), image.Crop(job.area), kQuadrantParams, job.corners);
  }));
  // Gathered by quadrant number, so the order does not depend on which task finished first. Each
  // search saw only its crop, hence the offsets.
  for (const CornerQuadrantJob& job : jobs) {
    for (const CornerRecord& corner : job.corners) {
      corners.push_back({corner.x + job.area.left, corner.y + job.area.top, corner.response});
    }
  }
  return Status::kOk;
}

std::vector<CornerRecord> ThinByCell(const std::vector<CornerRecord>& corners, Size size) {
  const Rect away_from_edges = {kCornerEdgeMargin, kCornerEdgeMargin,
                                size.width - kCornerEdgeMargin + 1,
                                size.height - kCornerEdgeMargin + 1};
  // Rounded down to even sizes; the last column takes the loss. A width of 655 gives 109, then
  // 108, and a last cell of 655 - 5 * 108 = 115.
  const Size cell_size = {(size.width / kCellsPerSide) & ~1, (size.height / kCellsPerSide) & ~1};
  std::vector<CornerRecord> kept;
  for (int k = 0; k < kCellsPerSide * kCellsPerSide; ++k) {
    const Rect cell = GridPart(size, cell_size, kCellsPerSide, k).Intersect(away_from_edges);
    const size_t first = kept.size();
    for (const CornerRecord& corner : corners) {
      if (cell.Contains({int(corner.x), int(corner.y)})) kept.push_back(corner);
    }
    // Sorts just this cell's tail of the list. A cell of 20 or fewer keeps the order of the
    // search.
    if (kept.size() - first > kMaxCornersPerCell) {
      Corners_SortByResponse(std::span(kept).subspan(first));
      kept.resize(first + kMaxCornersPerCell);
    }
  }
  return kept;
}

}  // namespace

Status FindSpreadCorners(ParallelEngine* pool, MemContext context, ConstPlane8 image,
                         std::vector<CornerRecord>& corners) {
  return CatchExceptions([&] {
    std::vector<CornerRecord> found;
    RETURN_IF_ERROR(pool ? SearchQuadrants(pool, context, image, found)
                         : CornerSelect(context, image, kWholeImageParams, found));
    corners = ThinByCell(found, image.size());
    return Status::kOk;
  });
}

size_t SpreadCornersWorkSize(Size size) { return kQuadrants * QuadrantWorkSize(size); }

}  // namespace lumiset
