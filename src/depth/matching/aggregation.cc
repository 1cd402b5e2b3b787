#include "depth/matching/aggregation.h"

#include "base/saturate.h"
#include "base/simd.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

using Group8 = CostGroup<uint8_t>;
using Group16 = CostGroup<uint16_t>;
using Group32 = CostGroup<uint32_t>;

// The second pass works down tiles of this width, whose rings fit a core's cache.
constexpr int kTileWidth = 32;

// A group takes one vector of these, or several.
using Tag16 = hn::CappedTag<uint16_t, kGroupSize>;
using Tag32 = hn::CappedTag<uint32_t, kGroupSize>;
constexpr int kLanes16 = hn::MaxLanes(Tag16());
constexpr int kLanes32 = hn::MaxLanes(Tag32());

HWY_INLINE auto LoadWidened(const Group8& group, int k) {
  return hn::PromoteTo(Tag16(), hn::LoadU(hn::Rebind<uint8_t, Tag16>(), &group[k]));
}

// The entries from `k` on of `end` - `begin`, two 16-bit running sums that may have wrapped.
HWY_INLINE auto WidenedDifference(const Group16& end, const Group16& begin, int k) {
  const hn::Rebind<uint16_t, Tag32> narrow;
  return hn::PromoteTo(Tag32(), hn::Sub(hn::LoadU(narrow, &end[k]), hn::LoadU(narrow, &begin[k])));
}

HWY_INLINE auto Difference(const Group32& end, const Group32& begin, int k) {
  return hn::Sub(hn::LoadU(Tag32(), &end[k]), hn::LoadU(Tag32(), &begin[k]));
}

// The latest rows of running sums down the columns: row y is the sum of the image's rows above y.
template <typename Group>
class RowRing {
 public:
  Status Allocate(int width, int reach) {
    reach_ = reach;
    count_ = 2 * reach + 2;
    // The odd group keeps the rows of one column out of each other's cache sets.
    RETURN_IF_ERROR(storage_.Allocate(kProcessHeap, {width | 1, count_}));
    for (int i = 0; i < 2 * count_; ++i) rows_[i] = storage_.Row(i % count_);
    return Status::kOk;
  }

  // Element i, from -reach to reach + 1, is row y + i.
  Group* const* Around(int y) const { return &rows_[y % count_ + reach_]; }

  // Makes `y` the first row of the sums.
  void StartAt(int y) { std::fill_n(Around(y)[0], storage_.width, Group{}); }

 private:
  PlaneBuffer<Group> storage_;
  std::array<Group*, 4 * ArmLimits::kMaxFarLength> rows_ = {};
  int reach_ = 0;
  int count_ = 0;
};

// One row of the arms, from some column on.
struct ArmRow {
  ArmRow(const CrossArms& arms, int x, int y)
      : left(&arms.left.At(x, y)),
        right(&arms.right.At(x, y)),
        up(&arms.up.At(x, y)),
        down(&arms.down.At(x, y)) {}

  const uint8_t *left, *right, *up, *down;
};

// Adds a row of costs to the running sums down the columns.
void StereoAggregateV8_Cols(const Group8* costs, Group16* const* ring, ptrdiff_t width) {
  const Group16* above = ring[0];
  Group16* below = ring[1];
  for (ptrdiff_t x = 0; x < width; ++x) {
    for (int k = 0; k < kGroupSize; k += kLanes16) {
      const auto sum = hn::Add(hn::LoadU(Tag16(), &above[x][k]), LoadWidened(costs[x], k));
      hn::StoreU(sum, Tag16(), &below[x][k]);
    }
  }
}

// `before[x]` becomes the sum over the vertical arms of the pixels left of x.
void StereoAggregateH16_Rows(Group16* const* ring, ArmRow arms, ptrdiff_t width, Group32* before) {
  hn::Vec<Tag32> totals[kGroupSize / kLanes32];
  for (auto& total : totals) total = hn::Zero(Tag32());
  before[0] = {};
  for (ptrdiff_t x = 0; x < width; ++x) {
    const Group16& top = ring[-ptrdiff_t{arms.up[x]}][x];
    const Group16& bottom = ring[arms.down[x] + 1][x];
    for (int k = 0; k < kGroupSize; k += kLanes32) {
      auto& total = totals[k / kLanes32];
      total = hn::Add(total, WidenedDifference(bottom, top, k));
      hn::StoreU(total, Tag32(), &before[x + 1][k]);
    }
  }
}

// Divides each region's sum by its pixel count. The reciprocal can leave an exact multiple one low.
void StereoAggregate_Normalize(const Group32* before, ArmRow arms, const uint16_t* counts,
                               ptrdiff_t width, Group8* averages) {
  const hn::Rebind<int32_t, Tag32> ints;
  const hn::Rebind<float, Tag32> floats;
  const hn::Rebind<uint8_t, Tag32> bytes;
  for (ptrdiff_t x = 0; x < width; ++x) {
    const Group32& begin = before[x - arms.left[x]];
    const Group32& end = before[x + arms.right[x] + 1];
    const auto half = hn::Set(ints, counts[x] / 2);
    const auto reciprocal = hn::Set(floats, 1.0f / counts[x]);
    for (int k = 0; k < kGroupSize; k += kLanes32) {
      const auto sum = hn::Add(hn::BitCast(ints, Difference(end, begin, k)), half);
      const auto mean = hn::ConvertTo(ints, hn::Mul(hn::ConvertTo(floats, sum), reciprocal));
      hn::StoreU(hn::DemoteTo(bytes, mean), bytes, &averages[x][k]);
    }
  }
}

// A last group that the range does not fill is divided exactly.
void NormalizePartialGroup(const Group32* before, ArmRow arms, const uint16_t* counts,
                           ptrdiff_t width, Group8* averages) {
  for (ptrdiff_t x = 0; x < width; ++x) {
    const Group32& begin = before[x - arms.left[x]];
    const Group32& end = before[x + arms.right[x] + 1];
    for (int k = 0; k < kGroupSize; ++k) {
      averages[x][k] = (end[k] - begin[k] + counts[x] / 2) / counts[x];
    }
  }
}

// A band makes for itself the costs of the rows that its arms reach above and below it.
Status AverageBand(const MatchingCosts& costs, const CrossArms& arms, int reach,
                   Plane<const uint16_t> counts, const CostVolume& averages, RowRange rows) {
  const auto [width, height] = arms.size();
  RowRing<Group16> ring;
  Buffer<Group8> cost_row;
  Buffer<Group32> before;
  RETURN_IF_ERROR(ring.Allocate(width, reach));
  RETURN_IF_ERROR(cost_row.Allocate(kProcessHeap, width));
  RETURN_IF_ERROR(before.Allocate(kProcessHeap, width + 1));

  for (int group = 0; group < averages.groups(); ++group) {
    const bool whole = (group + 1) * kGroupSize <= averages.entries();
    const auto normalize = whole ? StereoAggregate_Normalize : NormalizePartialGroup;
    int next = std::max(rows.first - reach, 0);
    ring.StartAt(next);
    for (int y : rows) {
      for (; next <= std::min(y + reach, height - 1); ++next) {
        costs.Row(next, group, cost_row.data());
        StereoAggregateV8_Cols(cost_row.data(), ring.Around(next), width);
      }
      const ArmRow arm_row(arms, 0, y);
      StereoAggregateH16_Rows(ring.Around(y), arm_row, width, before.data());
      normalize(before.data(), arm_row, counts.Row(y), width, averages.Group(group).Row(y));
    }
  }
  return Status::kOk;
}

// `before[x]` becomes the sum of the averages left of x, modulo 65536.
void StereoAggregateH8_Rows(const Group8* averages, ptrdiff_t width, Group16* before) {
  hn::Vec<Tag16> totals[kGroupSize / kLanes16];
  for (auto& total : totals) total = hn::Zero(Tag16());
  before[0] = {};
  for (ptrdiff_t x = 0; x < width; ++x) {
    for (int k = 0; k < kGroupSize; k += kLanes16) {
      auto& total = totals[k / kLanes16];
      total = hn::Add(total, LoadWidened(averages[x], k));
      hn::StoreU(total, Tag16(), &before[x + 1][k]);
    }
  }
}

// Adds the sums over a row's horizontal arms to one group of the running sums down the columns. In
// this ring the `groups` of a pixel lie side by side.
void StereoAggregateV16_Cols(const Group16* before, ArmRow arms, ptrdiff_t width,
                             Group32* const* ring, int group, ptrdiff_t groups) {
  const Group32* above = ring[0] + group;
  Group32* below = ring[1] + group;
  for (ptrdiff_t x = 0; x < width; ++x) {
    const Group16& begin = before[x - arms.left[x]];
    const Group16& end = before[x + arms.right[x] + 1];
    for (int k = 0; k < kGroupSize; k += kLanes32) {
      const auto sum = hn::Add(hn::LoadU(Tag32(), &above[x * groups][k]),  //
                               WidenedDifference(end, begin, k));
      hn::StoreU(sum, Tag32(), &below[x * groups][k]);
    }
  }
}

void SumVerticalArms(Group32* const* ring, ArmRow arms, ptrdiff_t width, ptrdiff_t groups,
                     Group32* sums) {
  for (ptrdiff_t x = 0; x < width; ++x) {
    const Group32* top = ring[-ptrdiff_t{arms.up[x]}];
    const Group32* bottom = ring[arms.down[x] + 1];
    for (ptrdiff_t i = x * groups; i < (x + 1) * groups; ++i) {
      for (int k = 0; k < kGroupSize; k += kLanes32) {
        hn::StoreU(Difference(bottom[i], top[i], k), Tag32(), &sums[i][k]);
      }
    }
  }
}

// The second pass over one tile after another.
class TileSummer {
 public:
  TileSummer(const CostVolume& averages, const CrossArms& arms, int reach)
      : averages_(averages), arms_(arms), reach_(reach) {}

  Status Allocate() {
    RETURN_IF_ERROR(ring_.Allocate(kTileWidth * averages_.groups(), reach_));
    RETURN_IF_ERROR(before_.Allocate(kProcessHeap, kTileWidth + 2 * reach_ + 1));
    return sums_.Allocate(kProcessHeap, {averages_.groups(), kTileWidth});
  }

  void Sum(RowRange columns, const SumsSink& sink) {
    const int height = arms_.size().height;
    const Plane<const uint32_t> sums =
        PlaneCast<uint32_t>(sums_.View()).Crop({0, 0, averages_.entries(), columns.Count()});
    int next = 0;
    ring_.StartAt(next);
    for (int y = 0; y < height; ++y) {
      for (; next <= std::min(y + reach_, height - 1); ++next) AddRow(columns, next);
      SumVerticalArms(ring_.Around(y), ArmRow(arms_, columns.first, y), columns.Count(),
                      averages_.groups(), sums_.data);
      sink({columns.first, y}, sums);
    }
  }

 private:
  void AddRow(RowRange columns, int y) {
    const ArmRow arms(arms_, columns.first, y);
    const int first = columns.first - Longest(arms.left, columns.Count(), columns.first);
    const int last =
        columns.last + Longest(arms.right, columns.Count(), arms_.size().width - columns.last);
    for (int group = 0; group < averages_.groups(); ++group) {
      StereoAggregateH8_Rows(averages_.Group(group).Row(y) + first, last - first, before_.data());
      StereoAggregateV16_Cols(&before_[columns.first - first], arms, columns.Count(),
                              ring_.Around(y), group, averages_.groups());
    }
  }

  static int Longest(const uint8_t* arms, int count, int limit) {
    uint8_t longest = 0;
    for (int x = 0; x < count; ++x) longest = std::max(longest, arms[x]);
    return std::min<int>(longest, limit);
  }

  const CostVolume& averages_;
  const CrossArms& arms_;
  const int reach_;
  RowRing<Group32> ring_;
  Buffer<Group16> before_;
  PlaneBuffer<Group32> sums_;
};

}  // namespace

Status CostVolume::Allocate(MemContext mem, Size size, int entries) {
  height_ = size.height;
  entries_ = entries;
  return planes_.Allocate(mem, {size.width, size.height * groups()});
}

Status AverageVerticalFirst(ParallelEngine* pool, MemContext mem, const MatchingCosts& costs,
                            const CrossArms& arms, int reach, const CostVolume& averages) {
  PlaneBuffer<uint16_t> counts;
  RETURN_IF_ERROR(counts.Allocate(mem, arms.size()));
  RETURN_IF_ERROR(CountSupport(pool, arms, counts));
  return ForEachBand(pool, kMatchingBands, counts.height, [&](RowRange rows) {
    return AverageBand(costs, arms, reach, counts, averages, rows);
  });
}

Status SumHorizontalFirst(ParallelEngine* pool, const CostVolume& averages, const CrossArms& arms,
                          int reach, const SumsSink& sink) {
  return ForEachBand(pool, kMatchingBands, arms.size().width, [&](RowRange columns) {
    TileSummer summer(averages, arms, reach);
    RETURN_IF_ERROR(summer.Allocate());
    for (int x = columns.first; x < columns.last; x += kTileWidth) {
      summer.Sum({x, std::min(x + kTileWidth, columns.last)}, sink);
    }
    return Status::kOk;
  });
}

}  // namespace lumiset
