/*
 * Turns a volume of matching costs into a map of winning levels. Four chained walks each fill a
 * volume of their own from the same costs and gradients, and the selection then adds the four up
 * per pixel and level. ScanlineAggregate_Run holds the order: gradients before the walks, all four
 * walks before the selection; among themselves the walks share only input, so their order is free.
 * The WinnerSelect functions skip the walks and pick straight from a single signed volume.
 */
#include "depth_map_estimator/census/scanline_aggregate.h"

#include <limits>
#include <optional>

#include "depth_map_estimator/census/coarse_grid.h"

namespace lumiset {
namespace {

constexpr int kPathCount = 4;
constexpr float kConfidentRatio = 0.8f;
constexpr float kCostGuard = 0.0001f;

// One chain: `lines` rows (or columns) in order, the i-th of them walked forwards when i is even.
struct Chain {
  bool along_rows;  // each line is a row
  bool from_end;    // line i is the (count - 1 - i)-th
};

// Hands `visit` each pixel with the one before it, or nothing for the very first. A line starts at
// the end where the last one stopped, so the two are neighbours even at a turn: with width 3 the
// pixels run (0,0), (1,0), (2,0), (2,1), (1,1), (0,1).
template <typename Visit>
void WalkChain(const ScanlinePath& walk, const Chain& chain, const Visit& visit) {
  const auto [width, height] = walk.costs.grid;
  // Rounded down to even: 5 rows give 4. With an even count the chain with from_end is exactly the
  // other one walked backwards, so a pixel is reached from both sides.
  const int lines = chain.along_rows ? height / 2 * 2 : width / 2 * 2;
  const int length = chain.along_rows ? width : height;
  bool first = true;
  Point previous;
  for (int i = 0; i < lines; ++i) {
    const int line = chain.from_end ? lines - 1 - i : i;
    for (int j = 0; j < length; ++j) {
      const int along = i % 2 == 0 ? j : length - 1 - j;
      const Point p = chain.along_rows ? Point{along, line} : Point{line, along};
      visit(p, first ? std::optional<Point>() : std::optional<Point>(previous));
      first = false;
      previous = p;
    }
  }
}

// The gradient across the step between two neighbours.
int GradientBetween(const ScanlinePath& walk, Point a, Point b) {
  // A gradient is stored at the lower coordinate of its pair, so the minimum finds it for either
  // direction of travel.
  if (a.y == b.y) return walk.gx.At(std::min(a.x, b.x), a.y);
  return walk.gy.At(a.x, std::min(a.y, b.y));
}

void CopyCosts(const ScanlinePath& walk, Point p) {
  const uint16_t* costs = walk.costs.At(p.x, p.y);
  std::copy_n(costs, walk.costs.levels, walk.path.At(p.x, p.y));
}

void RunPath(const ScanlinePath& walk, const Chain& chain) {
  const int levels = walk.costs.levels;
  WalkChain(walk, chain, [&](Point p, std::optional<Point> q) {
    if (!q) return CopyCosts(walk, p);
    ScanlineAggregate_Step(walk.path.At(q->x, q->y), walk.costs.At(p.x, p.y),
                           walk.path.At(p.x, p.y), levels, kSmallJumpPenalty,
                           LargeJumpPenalty(GradientBetween(walk, *q, p)));
  });
  // The odd last line that no chain takes.
  const auto [width, height] = walk.costs.grid;
  // Selection sums all four volumes at every pixel, so these entries have to be filled although
  // the chain passes them by.
  if (chain.along_rows && height % 2 == 1) {
    for (int x = 0; x < width; ++x) CopyCosts(walk, {x, height - 1});
  }
  if (!chain.along_rows && width % 2 == 1) {
    for (int y = 0; y < height; ++y) CopyCosts(walk, {width - 1, y});
  }
}

// The least and second least of the multiset, and the first index of the least.
struct Winner {
  int best = std::numeric_limits<int>::max();
  int second = std::numeric_limits<int>::max();
  int index = 0;

  // Offers must come in rising k. An equal value leaves the index alone but becomes the second: 7,
  // 4, 4 gives best 4, index 1, second 4, and thus confidence 0.
  void Offer(int value, int k) {
    if (value < best) {
      second = best;
      best = value;
      index = k;
    } else if (value < second) {
      second = value;
    }
  }
};

}  // namespace

void ScanlineAggregate_Gradients(ConstPlane8 image, Plane8 gx, Plane8 gy) {
  const auto [width, height] = image.size();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int here = image.At(x, y);
      gx.At(x, y) = x + 1 < width ? std::abs(image.At(x + 1, y) - here) : 0;
      gy.At(x, y) = y + 1 < height ? std::abs(image.At(x, y + 1) - here) : 0;
    }
  }
}

// `out` must not overlap `previous`, whose lower neighbour is read after the lower entry of `out`
// is written. With previous {10, 40, 50}, costs {5, 5, 5} and penalties 20 and 100, `out` is {5,
// 25, 45}: the middle level does better by a jump from 10 than by staying at 40.
void ScanlineAggregate_Step(const int16_t* previous, const uint16_t* costs, int16_t* out,
                            int levels, int small_penalty, int large_penalty) {
  const int least = *std::min_element(previous, previous + levels);
  for (int k = 0; k < levels; ++k) {
    int best = std::min<int>(previous[k], least + large_penalty);
    if (k > 0) best = std::min(best, previous[k - 1] + small_penalty);
    if (k + 1 < levels) best = std::min(best, previous[k + 1] + small_penalty);
    // Taking off `least` keeps sums from growing along the chain: an entry is at most its own cost
    // plus the large penalty.
    out[k] = static_cast<int16_t>(costs[k] + best - least);
  }
}

void ScanlineAggregate_PathRowsDown(const ScanlinePath& walk) { RunPath(walk, {true, false}); }
void ScanlineAggregate_PathColumnsRight(const ScanlinePath& walk) { RunPath(walk, {false, false}); }
void ScanlineAggregate_PathRowsUp(const ScanlinePath& walk) { RunPath(walk, {true, true}); }
void ScanlineAggregate_PathColumnsLeft(const ScanlinePath& walk) { RunPath(walk, {false, true}); }

uint8_t WinnerConfidence(int best, int second) {
  // The guard avoids a division by zero for a winner of cost 0. For 100 against 140 the ratio is
  // just under 0.4, which gives 127.
  const float ratio = static_cast<float>(second - best) / (static_cast<float>(best) + kCostGuard);
  if (ratio > kConfidentRatio) return 255;
  return static_cast<uint8_t>(static_cast<double>(ratio * 255) /
                              static_cast<double>(kConfidentRatio));
}

uint64_t ScanlineAggregate_SelectRows(const WinnerPlanes& planes, RowRange rows) {
  const int levels = planes.paths[0].levels;
  uint64_t total = 0;
  for (int y : rows) {
    for (int x = 0; x < planes.map.width; ++x) {
      Winner winner;
      const int16_t* paths[kPathCount];
      for (int i = 0; i < kPathCount; ++i) paths[i] = planes.paths[i].At(x, y);
      for (int k = 0; k < levels; ++k) {
        winner.Offer(paths[0][k] + paths[1][k] + paths[2][k] + paths[3][k], k);
      }
      // The index runs against the level: of 64 levels, index 0 becomes 63. As the first of equals
      // wins, a tie goes to the higher level.
      planes.map.At(x, y) = static_cast<uint8_t>(levels - 1 - winner.index);
      planes.confidence.At(x, y) = WinnerConfidence(winner.best, winner.second);
      total += winner.best;
    }
  }
  return total;
}

uint64_t ScanlineAggregate_Select(const WinnerPlanes& planes) {
  return ScanlineAggregate_SelectRows(planes, planes.map.Rows());
}

Status ScanlineAggregate_Run(MemContext context, ConstCostVolume costs, ConstPlane8 image,
                             Plane8 map, Plane8 confidence) {
  if (costs.levels < kMinScanlineLevels || costs.grid.Empty()) return Status::kInvalidArgument;
  Buffer<int16_t> volumes[kPathCount];
  PlaneBuffer<uint8_t> gx, gy;
  for (Buffer<int16_t>& volume : volumes) RETURN_IF_ERROR(volume.Allocate(context, costs.Count()));
  RETURN_IF_ERROR(gx.Allocate(context, costs.grid));
  RETURN_IF_ERROR(gy.Allocate(context, costs.grid));
  ScanlineAggregate_Gradients(image, gx, gy);

  WinnerPlanes planes = {.map = map, .confidence = confidence};
  // Also enters the volume in `planes`, so selection depends on this having been called for each
  // of the four.
  const auto walk = [&](int i) -> ScanlinePath {
    planes.paths[i] = {volumes[i].data(), costs.grid, costs.levels};
    return {costs, {volumes[i].data(), costs.grid, costs.levels}, gx, gy};
  };
  ScanlineAggregate_PathRowsDown(walk(0));
  ScanlineAggregate_PathColumnsRight(walk(1));
  ScanlineAggregate_PathRowsUp(walk(2));
  ScanlineAggregate_PathColumnsLeft(walk(3));
  ScanlineAggregate_Select(planes);
  return Status::kOk;
}

int WinnerSelect_Plain(CostPlanes<const int16_t> costs, Plane8 map, Plane8 confidence) {
  int64_t total = 0;
  for (int y = 0; y < costs.grid.height; ++y) {
    for (int x = 0; x < costs.grid.width; ++x) {
      Winner winner;
      const int16_t* cost = costs.At(x, y);
      for (int k = 0; k < costs.levels; ++k) winner.Offer(cost[k], k);
      map.At(x, y) = static_cast<uint8_t>(winner.index);
      if (!confidence.Empty()) confidence.At(x, y) = WinnerConfidence(winner.best, winner.second);
      total += winner.best;
    }
  }
  const size_t count = costs.grid.Area();
  return count == 0 ? 0 : static_cast<int>(total / static_cast<int64_t>(count));
}

void WinnerSelect_ToMap(CostPlanes<const int16_t> source, CostPlanes<int16_t> costs,
                        LevelRange range, int scale, Plane8 map) {
  for (int y = 0; y < costs.grid.height; ++y) {
    for (int x = 0; x < costs.grid.width; ++x) {
      const int16_t* in = source.At(x, y);
      int16_t* out = costs.At(x, y);
      for (int k = 0; k < costs.levels; ++k) {
        // Entry k stands for disparity range.max - k. At x = 5, scale 4 and a maximum of 30, the
        // pixel reaches 20, so entries below k = 10 are replaced.
        const bool reached = x * scale - (range.max - k) >= 0;
        out[k] = reached ? in[k] : kUnreachedCost;
      }
    }
  }
  // The coarse map lies at the start of the full map's own memory, so selection has to finish
  // before the enlargement spreads it out.
  const Plane8 coarse = CoarseView(map, costs.grid);
  WinnerSelect_Plain(costs, coarse, {});
  EnlargeInPlace(map, costs.grid, scale, [](uint8_t value, bool) { return value; });
}

}  // namespace lumiset
