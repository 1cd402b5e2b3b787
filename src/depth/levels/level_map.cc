/*
 * Plans the disparity search and turns its result into 8-bit maps with matching weights.
 * PlanSearch comes first, as its shift and count fix the scale of the levels and its bounds tell
 * DistrustImplausible which weights to clear. MakeLevelMap then runs two banded passes: one writes
 * levels and counts them, the other uses the merged counts to drop bad pixels and invert the rest.
 * ClipRawMap comes last, since it needs the range and the finished map.
 */
#include "depth/levels/level_map.h"

#include <array>
#include <numeric>

#include "base/saturate.h"
#include "depth/matching/params.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kBands = 4;
constexpr int kLeastDisparity = 15;  // where the shift puts the farthest corner
constexpr int kMaxShift = 30;
constexpr int kSearchCountStep = 16;  // the count of disparities is a multiple of this
constexpr int kLeastSearchCount = 32;
constexpr int kMaxSearchCount = 128;
// The search covers the greatest tracked disparity, rounded to a whole step, and one step more. The
// plausible ones reach beyond it by this share of the tracked spread, and at least the margin.
constexpr float kNearMarginShare = 0.075f;
constexpr int kLeastNearMargin = 10;  // pixels
constexpr int kLeastSpreadPixels = 4;

constexpr int kGridSide = 8;
// Out of 64 cells, so about a fifth of the picture.
constexpr int kManyUnsupportedCells = 13;

using CellFlags = std::array<std::array<bool, kGridSide>, kGridSide>;
using Histogram = std::array<int, 256>;

// The cell that holds a coordinate, or kGridSide.
int CellOf(const Bands& cells, float coordinate) {
  const int position = Saturate<int>(coordinate);
  int cell = 0;
  while (cell < kGridSide && (position < cells[cell].first || position >= cells[cell].last)) ++cell;
  return cell;
}

// The cells that have no match and lie beside another such cell.
CellFlags UnsupportedCells(const Bands& rows, const Bands& columns,
                           std::span<const MatchRecord> matches) {
  CellFlags matched = {};
  for (const MatchRecord& match : matches) {
    const int i = CellOf(rows, match.main_y);
    const int j = CellOf(columns, match.main_x);
    if (i < kGridSide && j < kGridSide) matched[i][j] = true;
  }
  // The bounds test comes first, so that asking about a neighbour at -1 or kGridSide does not
  // index `matched`.
  const auto bare = [&](int i, int j) {
    return Rect::Of({kGridSide, kGridSide}).Contains({j, i}) && !matched[i][j];
  };
  CellFlags unsupported;
  for (int i = 0; i < kGridSide; ++i) {
    for (int j = 0; j < kGridSide; ++j) {
      // Diagonal neighbours do not count, and a lone bare cell among matched ones passes as
      // supported.
      unsupported[i][j] =
          bare(i, j) && (bare(i - 1, j) || bare(i + 1, j) || bare(i, j - 1) || bare(i, j + 1));
    }
  }
  return unsupported;
}

void DistrustCell(Plane<const int16_t> disparity, int low, int high, WeightPlane weights) {
  for (int y : weights.Rows()) {
    const int16_t* in = disparity.Row(y);
    int32_t* __restrict out = weights.Row(y);
    // Both bounds are themselves plausible, and weights inside them stay as they were.
    for (int x = 0; x < weights.width; ++x) out[x] = in[x] < low || in[x] > high ? 0 : out[x];
  }
}

// The levels of the left border, where the search runs off the auxiliary view, and of the rest.
struct LevelCounts {
  Histogram border = {};
  Histogram rest = {};
};

void StereoCore_QuantiseTask(Plane<const int16_t> disparity, SearchPlan plan, bool keep_doubtful,
                             LevelMapPlanes planes, LevelCounts& counts, RowRange rows) {
  // From the invalid disparity, one pixel below 0, upwards.
  std::array<uint8_t, (kMaxSearchCount + 1) * kDisparityUnit> table;
  // The index is the disparity plus one pixel, so inputs must lie from -kDisparityUnit up to just
  // below kMaxSearchCount * kDisparityUnit.
  for (int i = 0; i < std::ssize(table); ++i) {
    // Quantised values below the shift clamp to 0, meaning no value. With a shift of 10, 10
    // becomes level 1 and 9 becomes 0.
    table[i] = ClampToByte(QuantiseDisparity(i - kDisparityUnit, plan.count) - plan.shift + 1);
  }

  const int width = disparity.width;
  for (int y : rows) {
    const int16_t* in = disparity.Row(y);
    uint8_t* __restrict raw = planes.raw_levels.Row(y);
    uint8_t* __restrict levels = planes.map.Row(y);
    int32_t* __restrict weights = planes.weights.Row(y);
    for (int x = 0; x < width; ++x) raw[x] = table[in[x] + kDisparityUnit];
    for (int x = 0; x < width; ++x) {
      // A pixel without a level loses its weight even when doubtful pixels are kept.
      weights[x] = raw[x] == 0 ? 0 : weights[x];
      // The flag joins in as 0 or 1, so with `keep_doubtful` the test holds for any weight,
      // without a branch.
      levels[x] = (weights[x] | keep_doubtful) != 0 ? raw[x] : 0;
    }
    // In column x a match can lie at most x pixels to the left, so the first plan.count columns
    // cannot be searched in full. The plane must be at least that wide.
    for (int x = 0; x < plan.count; ++x) ++counts.border[levels[x]];
    for (int x = plan.count; x < width; ++x) ++counts.rest[levels[x]];
  }
}

// Empties every run of occupied levels that holds less than kStrayClusterShare of all pixels. A
// run that is just kMiddleLevel lies in neither half of the scale, and stays.
void TrimStrayClusters(Histogram& counts) {
  constexpr float kStrayClusterShare = 0.01f;
  constexpr int kMiddleLevel = 128;
  const int total = std::accumulate(counts.begin() + 1, counts.end(), 0);
  // Rounded down: 12345 pixels give 123, so a run of 90 is emptied. Below 100 pixels it is 0 and
  // nothing is removed.
  const int least = static_cast<int>(static_cast<float>(total) * kStrayClusterShare);
  for (auto first = counts.begin() + 1; first != counts.end();) {
    // A run ends at the next empty level. If level 1 is empty, the first run has no length and the
    // search just moves on.
    const auto last = std::find(first, counts.end(), 0);
    const bool middle = first == counts.begin() + kMiddleLevel && last == first + 1;
    if (!middle && std::accumulate(first, last, 0) < least) std::fill(first, last, 0);
    first = std::find_if(last, counts.end(), [](int count) { return count != 0; });
  }
}

bool IsFlat(const Histogram& counts, const SearchPlan& plan) {
  int least = 255, greatest = 0;
  for (int level = 1; level < 256; ++level) {
    if (counts[level] == 0) continue;
    least = std::min(least, level);
    greatest = level;
  }
  // Undoes the shift and scale of the levels. With shift 10 and count 64, levels 50 and 60 are 14
  // and 17 pixels, which is flat, while 50 and 70 are 14 and 19, which is not. An empty histogram
  // gives a negative spread and so counts as flat.
  const auto pixels = [&](int level) { return (level + plan.shift - 1) * plan.count / 255; };
  return pixels(greatest) - pixels(least) < kLeastSpreadPixels;
}

void InvertLevels_Rows(Plane<const int16_t> disparity, const Histogram& kept, int border,
                       MapRange range, LevelMapPlanes planes, RowRange rows) {
  for (int y : rows) {
    const int16_t* in = disparity.Row(y);
    uint8_t* __restrict map = planes.map.Row(y);
    int32_t* __restrict weights = planes.weights.Row(y);
    for (int x = 0; x < disparity.width; ++x) {
      if (map[x] == 0) continue;
      const int value = 255 - map[x];
      // In the border a disparity larger than x points left of the auxiliary view: at x = 20, 25
      // pixels would lead to column -5. Values there must also fall in the range seen beyond the
      // border.
      const bool impossible = x < border && (x < in[x] >> kDisparityFractionBits ||
                                             value < range.low || value > range.high);
      // map[x] is still a level here, which is what `kept` is indexed by; a count of 0 means that
      // its cluster was trimmed.
      if (impossible || kept[map[x]] == 0) {
        map[x] = 0;
        weights[x] = 0;
      } else {
        map[x] = value;
      }
    }
  }
}

void StereoCore_ClipRawTask(ConstPlane8 map, int border, MapRange range, Plane8 raw,
                            RowRange rows) {
  const uint8_t low = range.low, high = range.high;
  for (int y : rows) {
    const uint8_t* kept = map.Row(y);
    uint8_t* __restrict out = raw.Row(y);
    for (int x = 0; x < raw.width; ++x) {
      // Level 0 turns into 255, which the range shuts out, as its high end is at most 254.
      const uint8_t value = 255 - out[x];
      out[x] = value >= low && value <= high ? value : 0;
    }
    // The border must not exceed the width.
    for (int x = 0; x < border; ++x) out[x] = kept[x] != 0 ? out[x] : 0;
  }
}

}  // namespace

SearchPlan PlanSearch(int min_disparity, int max_disparity) {
  constexpr int kBound = 1 << 20;  // far beyond any picture, and far from overflowing
  const int least = std::clamp(min_disparity, -kBound, kBound);
  const int greatest = std::clamp(max_disparity, -kBound, kBound);
  // Moves the least disparity to 15 unless that takes more than kMaxShift, and leaves it alone if
  // it is already larger. For -5 to 40 the shift is 20 and the margin 10, as 7.5% of 45 is just 3.
  // The count is 68 rounded down to 64, plus 16, so 80. The plausible range is 14 to 70 pixels, or
  // 224 to 1120 in sixteenths.
  const int shift = std::clamp(kLeastDisparity - least, 0, kMaxShift);
  const int margin = std::max(
      static_cast<int>(kNearMarginShare * static_cast<float>(greatest - least)), kLeastNearMargin);
  const int count =
      RoundDown(greatest + shift + kSearchCountStep / 2, kSearchCountStep) + kSearchCountStep;
  return {.shift = shift,
          .count = std::clamp(count, kLeastSearchCount, kMaxSearchCount),
          .low = (least + shift - 1) * kDisparityUnit,
          .high = (greatest + shift + margin) * kDisparityUnit};
}

void DistrustImplausible(Plane<const int16_t> disparity, const SearchPlan& plan,
                         std::span<const MatchRecord> matches, WeightPlane weights) {
  // The same bands place the matches and crop the planes below, so a cell means one area in both.
  const Bands rows = Bands::Equal(kGridSide, weights.height, 2);
  const Bands columns = Bands::Equal(kGridSide, weights.width, 2);
  const CellFlags unsupported = UnsupportedCells(rows, columns, matches);
  ptrdiff_t count = 0;
  for (const auto& row : unsupported) count += std::count(row.begin(), row.end(), true);

  for (int i = 0; i < kGridSide; ++i) {
    for (int j = 0; j < kGridSide; ++j) {
      // With fewer than 13 such cells even the unsupported ones are checked.
      if (count >= kManyUnsupportedCells && unsupported[i][j]) continue;
      const Rect cell = {columns[j].first, rows[i].first, columns[j].last, rows[i].last};
      DistrustCell(disparity.Crop(cell), plan.low, plan.high, weights.Crop(cell));
    }
  }
}

Status MakeLevelMap(ParallelEngine* pool, Plane<const int16_t> disparity, const SearchPlan& plan,
                    bool keep_doubtful, const LevelMapPlanes& planes, MapRange& range) {
  // Each band counts into its own histograms, so the tasks share no counters.
  std::array<LevelCounts, kBands> band_counts;
  RETURN_IF_ERROR(ForEachBand(pool, kBands, disparity.height, [&](RowRange rows, int band) {
    StereoCore_QuantiseTask(disparity, plan, keep_doubtful, planes, band_counts[band], rows);
  }));
  // Level 0 is left out of both sums, so holes weigh in neither the trimming nor the range.
  Histogram kept = {}, beyond_border = {};
  for (const LevelCounts& counts : band_counts) {
    for (int level = 1; level < 256; ++level) {
      kept[level] += counts.border[level] + counts.rest[level];
      beyond_border[level] += counts.rest[level];
    }
  }

  // Needs the merged counts, because the least share is one of the whole picture and not of a
  // band.
  TrimStrayClusters(kept);
  // On this return the planes have already been written: the map still holds levels, not inverted
  // values, and `range` is as the caller passed it.
  if (IsFlat(kept, plan)) return Status::kUnusableScene;
  range = {};
  for (int level = 1; level < 256; ++level) {
    // A level counts if it survived the trimming and also occurs beyond the border. Levels 30 to
    // 200 give a range of 55 to 225. If none qualifies, the range stays empty and the second pass
    // clears the border columns.
    if (kept[level] == 0 || beyond_border[level] == 0) continue;
    range = {std::min(range.low, 255 - level), std::max(range.high, 255 - level)};
  }
  return ForEachBand(pool, kBands, disparity.height, [&](RowRange rows) {
    InvertLevels_Rows(disparity, kept, plan.count, range, planes, rows);
  });
}

// Run it once on a given plane, as it replaces the levels that it reads with map values. An empty
// range clears the whole plane.
Status ClipRawMap(ParallelEngine* pool, ConstPlane8 map, int border, MapRange range, Plane8 raw) {
  return ForEachBand(pool, kBands, raw.height,
                     [&](RowRange rows) { StereoCore_ClipRawTask(map, border, range, raw, rows); });
}

}  // namespace lumiset
