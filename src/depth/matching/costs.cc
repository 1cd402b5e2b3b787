/*
 * Computes matching costs in two stages. Prepare turns both views into census codes, capped
 * derivatives or both, as the mode asks, and must succeed before Row is called. Row then compares
 * one main row with the auxiliary row for a single group of disparities and writes into the
 * caller's buffer. It changes no member, so several bands can ask for rows at once. Features are
 * thinned to every step-th row but keep all columns, because disparities count full-size pixels.
 */
#include "depth/matching/costs.h"

#include "depth/byte_vectors.h"
#include "depth/matching/sobel.h"
#include "filters/mirror_pad.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kCensusRadius = 2;
constexpr int kCensusSide = 2 * kCensusRadius + 1;

// The offset of the window's n-th pixel in raster order, the centre left out.
constexpr ptrdiff_t NeighbourOffset(int n, ptrdiff_t stride) {
  // The centre is pixel 12 of 25, so later neighbours move up by one: n = 12 becomes 13, the pixel
  // just right of the centre.
  if (n >= kCensusSide * kCensusSide / 2) ++n;
  return (n / kCensusSide - kCensusRadius) * stride + n % kCensusSide - kCensusRadius;
}

// Byte `part` of the codes: a bit for each of eight neighbours that is darker than the centre.
void StereoCensus_Rows(ConstPlane8 padded, int step, int part, Plane8 codes, RowRange rows) {
  ptrdiff_t offsets[8];
  for (int bit = 0; bit < 8; ++bit) offsets[bit] = NeighbourOffset(8 * part + bit, padded.stride);
  for (int y : rows) {
    const uint8_t* in = padded.Row(y * step);
    uint8_t* out = codes.Row(y);
    ForEachVector<uint8_t>(codes.width, [&](auto d, int x) {
      const auto centre = hn::LoadU(d, in + x);
      auto code = hn::Zero(d);
      for (ptrdiff_t offset : offsets) {
        const auto darker = hn::Lt(hn::LoadU(d, in + x + offset), centre);
        // A true mask is all ones, which is -1 in a byte, so subtracting it adds 1. Each round
        // doubles the code first, which puts the first neighbour in the highest bit.
        code = hn::Sub(hn::Add(code, code), hn::VecFromMask(d, darker));
      }
      hn::StoreU(code, d, out + x);
    });
  }
}

// Both stages mirror each row of their output into a `margin` on either side.
Status StereoCensus_Stage(ParallelEngine* pool, MemContext mem, ConstPlane8 view, int step,
                          int margin, std::array<PaddedPlane<uint8_t>, 3>& codes) {
  const Size size = {view.width, view.height / step};
  for (auto& part : codes) RETURN_IF_ERROR(part.Allocate(mem, size, {margin, 0}));
  PaddedPlane<uint8_t> padded;
  RETURN_IF_ERROR(padded.Allocate(mem, view.size(), {kCensusRadius, kCensusRadius}));
  CopyWithMirrorPad(view, padded.WithMargin(), {kCensusRadius, kCensusRadius});
  return ForEachBand(pool, kMatchingBands, size.height, [&](RowRange rows) {
    for (int part = 0; part < 3; ++part) {
      StereoCensus_Rows(padded, step, part, codes[part], rows);
      // The margin repeats finished codes in mirrored order. These differ from codes of a mirrored
      // view, whose windows would be flipped. Rows need only themselves for this, so each band can
      // pad its own.
      MirrorPadRows(codes[part].CropRows(rows), margin, margin);
    }
  });
}

Status StereoSobel_Stage(ParallelEngine* pool, MemContext mem, ConstPlane8 view, int step,
                         int margin, PaddedPlane<uint8_t>& derivative) {
  RETURN_IF_ERROR(derivative.Allocate(mem, {view.width, view.height / step}, {margin, 0}));
  return ForEachBand(pool, kMatchingBands, derivative.height, [&](RowRange rows) {
    StereoSobel_Rows(view, step, derivative, rows);
    MirrorPadRows(derivative.CropRows(rows), margin, margin);
  });
}

// The volume's rows `rows`, one group of entries for each of their pixels. Entries run from the
// largest disparity down, so a group is a run of the auxiliary row from `first_match` on.
template <bool kCensus, bool kDerivative>
void CostRows(const CostFeatures& main, const CostFeatures& aux, int step, int first_match,
              RowRange rows, Plane<CostGroup<uint8_t>> costs) {
  // The vector has exactly one lane for each entry of a group, whatever the machine's vector
  // width.
  const hn::FixedTag<uint8_t, kGroupSize> d;
  for (int y : rows) {
    struct RowPair {
      const uint8_t* main;
      const uint8_t* aux;
    };
    RowPair census[3] = {}, derivative = {};
    if constexpr (kCensus) {
      for (int part = 0; part < 3; ++part) {
        // Entry k of the group is compared with column x + first_match + k. With a largest
        // disparity of 63, group 1 has a first_match of -47, so x = 100 meets columns 53 to 68,
        // which are disparities 47 down to 32.
        census[part] = {main.census[part].Row(y), aux.census[part].Row(y) + first_match};
      }
    }
    if constexpr (kDerivative) {
      derivative = {main.derivative.Row(y), aux.derivative.Row(y) + first_match};
    }
    CostGroup<uint8_t>* out = costs.Row(y - rows.first);
    // Columns are stepped here, but y is used as it is, since the feature rows were already
    // thinned when they were made.
    for (ptrdiff_t x = 0; x < ptrdiff_t{costs.width} * step; x += step) {
      auto cost = hn::Zero(d);
      if constexpr (kCensus) {
        for (const RowPair& part : census) {
          const auto differing = hn::Xor(hn::Set(d, part.main[x]), hn::LoadU(d, part.aux + x));
          cost = hn::Add(cost, hn::PopulationCount(differing));
        }
      }
      if constexpr (kDerivative) {
        // The largest sum is 4 * 24 + 62 = 158, which fits a byte.
        cost = hn::Add(hn::ShiftLeft<2>(cost), ByteDistance(hn::Set(d, derivative.main[x]),
                                                            hn::LoadU(d, derivative.aux + x)));
      }
      hn::StoreU(cost, d, (out++)->data());
    }
  }
}

// The Hamming distance of the census codes.
void StereoCostHamming_Rows(const CostFeatures& main, const CostFeatures& aux, int step,
                            int first_match, RowRange rows, Plane<CostGroup<uint8_t>> costs) {
  CostRows<true, false>(main, aux, step, first_match, rows, costs);
}

// The absolute difference of the capped derivatives.
void StereoCostAD_Rows(const CostFeatures& main, const CostFeatures& aux, int step, int first_match,
                       RowRange rows, Plane<CostGroup<uint8_t>> costs) {
  CostRows<false, true>(main, aux, step, first_match, rows, costs);
}

// That difference plus four times the Hamming distance. Both parts are small enough that the sum
// never wraps.
void StereoCostADCensus_Rows(const CostFeatures& main, const CostFeatures& aux, int step,
                             int first_match, RowRange rows, Plane<CostGroup<uint8_t>> costs) {
  CostRows<true, true>(main, aux, step, first_match, rows, costs);
}

}  // namespace

Status MatchingCosts::Prepare(ParallelEngine* pool, MemContext mem, ConstPlane8 main,
                              ConstPlane8 aux, int step, CostMode mode, SearchRange range) {
  size_ = {main.width / step, main.height / step};
  step_ = step;
  mode_ = mode;
  range_ = range;
  // Describe reads step_ and mode_, so they are set before this. The main view needs no margin
  // because it is only read at the pixel's own column.
  RETURN_IF_ERROR(Describe(pool, mem, main, 0, main_));
  // On the left, column 0 reaches back by range.Max(). On the right, the smallest disparity
  // reaches -range.min columns on, and a last group that is only partly filled loads up to 15
  // more. With a range of 0 to 63 the margin is 63; the 0 covers ranges where neither side needs
  // one.
  return Describe(pool, mem, aux, std::max({range.Max(), kGroupSize - range.min, 0}), aux_);
}

Status MatchingCosts::Describe(ParallelEngine* pool, MemContext mem, ConstPlane8 view, int margin,
                               CostFeatures& features) const {
  // Planes that the mode does not use stay unallocated, so Row has to choose its function by the
  // same mode.
  if (mode_ != CostMode::kAbsoluteDifference) {
    RETURN_IF_ERROR(StereoCensus_Stage(pool, mem, view, step_, margin, features.census));
  }
  if (mode_ == CostMode::kCensus) return Status::kOk;
  return StereoSobel_Stage(pool, mem, view, step_, margin, features.derivative);
}

void MatchingCosts::Row(int y, int group, CostGroup<uint8_t>* costs) const {
  constexpr std::array kByMode = {StereoCostHamming_Rows, StereoCostAD_Rows,
                                  StereoCostADCensus_Rows};
  const auto out = Plane<CostGroup<uint8_t>>::Packed(costs, {size_.width, 1});
  // The table follows the order of CostMode from kCensus on, so a mode added or moved there needs
  // the same change here. The output is a plane of one row, and CostRows writes row y to its row
  // 0.
  kByMode[static_cast<int>(mode_) - static_cast<int>(CostMode::kCensus)](
      main_, aux_, step_, group * kGroupSize - range_.Max(), {y, y + 1}, out);
}

}  // namespace lumiset
