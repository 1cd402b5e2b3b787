#include "depth/matching/selection.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "base/saturate.h"
#include "base/simd.h"
#include "depth/matching/costs.h"
#include "depth/matching/params.h"

namespace lumiset {
namespace {

// By how much of the best cost the rival must be worse.
constexpr double kConfidentLead = 0.08;
constexpr double kUnambiguousLead = 0.3;

// A key is a cost above its entry's number, so one minimum finds both and settles ties.
constexpr int kEntryBits = 9;
constexpr uint32_t kEntryMask = (1 << kEntryBits) - 1;
constexpr uint32_t kNoKey = ~0u;
static_assert(SearchRange::kMaxCount <= 1 << kEntryBits);

using KeyTag = hn::CappedTag<uint32_t, kGroupSize>;
constexpr int kKeyLanes = hn::MaxLanes(KeyTag());
static_assert(kKeyLanes >= 3, "the winner and its two neighbours must lie in different lanes");

struct Ranking {
  int entry;
  int32_t best;
  int32_t rival;
};

// `numbers` has each entry's number, and kNoKey for those that only fill up the last vector.
HWY_INLINE Ranking Rank(const uint32_t* costs, const uint32_t* numbers, int count) {
  const KeyTag d;
  auto least = hn::Set(d, kNoKey);
  auto second = least;
  for (int k = 0; k < count; k += kKeyLanes) {
    const auto keys =
        hn::Or(hn::ShiftLeft<kEntryBits>(hn::LoadU(d, costs + k)), hn::LoadU(d, numbers + k));
    second = hn::Min(second, hn::Max(least, keys));
    least = hn::Min(least, keys);
  }
  const auto winner = hn::MinOfLanes(d, least);

  // A lane whose least key is the winner's or a neighbour's offers its second one.
  const hn::RebindToSigned<KeyTag> ints;
  const auto entry_of = [&](auto keys) {
    return hn::BitCast(ints, hn::And(keys, hn::Set(d, kEntryMask)));
  };
  const auto adjacent =
      hn::Lt(hn::Abs(hn::Sub(entry_of(least), entry_of(winner))), hn::Set(ints, 2));
  const uint32_t rival =
      hn::GetLane(hn::MinOfLanes(d, hn::IfThenElse(hn::RebindMask(d, adjacent), second, least)));
  const uint32_t best = hn::GetLane(winner);
  return {static_cast<int>(best & kEntryMask), static_cast<int32_t>(best >> kEntryBits),
          rival == kNoKey ? std::numeric_limits<int32_t>::max()
                          : static_cast<int32_t>(rival >> kEntryBits)};
}

float LeadOf(const Ranking& ranking) {
  if (ranking.best == 0) return ranking.rival == 0 ? 0 : std::numeric_limits<float>::infinity();
  return static_cast<float>(ranking.rival - ranking.best) / static_cast<float>(ranking.best);
}

// The winner's shift towards a neighbour is found in finer steps than the map keeps.
constexpr int kShiftBits = 8;  // 1/256 pixel
constexpr int kDroppedShiftBits = kShiftBits - kDisparityFractionBits;

// Moves the winner towards the cheaper of its neighbours, by half a pixel at most, and rounds up.
int16_t RefinedDisparity(const uint32_t* costs, const Ranking& ranking, SearchRange range) {
  int shift = 0;  // with kShiftBits of fraction
  if (ranking.entry > 0 && ranking.entry < range.count - 1) {
    const int smaller = static_cast<int>(costs[ranking.entry + 1]);
    const int larger = static_cast<int>(costs[ranking.entry - 1]);
    const int slope = smaller - larger;
    // Not 0: the entry before the winner is strictly dearer.
    shift = slope * (1 << kShiftBits) / (smaller + larger - 2 * ranking.best + std::abs(slope));
  }
  const int fine = (range.Max() - ranking.entry) * (1 << kShiftBits) + shift;
  return static_cast<int16_t>((fine + (1 << kDroppedShiftBits) - 1) >> kDroppedShiftBits);
}

}  // namespace

Status Winners::Allocate(MemContext mem, Size size) {
  RETURN_IF_ERROR(disparity.Allocate(mem, size));
  RETURN_IF_ERROR(weights.Allocate(mem, size));
  RETURN_IF_ERROR(best_cost.Allocate(mem, size));
  return ambiguous.Allocate(mem, size);
}

void StereoSelect_Rows(Plane<const uint32_t> sums, SearchRange range, Point first,
                       const Winners& winners) {
  std::array<uint32_t, SearchRange::kMaxCount> numbers;
  const int padded_count = RoundUp(range.count, kGroupSize);
  for (int k = 0; k < padded_count; ++k) numbers[k] = k < range.count ? k : kNoKey;

  int16_t* disparity = &winners.disparity.At(first.x, first.y);
  int32_t* weights = &winners.weights.At(first.x, first.y);
  int32_t* best_cost = &winners.best_cost.At(first.x, first.y);
  uint8_t* ambiguous = &winners.ambiguous.At(first.x, first.y);
  for (int pixel : sums.Rows()) {
    const Ranking ranking = Rank(sums.Row(pixel), numbers.data(), range.count);
    const float lead = LeadOf(ranking);
    disparity[pixel] = RefinedDisparity(sums.Row(pixel), ranking, range);
    weights[pixel] = lead > kConfidentLead ? kConfidentWeight : 0;
    best_cost[pixel] = ranking.best;
    ambiguous[pixel] = lead < kUnambiguousLead ? 255 : 0;
  }
}

}  // namespace lumiset
