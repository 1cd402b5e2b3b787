/*
 * Marks doubtful disparities in a band of rows, working in place on the planes of the winners.
 * DisparityFill_Rows turns zero weights into invalid disparities, which the other two steps skip;
 * they look at the disparity and not at the weight, so it has to run before them.
 * StereoLRCheck_Rows only lowers weights, while StereoSpeckle_Rows clears both planes.
 */
#include "depth/matching/cleanup.h"

#include <cstdlib>
#include <limits>

#include "base/saturate.h"
#include "depth/channel_planes.h"

namespace lumiset {
namespace {

// Takes the patch around `pending[seed]` out of `pending`, a plane of disparities with a rim of
// invalid ones, lists its offsets in `patch` and returns their number.
int TakePatch(PaddedPlane<int16_t>& pending, int32_t seed, int16_t invalid, int max_difference,
              int32_t* patch, int16_t* values) {
  const int32_t pitch = pending.WithMargin().width;
  int count = 0;
  const auto take = [&](int32_t offset) {
    patch[count] = offset;
    values[count++] = std::exchange(pending.data[offset], invalid);
  };
  take(seed);
  // The list is also the queue of a breadth-first walk, and count grows while the loop runs.
  // Taking a pixel invalidates it in pending, so none is listed twice, and its value is kept in
  // values for comparison with its neighbours.
  for (int i = 0; i < count; ++i) {
    for (int32_t step : {1, -1, pitch, -pitch}) {
      const int16_t value = pending.data[patch[i] + step];
      // Neighbours are compared with each other and not with the seed: at a limit of 8, the run
      // 100, 108, 116 is one patch. The limit is in raw disparity units, unlike the one in
      // StereoLRCheck_Rows, which is in pixels.
      if (value != invalid && std::abs(value - values[i]) <= max_difference) take(patch[i] + step);
    }
  }
  return count;
}

}  // namespace

void DisparityFill_Rows(const Winners& winners, int16_t invalid, RowRange rows) {
  const int width = winners.disparity.width;
  for (int y : rows) {
    int16_t* disparity = winners.disparity.Row(y);
    const int32_t* weights = winners.weights.Row(y);
    for (int x = 0; x < width; ++x) disparity[x] = weights[x] != 0 ? disparity[x] : invalid;
  }
}

void StereoLRCheck_Rows(const Winners& winners, SearchRange range, int max_difference,
                        Plane<int32_t> scratch, RowRange rows) {
  const int width = winners.disparity.width;
  const int invalid = range.Invalid();
  const int64_t tolerance = int64_t{max_difference} * kDisparityUnit;
  // Keeps every match inside the row. With a Max() of 63 the first column is 64, so even a
  // disparity rounded up to 64 leads to column 0. With a min of -4 the last column is width - 5,
  // which leads to width - 1.
  const RowRange columns = {std::max(range.Max() + 1, 0), width + std::min(range.min, 0)};
  int32_t* claims = scratch.Row(0);
  int32_t* claim_costs = scratch.Row(1);

  for (int y : rows) {
    const int16_t* disparity = winners.disparity.Row(y);
    const int32_t* costs = winners.best_cost.Row(y);
    std::fill_n(claims, width, invalid);
    std::fill_n(claim_costs, width, std::numeric_limits<int32_t>::max());
    for (int x : columns) {
      if (disparity[x] == invalid) continue;
      const int match = x - RoundShift<int>(disparity[x], kDisparityFractionBits);
      // The cheapest pixel gets the column, and on equal costs the leftmost one keeps it.
      if (claim_costs[match] <= costs[x]) continue;
      claim_costs[match] = costs[x];
      claims[match] = disparity[x];
    }

    int32_t* weights = winners.weights.Row(y);
    for (int x : columns) {
      if (disparity[x] == invalid) continue;
      // A fractional disparity falls between two columns, and both must be contested: at x = 100,
      // a disparity of 10.25 looks at columns 90 and 89. An unclaimed column, or one the pixel
      // itself has claimed, is not contested.
      const auto contested = [&](int rounding) {
        const int claim = claims[x - ((disparity[x] + rounding) >> kDisparityFractionBits)];
        return claim > invalid && std::abs(claim - disparity[x]) > tolerance;
      };
      if (contested(0) && contested(kDisparityUnit - 1)) weights[x] >>= 1;
    }
  }
}

Status StereoSpeckle_Rows(const Winners& winners, int16_t invalid, int max_size, int max_difference,
                          RowRange rows) {
  const Plane<int16_t> disparity = winners.disparity.CropRows(rows);
  const WeightPlane weights = winners.weights.CropRows(rows);
  PaddedPlane<int16_t> pending;
  Buffer<int32_t> patch;
  Buffer<int16_t> values;
  RETURN_IF_ERROR(pending.Allocate(kProcessHeap, disparity.size(), {1, 1}));
  RETURN_IF_ERROR(patch.Allocate(kProcessHeap, disparity.size().Area()));
  RETURN_IF_ERROR(values.Allocate(kProcessHeap, disparity.size().Area()));
  FillPlane(pending.WithMargin(), invalid);
  CopyPlane<int16_t>(disparity, pending);

  const int pitch = pending.WithMargin().width;
  // The seeds also run over the side margins, which are invalid and skipped. Large patches leave
  // pending as well, so no patch is walked twice.
  for (int32_t seed = 0; seed < pitch * pending.height; ++seed) {
    if (pending.data[seed] == invalid) continue;
    const int size = TakePatch(pending, seed, invalid, max_difference, patch.data(), values.data());
    if (size > max_size) continue;
    for (int32_t offset : patch.Span().first(size)) {
      // The pitch includes the margin: for a width of 100 it is 102, and offset 205 is column 1 of
      // row 2.
      disparity.At(offset % pitch, offset / pitch) = invalid;
      weights.At(offset % pitch, offset / pitch) = 0;
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
