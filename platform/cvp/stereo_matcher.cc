/*
 * Finds for each pixel of the left image how far its match is shifted in the right one, and
 * whether that match can be relied on. Match turns both images into census codes, then runs the
 * paths down the image, keeping the sums of all rows, and then up again. The upward pass finishes
 * a row at once: it averages the two sums, picks the winners and validates them before the next
 * row overwrites the shared row buffers. Each pass must begin with StartPaths and visit
 * neighbouring rows in turn, since Aggregate continues from what it last wrote.
 */
#include "stereo_matcher.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cvp {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::CappedTag<uint8_t, 32> kBytes;
constexpr int kLanes = hn::MaxLanes(kBytes);
// Vectors hold at most 32 bytes and divide a block evenly, so loops in steps of kLanes end exactly
// at the padded width.
constexpr int kBlock = 32;  // rows are whole blocks, so that no result depends on kLanes
// Shifts reach 255, to the left in the right image's codes and to the right in the totals, so both
// need this much room beside their rows.
constexpr int kDisparityMargin = 256 + kBlock;

// The census compares a pixel with 24 others: every second one of a 9 x 9 window.
constexpr int kCensusStep = 2;
constexpr int kCensusReach = 2 * kCensusStep;
constexpr int kCodeBytes = 3;
constexpr int kWorstCost = 8 * kCodeBytes;

// How far each path moves sideways from one row to the next.
constexpr int kPathSlopes[] = {-2, 0, 2};

// For a change of disparity along a path: by one, by more, and by more where the image has an edge.
constexpr uint8_t kSlantPenalty = 9;
constexpr uint8_t kJumpPenalty = 60;
constexpr uint8_t kEdgeJumpPenalty = 26;
constexpr uint8_t kEdgeContrast = 10;
// A path costs at most 60 to enter and 24 to match, and three such paths make 252. That leaves 255
// free to mean "no candidate" in the totals.
static_assert(std::size(kPathSlopes) * (kWorstCost + kJumpPenalty) < 255, "sums are bytes");

// By how much a winner must beat every disparity that is not next to it.
constexpr int kLeastLead = 4;

// Rows of `winners_`. The two winners are indices that count from `first_`, not whole disparities.
enum WinnerRow { kLeftWinner, kBestCost, kRivalCost, kRightWinner, kWinnerRows };

template <typename V>
V Distance(V a, V b) {
  // One of the two differences saturates to zero, so Or yields the other: for 10 and 14 it is 0 |
  // 4 = 4.
  return hn::Or(hn::SaturatedSub(a, b), hn::SaturatedSub(b, a));
}

struct Winner {
  hn::Vec<decltype(kBytes)> index;
  hn::Vec<decltype(kBytes)> cost;
};

// The first of the least among `count` vectors that lie `step` bytes apart.
HWY_INLINE Winner FindWinner(const uint8_t* costs, ptrdiff_t step, int count) {
  Winner winner = {hn::Zero(kBytes), hn::LoadU(kBytes, costs)};
  for (int d = 1; d < count; ++d) {
    const auto cost = hn::LoadU(kBytes, costs + d * step);
    // The comparison is strict, so at a tie the lower index stays.
    winner.index = hn::IfThenElse(hn::Lt(cost, winner.cost), hn::Set(kBytes, d), winner.index);
    winner.cost = hn::Min(winner.cost, cost);
  }
  return winner;
}

// Takes a vector of paths one row further. Rows of `from` and `to` lie `step` bytes apart, those of
// `costs` and `sums` `cost_step`.
template <bool kAddToSums>
HWY_INLINE void ExtendPaths(const uint8_t* from, uint8_t* to, ptrdiff_t step, const uint8_t* costs,
                            uint8_t* sums, ptrdiff_t cost_step, int count,
                            hn::Vec<decltype(kBytes)> jump_penalty) {
  // The row after the last disparity holds the least cost of the path's previous pixel, stored by
  // the last line of this function.
  const auto floor = hn::LoadU(kBytes, from + count * step);
  const auto jump = hn::Add(floor, jump_penalty);
  const auto slant_penalty = hn::Set(kBytes, kSlantPenalty);
  auto same = hn::LoadU(kBytes, from);
  auto lower = same;
  auto least = hn::Set(kBytes, 255);
  for (int d = 0; d < count; ++d) {
    // The ends have no neighbour on one side and use themselves, which never beats `same` once the
    // penalty is added. The clamp also keeps the row of the least cost from being read as a
    // disparity.
    const auto higher = hn::LoadU(kBytes, from + std::min(d + 1, count - 1) * step);
    const auto slant = hn::Add(hn::Min(lower, higher), slant_penalty);
    // Taking the floor off keeps the cost from growing with the length of the path: the way in is
    // between 0 and the jump penalty. With floor 10, same 30, lower 15, higher 40 and a penalty of
    // 60, it is min(30, 70, 24) - 10 = 14.
    const auto way_in = hn::Sub(hn::Min(hn::Min(same, jump), slant), floor);
    auto cost = hn::Add(way_in, hn::LoadU(kBytes, costs + d * cost_step));
    hn::StoreU(cost, kBytes, to + d * step);
    least = hn::Min(least, cost);
    // The first path overwrites the sums of the row before, so nobody has to clear them.
    if constexpr (kAddToSums) cost = hn::Add(cost, hn::LoadU(kBytes, sums + d * cost_step));
    hn::StoreU(cost, kBytes, sums + d * cost_step);
    lower = same;
    same = higher;
  }
  hn::StoreU(least, kBytes, to + count * step);
}

}  // namespace

StereoMatcher::StereoMatcher(int width, int height, int first, int count)
    : width_(width),
      height_(height),
      first_(first),
      count_(count),
      padded_width_((width + kBlock - 1) / kBlock * kBlock),
      left_gray_(padded_width_, height, kBlock),
      right_gray_(padded_width_, height, kBlock),
      left_codes_(padded_width_, height * kCodeBytes, 0),
      right_codes_(padded_width_, height * kCodeBytes, kDisparityMargin),
      costs_(padded_width_, count, 0),
      paths_(kPaths, PaddedRows(padded_width_, count + 1, kBlock)),
      previous_paths_(paths_),
      upward_sums_(padded_width_, count, 0),
      totals_(padded_width_, count, kDisparityMargin),
      winners_(padded_width_, kWinnerRows, 0),
      downward_sums_(padded_width_, count * height, 0) {
  // Match writes only the first `width_` columns, so the padding and margins stay at 255. A real
  // total is at most 252 and beats them.
  totals_.Fill(255);
}

void StereoMatcher::Match(GrayImage left, GrayImage right, CostLimits limits, uint8_t* disparity,
                          uint8_t* valid) {
  Transform(left, left_gray_, left_codes_);
  Transform(right, right_gray_, right_codes_);

  StartPaths();
  // At the first row the previous row is the row itself. Its contrast has no effect there, because
  // paths that start at zero enter for nothing.
  for (int y = 0; y < height_; ++y) Aggregate(y, std::max(y - 1, 0), downward_sums_[y * count_]);

  // The paths still hold the bottom row of the downward pass and must not leak into the upward
  // one.
  StartPaths();
  const int width = width_;
  for (int y = height_ - 1; y >= 0; --y) {
    Aggregate(y, std::min(y + 1, height_ - 1), upward_sums_[0]);
    for (int d = 0; d < count_; ++d) {
      const uint8_t* __restrict down = downward_sums_[y * count_ + d];
      const uint8_t* __restrict up = upward_sums_[d];
      uint8_t* __restrict total = totals_[d];
      // The sum is formed as an int, and the rounded average fits a byte again: 100 and 103 give
      // 102.
      for (int x = 0; x < width; ++x) total[x] = (down[x] + up[x] + 1) >> 1;
    }
    PickWinners();
    Validate(limits, disparity + y * width, valid + y * width);
  }
}

void StereoMatcher::Transform(GrayImage image, PaddedRows& gray, PaddedRows& codes) const {
  for (int y = 0; y < height_; ++y) {
    const uint8_t* in = image.pixels + y * image.stride;
    // Edge pixels are repeated sideways, for the census window and for the sloping paths, which
    // both read past the row's ends. This needs a width of at least 1.
    std::memset(gray[y] - kCensusReach, in[0], kCensusReach);
    std::memcpy(gray[y], in, width_);
    std::memset(gray[y] + width_, in[width_ - 1], padded_width_ - width_ + kCensusReach);
  }
  // A separate loop, because the census of a row also reads up to four rows below it, which must
  // be filled by then.
  for (int y = 0; y < height_; ++y) {
    // One pointer for each bit of the code. Rows above or below the image are replaced by the
    // nearest one inside.
    std::array<const uint8_t*, kWorstCost> neighbours;
    auto next = neighbours.begin();
    for (int dy = -kCensusReach; dy <= kCensusReach; dy += kCensusStep) {
      for (int dx = -kCensusReach; dx <= kCensusReach; dx += kCensusStep) {
        if (dx != 0 || dy != 0) *next++ = gray[std::clamp(y + dy, 0, height_ - 1)] + dx;
      }
    }
    for (int x = 0; x < padded_width_; x += kLanes) {
      const auto centre = hn::LoadU(kBytes, gray[y] + x);
      for (int part = 0; part < kCodeBytes; ++part) {
        auto code = hn::Zero(kBytes);
        for (int bit = 0; bit < 8; ++bit) {
          const auto darker = hn::Lt(hn::LoadU(kBytes, neighbours[8 * part + bit] + x), centre);
          // Shifts in one bit: a true mask is 255, or -1, so subtracting it adds 1. A code of 3
          // becomes 7 for a darker neighbour and 6 otherwise.
          code = hn::Sub(hn::Add(code, code), hn::VecFromMask(kBytes, darker));
        }
        hn::StoreU(code, kBytes, codes[y * kCodeBytes + part] + x);
      }
    }
  }
}

// The cost is the number of differing census bits, 0 to 24. Disparities must be taken in rising
// order, since pixels whose partner would lie left of the right image copy the cost of the
// disparity before: with `first_` 0, pixel 2 uses its cost at 2 for 3 and above.
void StereoMatcher::ComputeCosts(int y) {
  const uint8_t* left = left_codes_[y * kCodeBytes];
  const ptrdiff_t left_step = left_codes_.stride();
  const ptrdiff_t right_step = right_codes_.stride();
  const int width = padded_width_;
  for (int d = 0; d < count_; ++d) {
    // Index x now means the right pixel x - first_ - d, which may lie in the margin.
    const uint8_t* right = right_codes_[y * kCodeBytes] - first_ - d;
    uint8_t* costs = costs_[d];
    for (int x = 0; x < width; x += kLanes) {
      auto cost = hn::Zero(kBytes);
      for (int part = 0; part < kCodeBytes; ++part) {
        const auto differing = hn::Xor(hn::LoadU(kBytes, left + part * left_step + x),
                                       hn::LoadU(kBytes, right + part * right_step + x));
        cost = hn::Add(cost, hn::PopulationCount(differing));
      }
      hn::StoreU(cost, kBytes, costs + x);
    }
    // What lies beyond the right image's edge matches neither better nor worse than that edge.
    if (d > 0) std::memcpy(costs, costs_[d - 1], std::min(first_ + d, width));
  }
}

// Clears `paths_`, which the next Aggregate swaps into the place of the previous row. With zero
// costs behind it, a path begins with the plain matching cost.
void StereoMatcher::StartPaths() {
  for (PaddedRows& path : paths_) path.Fill(0);
}

void StereoMatcher::Aggregate(int y, int previous_y, uint8_t* sums) {
  ComputeCosts(y);
  // Swapping makes the row written last the one to read from, without copying.
  paths_.swap(previous_paths_);
  for (int k = 0; k < kPaths; ++k) {
    for (int x = 0; x < padded_width_; x += kLanes) {
      const int from_x = x + kPathSlopes[k];
      const auto contrast = Distance(hn::LoadU(kBytes, left_gray_[y] + x),
                                     hn::LoadU(kBytes, left_gray_[previous_y] + from_x));
      // A contrast of 10 still costs 60 to jump across, one of 11 only 26, so depth may break more
      // easily at an edge.
      const auto jump_penalty =
          hn::IfThenElse(hn::Gt(contrast, hn::Set(kBytes, kEdgeContrast)),
                         hn::Set(kBytes, kEdgeJumpPenalty), hn::Set(kBytes, kJumpPenalty));
      const auto extend = k == 0 ? ExtendPaths<false> : ExtendPaths<true>;
      extend(previous_paths_[k][0] + from_x, paths_[k][0] + x, paths_[k].stride(), costs_[0] + x,
             sums + x, costs_.stride(), count_, jump_penalty);
    }
  }
}

void StereoMatcher::PickWinners() {
  const ptrdiff_t step = totals_.stride();
  for (int x = 0; x < padded_width_; x += kLanes) {
    const uint8_t* totals = totals_[0] + x;
    const Winner left = FindWinner(totals, step, count_);
    auto rival = hn::Set(kBytes, 255);
    for (int d = 0; d < count_; ++d) {
      // Neighbours of the winner are masked to 255, as a true match often scores well there too.
      // With winner 7, disparities 6, 7 and 8 cannot be the rival.
      const auto near = hn::Lt(Distance(left.index, hn::Set(kBytes, d)), hn::Set(kBytes, 2));
      rival = hn::Min(rival,
                      hn::Or(hn::LoadU(kBytes, totals + d * step), hn::VecFromMask(kBytes, near)));
    }
    hn::StoreU(left.index, kBytes, winners_[kLeftWinner] + x);
    hn::StoreU(left.cost, kBytes, winners_[kBestCost] + x);
    hn::StoreU(rival, kBytes, winners_[kRivalCost] + x);
    // A pixel of the right image meets its candidates on a diagonal of the left one's costs.
    const Winner right = FindWinner(totals + first_, step + 1, count_);
    // With `first_` 0, right pixel 5 compares left pixel 5 at index 0, 6 at index 1 and so on;
    // those past the width read 255.
    hn::StoreU(right.index, kBytes, winners_[kRightWinner] + x);
  }
}

void StereoMatcher::Validate(CostLimits limits, uint8_t* disparity, uint8_t* valid) {
  // Totals are on the scale of one three-path sum, so 100 percent is 3 * 24 = 72 and 10 percent is
  // 7, rounded down.
  const auto cost_of = [](uint64_t percent) { return percent * kPaths * kWorstCost / 100; };
  const uint64_t trusted = cost_of(limits.trusted);
  const uint64_t accepted = cost_of(limits.accepted);
  const uint8_t* left = winners_[kLeftWinner];
  const uint8_t* right = winners_[kRightWinner];
  const uint8_t* best = winners_[kBestCost];
  const uint8_t* rival = winners_[kRivalCost];
  const int width = width_;
  const int first = first_;
  for (int x = 0; x < width; ++x) {
    const int shift = first + left[x];
    // The clamp only keeps the index in range; a pixel with x below its shift is rejected further
    // down.
    const int disagreement = std::abs(right[std::max(x - shift, 0)] - left[x]);
    // A cheap match may differ by one from the right image's choice, a dearer one must agree
    // exactly.
    const int tolerance = best[x] <= trusted ? 1 : 0;
    const bool distinct = rival[x] - best[x] >= kLeastLead;
    valid[x] = (x >= shift) & (best[x] <= accepted) & (disagreement <= tolerance) & distinct;
    // Written for invalid pixels too, so readers must consult `valid`.
    disparity[x] = shift;
  }
}

}  // namespace cvp
