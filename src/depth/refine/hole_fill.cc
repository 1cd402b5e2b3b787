/*
 * Fills the zeros of a byte map in two ways. The first copies map and colours into mirrored
 * planes, then averages a disc of the copy around each hole, so that no result depends on a hole
 * filled before it. The copy must be finished before the filling starts, as a disc reaches rows of
 * other bands. The second works in place along each row and does rely on values it has just
 * written.
 */
#include "depth/refine/hole_fill.h"

#include <cmath>

#include "base/saturate.h"
#include "depth/byte_vectors.h"
#include "depth/repeat_filter.h"
#include "filters/mirror_pad.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kDarkestMidTone = 64;
constexpr int kBrightestMidTone = 224;
constexpr int kLeastSimilarValues = 3;

// Mirrored by the radius, with room beyond that for a vector that starts inside.
struct MirroredPlanes {
  Status Allocate(Size size, int radius) {
    for (PaddedPlane<uint8_t>* plane : {&map, &guide[0], &guide[1], &guide[2]}) {
      RETURN_IF_ERROR(plane->Allocate(kProcessHeap, size, {radius + kMaxByteLanes, radius}));
    }
    return Status::kOk;
  }

  // `y` runs from -radius to src.height + radius - 1. Each call writes one row of each plane, so
  // bands can share the planes.
  void FillRow(ConstPlane8 src, Plane<const Pixel3> colours, int radius, int y) const {
    const int mirrored = MirrorIndex(y, src.height);
    std::copy_n(src.Row(mirrored), src.width, map.Row(y));
    SplitChannels(colours.Row(mirrored), guide, y);
    for (Plane8 plane : std::initializer_list<Plane8>{map, guide[0], guide[1], guide[2]}) {
      MirrorPadRows(plane.CropRows({y, y + 1}), radius, radius + kMaxByteLanes);
    }
  }

  PaddedPlane<uint8_t> map;
  ChannelPlanes guide;
};

// Of the values that are not 0.
struct Tally {
  int sum;
  int count;
};

class VectorTally {
 public:
  HWY_INLINE void Add(ByteVector values) {
    // Each group of 8 bytes is summed into a 64-bit lane, and the minimum with 1 turns each value
    // that is not 0 into a count of 1. Holes and lanes masked to 0 thus add nothing to either.
    sum_ = hn::Add(sum_, hn::SumsOf8(values));
    count_ = hn::Add(count_, hn::SumsOf8(hn::Min(values, hn::Set(ByteTag(), 1))));
  }

  Tally Total() const {
    return {static_cast<int>(hn::GetLane(hn::SumOfLanes(SumTag(), sum_))),
            static_cast<int>(hn::GetLane(hn::SumOfLanes(SumTag(), count_)))};
  }

 private:
  using SumTag = hn::Repartition<uint64_t, ByteTag>;

  hn::Vec<SumTag> sum_ = hn::Zero(SumTag());
  hn::Vec<SumTag> count_ = hn::Zero(SumTag());
};

uint8_t ChooseValue(Tally similar, Tally other, int brightness) {
  if (brightness < kDarkestMidTone || brightness > kBrightestMidTone) {
    // The 1 in the divisor avoids a division by zero for an empty tally, and pulls small tallies
    // down: three values of 40 give 120 / 4 = 30.
    return std::max(similar.sum / (similar.count + 1), other.sum / (other.count + 1));
  }
  if (similar.count >= kLeastSimilarValues) return similar.sum / similar.count;
  // One or two similar values are ignored. Without any others the result is 0, and the hole stays.
  return other.count > 0 ? other.sum / other.count : 0;
}

uint8_t ValueForHole(const MirroredPlanes& planes, Point hole, int radius, int threshold) {
  const ByteTag d;
  const auto channel = [&](int index) { return planes.guide[index].At(hole.x, hole.y); };
  const ColourVector own = {hn::Set(d, channel(0)), hn::Set(d, channel(1)), hn::Set(d, channel(2))};
  const ByteVector limit = hn::Set(d, ClampToByte(threshold));

  VectorTally similar, other;
  for (int dy = -radius; dy <= radius; ++dy) {
    // With a radius of 5, the row 3 above the hole has a reach of 4 and so covers 9 pixels. The
    // mask below drops what the last vector reads beyond them.
    const int reach = static_cast<int>(std::sqrt(static_cast<float>(radius * radius - dy * dy)));
    const int y = hole.y + dy;
    const int end = hole.x + reach + 1;
    for (int x = hole.x - reach; x < end; x += kByteLanes) {
      const auto in_disc = hn::FirstN(d, std::min(end - x, kByteLanes));
      const ByteVector values = hn::IfThenElseZero(in_disc, hn::LoadU(d, &planes.map.At(x, y)));
      const auto alike = hn::Lt(own.DistanceTo(ColourVector::Load(planes.guide, x, y)), limit);
      similar.Add(hn::IfThenElseZero(alike, values));
      other.Add(hn::IfThenZeroElse(alike, values));
    }
  }
  return ChooseValue(similar.Total(), other.Total(),
                     std::max({channel(0), channel(1), channel(2)}));
}

// Calls `visit(x)` for each zero of a row, from left to right.
template <typename Visit>
void ForEachHole(const uint8_t* row, int width, const Visit& visit) {
  for (int x = 0; x < width; ++x) {
    const void* hole = std::memchr(row + x, 0, width - x);
    if (!hole) return;
    x = static_cast<int>(static_cast<const uint8_t*>(hole) - row);
    visit(x);
  }
}

void DisparityHoleFill_Rows(const MirroredPlanes& planes, Plane8 dst, int radius, int threshold,
                            RowRange rows) {
  for (int y : rows) {
    // Holes are sought in the copy, and only they are written; the other pixels of `dst` keep what
    // they held.
    ForEachHole(planes.map.Row(y), dst.width, [&](int x) {
      dst.At(x, y) = ValueForHole(planes, {x, y}, radius, threshold);
    });
  }
}

}  // namespace

Status DisparityHoleFill_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane<const Pixel3> guide,
                                  Plane8 dst, int radius, int threshold) {
  MirroredPlanes planes;
  RETURN_IF_ERROR(planes.Allocate(src.size(), radius));
  RETURN_IF_ERROR(ForEachBand(pool, kFilterBands, src.height + 2 * radius, [&](RowRange rows) {
    for (int row : rows) planes.FillRow(src, guide, radius, row - radius);
  }));
  return ForEachBand(pool, kFilterBands, src.height, [&](RowRange rows) {
    DisparityHoleFill_Rows(planes, dst, radius, threshold, rows);
  });
}

void FillHolesAlongRows(Plane8 map) {
  for (int y : map.Rows()) {
    uint8_t* row = map.Row(y);
    uint8_t* const end = row + map.width;
    uint8_t* first = std::find_if(row, end, [](uint8_t value) { return value != 0; });
    if (first == end) continue;
    std::fill(row, first, *first);
    // `x` is at least 1, as the start of the row was filled above. The left neighbour is final,
    // because holes come from left to right: 0 5 0 0 7 becomes 5 5 5 5 7.
    ForEachHole(row, map.width, [&](int x) { row[x] = row[x - 1]; });
  }
}

}  // namespace lumiset
