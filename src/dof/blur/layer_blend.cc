#include "dof/blur/layer_blend.h"

#include "base/saturate.h"
#include "dof/blur/disk_mean.h"
#include "dof/byte_pairs.h"
#include "filters/strips.h"

namespace lumiset {
namespace {

constexpr int kBlendBands = 16;
constexpr int kRun = 4;  // levels to a flatness byte
constexpr int kCoarseFractionBits = 14;

// A band is worked through in columns of this many pixels, whose places fit on the stack and whose
// rows of the integral images stay in the cache from one output row to the next.
constexpr int kTileWidth = 512;

// Where a blend reads a kernel's rectangles: the bank itself, or the offset tables laid out from
// it.
struct BankKernels {
  int size() const { return static_cast<int>(bank.size()); }
  DiskCorners operator[](int k) const { return CornersOf(*bank[k]); }

  const DiskKernelBank& bank;
};

struct TableKernels {
  int size() const { return tables.size(); }
  DiskCorners operator[](int k) const { return CornersOf(tables, k); }

  const KernelOffsetTables& tables;
};

// The lower of the two layers that a place lies between.
constexpr int32_t LowerLayer(int32_t place) { return place & -kOneLayer; }

// Says where in the stack of layers each pixel lies.
struct LayerChooser {
  LayerChooser(const BlendLevels& blend, int top_layer, int pixel_bits, int run_bits)
      : levels(blend.levels),
        flatness(blend.flatness),
        pixel_lut(LevelLut_Build(blend.base, blend.scale, top_layer, pixel_bits)),
        run_lut(LevelLut_Build(blend.base, blend.scale, top_layer, run_bits)) {}

  // Whether the two runs from x, a multiple of two runs, of row y are flat.
  bool FlatEight(int y, int x) const {
    const uint8_t* uneven = flatness.Row(y);
    return !(uneven[x / kRun] | uneven[x / kRun + 1]);
  }

  // For every kStep-th of the `columns` of row y, of which the first is a multiple of two runs.
  // Where two runs in a row are flat, each is placed as its first pixel.
  template <int kStep>
  void Choose(int y, RowRange columns, int32_t* __restrict out) const {
    const uint8_t* level = levels.Row(y);
    int x = columns.first;
    for (; x + 2 * kRun <= columns.last; x += 2 * kRun) {
      if (FlatEight(y, x)) {
        out = std::fill_n(out, kRun / kStep, run_lut[level[x]]);
        out = std::fill_n(out, kRun / kStep, run_lut[level[x + kRun]]);
      } else {
        for (int i = x; i < x + 2 * kRun; i += kStep) *out++ = pixel_lut[level[i]];
      }
    }
    for (; x < columns.last; x += kStep) *out++ = pixel_lut[level[x]];
  }

  ConstPlane8 levels;
  ConstPlane8 flatness;
  LevelLut pixel_lut;
  LevelLut run_lut;
};

// Calls `visit(kernel, ahead)` in rising order for the kernels whose layer some lane needs. `ahead`
// is how far each lane's place lies above the layer below that.
template <typename D, typename Kernels, typename Visit>
HWY_INLINE void ForEachNeededKernel(D d, hn::Vec<D> places, const Kernels& kernels,
                                    const Visit& visit) {
  const int lowest = hn::GetLane(hn::MinOfLanes(d, places)) / kOneLayer;
  const int highest = CeilDiv(hn::GetLane(hn::MaxOfLanes(d, places)), kOneLayer);
  for (int layer = std::max(lowest, 1); layer <= highest; ++layer) {
    const auto one_layer = hn::Set(d, kOneLayer);
    const auto offset = places - hn::Set(d, layer * kOneLayer);
    if (!hn::AllFalse(d, hn::Abs(offset) < one_layer))
      visit(kernels[layer - 1], offset + one_layer);
  }
}

// One luma row of a band, and what its pixels are blended from.
template <typename Kernels>
struct LumaRow {
  const LayerChooser& chooser;
  const Kernels& kernels;
  const Integrals<1>& integrals;
  ConstPlane8 mask;  // where two layers may be blended
  int y;
  const uint8_t* sharp;  // the row's first pixel
  ptrdiff_t start;       // its position in the integral images
  uint8_t* out;
};

// Eight pixels from x, each at its place, which lanes work on side by side. Masked, a pixel at
// which the row's blend mask is 0 takes the lower layer: of a flat run, if it is 0 at both ends.
template <bool kMasked, typename Kernels>
void BlendEight(const LumaRow<Kernels>& row, int x, const int32_t* places) {
  const hn::CappedTag<int32_t, 8> d;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const uint8_t* blends = kMasked ? row.mask.Row(row.y) + x : nullptr;
  const bool flat = blends && row.chooser.FlatEight(row.y, x);
  const auto run_blends = hn::Set(d, blends && (blends[0] | blends[kRun - 1]) ? 1 : 0);
  const auto next_run_blends = hn::Set(d, blends && (blends[kRun] | blends[2 * kRun - 1]) ? 1 : 0);
  for (int i = 0; i < 8; i += hn::Lanes(d)) {
    auto place = hn::LoadU(d, places + i);
    if (blends) {
      const auto blending = flat ? hn::IfThenElse(hn::Lt(hn::Iota(d, i), hn::Set(d, kRun)),
                                                  run_blends, next_run_blends)
                                 : hn::PromoteTo(d, hn::LoadU(d8, blends + i));
      place = hn::IfThenElse(hn::Eq(blending, hn::Zero(d)), hn::And(place, hn::Set(d, -kOneLayer)),
                             place);
    }
    auto value = hn::PromoteTo(d, hn::LoadU(d8, row.sharp + x + i));
    const ptrdiff_t position = row.start + x + i;
    ForEachNeededKernel(d, place, row.kernels, [&](DiskCorners kernel, auto ahead) {
      const auto fraction = hn::Clamp(ahead, hn::Zero(d), hn::Set(d, kOneLayer));
      value = DiskMeanBlend(d, kernel, row.integrals, position, value, fraction);
    });
    hn::StoreU(hn::DemoteTo(d8, value), d8, row.out + x + i);
  }
}

// Moves one pixel from the mean of kernel k towards that of kernel k + 1 by `fraction`.
template <typename Kernels>
int32_t DofLayer_BlendKernelPair(const Kernels& kernels, const Integrals<1>& integrals,
                                 ptrdiff_t position, int k, int32_t fraction) {
  const hn::CappedTag<int32_t, 1> d;
  const auto lower = DiskMean(d, kernels[k], integrals, position);
  return hn::GetLane(
      DiskMeanBlend(d, kernels[k + 1], integrals, position, lower, hn::Set(d, fraction)));
}

// One pixel at `place`: the sharp pixel, a disk mean, or a blend of two neighbouring layers.
template <typename Kernels>
void BlendPixel(const LumaRow<Kernels>& row, int x, int32_t place) {
  const hn::CappedTag<int32_t, 1> d;
  const Integrals<1>& integrals = row.integrals;
  const ptrdiff_t position = row.start + x;
  const int layer = place / kOneLayer;
  const int32_t fraction = place % kOneLayer;
  const uint8_t sharp = row.sharp[x];
  int32_t value = sharp;
  if (layer == 0) {
    if (fraction) {
      value = hn::GetLane(DiskMeanBlend(d, row.kernels[0], integrals, position,
                                        hn::Set(d, int32_t{sharp}), hn::Set(d, fraction)));
    }
  } else if (layer == row.kernels.size() || !fraction) {
    value = hn::GetLane(DiskMean(d, row.kernels[layer - 1], integrals, position));
  } else {
    value = DofLayer_BlendKernelPair(row.kernels, integrals, position, layer - 1, fraction);
  }
  row.out[x] = static_cast<uint8_t>(value);
}

// Where the row has a blend mask, pixel x blends only if that is not 0 there.
template <typename Kernels>
int32_t MaskedPlace(const LumaRow<Kernels>& row, int x, int32_t place) {
  return !row.mask.data || row.mask.At(x, row.y) ? place : LowerLayer(place);
}

// The table-driven forms, which read a kernel's rectangles from the offset tables.
using LutRow = LumaRow<TableKernels>;

// For both table-driven forms.
void DofLayer_BlendLevelsLut_Pixel(const LutRow& row, int x, int32_t place) {
  BlendPixel(row, x, MaskedPlace(row, x, place));
}

void DofLayer_BlendLevelsLut_Group8(const LutRow& row, int x, const int32_t* places) {
  BlendEight<false>(row, x, places);
}

void DofLayer_BlendLevelsLutMasked_Group8(const LutRow& row, int x, const int32_t* places) {
  BlendEight<true>(row, x, places);
}

// The forms that read the bank.
using BankRow = LumaRow<BankKernels>;

void DofLayer_BlendLevels_Pixel(const BankRow& row, int x, int32_t place) {
  BlendPixel(row, x, place);
}

void DofLayer_BlendLevelsMasked_Pixel(const BankRow& row, int x, int32_t place) {
  BlendPixel(row, x, MaskedPlace(row, x, place));
}

// Runs of eight first, and the rest pixel by pixel. Each band is worked through in columns, whose
// rows of the integral images stay in the cache from one output row to the next.
template <auto kGroup8, auto kPixel, typename Kernels>
Status BlendLuma(ParallelEngine* pool, const LayerChooser& chooser, const Kernels& kernels,
                 const LumaLayers& layers, ConstPlane8 mask, Plane8 out) {
  return ForEachBand(pool, kBlendBands, out.height, [&](RowRange rows) {
    int32_t places[kTileWidth];
    for (int first = 0; first < out.width; first += kTileWidth) {
      const int last = std::min(first + kTileWidth, out.width);
      for (int y : rows) {
        chooser.Choose<1>(y, {first, last}, places);
        const LumaRow<Kernels> row = {chooser,
                                      kernels,
                                      layers.integrals,
                                      mask,
                                      y,
                                      layers.sharp.Row(y),
                                      layers.integrals.PositionOf(0, y),
                                      out.Row(y)};
        int x = first;
        for (; x + 2 * kRun <= last; x += 2 * kRun) kGroup8(row, x, places + x - first);
        for (; x < last; ++x) kPixel(row, x, places[x - first]);
      }
    }
  });
}

template <typename Kernels>
void BlendChromaRow(const Kernels& kernels, const ChromaLayers& layers, Point start,
                    const int32_t* places, int count, ChromaPair* out) {
  const uint8_t* sharp = &layers.sharp.At(start.x, start.y).first;
  const ptrdiff_t position = layers.integrals.PositionOf(start.x, start.y);
  ForEachVector<int32_t>(count, [&](auto d, int x) {
    auto pairs = LoadBytePairs(d, sharp + 2 * x);
    ForEachNeededKernel(d, hn::LoadU(d, places + x), kernels, [&](DiskCorners kernel, auto ahead) {
      const auto mean = DiskMeanChroma(d, kernel, layers.integrals, position + x);
      pairs = hn::IfThenElse(ahead > hn::Zero(d), mean, pairs);
    });
    StoreBytePairs(pairs, d, &out[x].first);
  });
}

// A pair covers two levels each way.
template <typename Kernels>
Status BlendChroma(ParallelEngine* pool, const BlendLevels& levels, const Kernels& kernels,
                   const ChromaLayers& layers, ChromaPlane out) {
  constexpr int kStep = 2;
  const LayerChooser chooser(levels, kernels.size(), 0, 0);
  return ForEachBand(pool, kBlendBands, out.height, [&](RowRange rows) {
    int32_t places[kTileWidth];
    for (int x = 0; x < out.width; x += kTileWidth) {
      const int count = std::min(kTileWidth, out.width - x);
      for (int y : rows) {
        chooser.Choose<kStep>(y * kStep, {x * kStep, (x + count) * kStep}, places);
        BlendChromaRow(kernels, layers, {x, y}, places, count, &out.At(x, y));
      }
    }
  });
}

void FlatnessRow(const uint8_t* __restrict levels, uint8_t* __restrict flatness, int runs) {
  for (int run = 0; run < runs; ++run, levels += kRun) {
    const uint8_t a = levels[0], b = levels[1], c = levels[2], d = levels[3];
    const uint8_t mean = (a + b + c + d + 2) >> 2;
    const uint8_t above = std::max(std::max(a, b), std::max(c, d)) - mean;
    const uint8_t below = mean - std::min(std::min(a, b), std::min(c, d));
    flatness[run] = std::max(above, below) > 1 ? 255 : 0;
  }
}

}  // namespace

LevelLut LevelLut_Build(int base, float scale, int top_layer, int fraction_bits) {
  const float inverse = 1 / scale;
  LevelLut lut;
  for (int level = 0; level < 256; ++level) {
    const float layer = inverse * static_cast<float>(level - base);
    const int32_t place =
        std::clamp(Saturate<int32_t>(layer * kOneLayer), 0, top_layer * kOneLayer);
    lut[level] = RoundDown(place, kOneLayer >> fraction_bits);
  }
  return lut;
}

Status DofLayer_LevelFlatness_Parallel(ParallelEngine* pool, int bands, ConstPlane8 levels,
                                       Plane8 flatness) {
  return ForEachStrip(pool, bands, levels.size(), [&](RowRange rows) {
    for (int y : rows) FlatnessRow(levels.Row(y), flatness.Row(y), levels.width / kRun);
  });
}

Status DofLayer_BlendLevelsLut_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                        const LumaLayers& layers, const KernelOffsetTables& tables,
                                        Plane8 out) {
  const TableKernels kernels = {tables};
  const LayerChooser chooser(levels, kernels.size(), kCoarseFractionBits, kCoarseFractionBits);
  return BlendLuma<DofLayer_BlendLevelsLut_Group8, DofLayer_BlendLevelsLut_Pixel>(
      pool, chooser, kernels, layers, {}, out);
}

Status DofLayer_BlendLevelsLutMasked_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                              const LumaLayers& layers,
                                              const KernelOffsetTables& tables, ConstPlane8 mask,
                                              Plane8 out) {
  const TableKernels kernels = {tables};
  const LayerChooser chooser(levels, kernels.size(), kCoarseFractionBits, kCoarseFractionBits);
  return BlendLuma<DofLayer_BlendLevelsLutMasked_Group8, DofLayer_BlendLevelsLut_Pixel>(
      pool, chooser, kernels, layers, mask, out);
}

Status DofLayer_BlendLevels_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                     const LumaLayers& layers, Plane8 out) {
  const BankKernels kernels = {layers.bank};
  const LayerChooser chooser(levels, kernels.size(), kLayerFractionBits, kCoarseFractionBits);
  return BlendLuma<BlendEight<false, BankKernels>, DofLayer_BlendLevels_Pixel>(
      pool, chooser, kernels, layers, {}, out);
}

Status DofLayer_BlendLevelsMasked_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                           const LumaLayers& layers, ConstPlane8 mask, Plane8 out) {
  const BankKernels kernels = {layers.bank};
  const LayerChooser chooser(levels, kernels.size(), kLayerFractionBits, kLayerFractionBits);
  return BlendLuma<BlendEight<true, BankKernels>, DofLayer_BlendLevelsMasked_Pixel>(
      pool, chooser, kernels, layers, mask, out);
}

Status DofLayer_BlendChromaLut_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                        const ChromaLayers& layers,
                                        const KernelOffsetTables& tables, ChromaPlane out) {
  return BlendChroma(pool, levels, TableKernels{tables}, layers, out);
}

Status DofLayer_BlendChroma_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                     const ChromaLayers& layers, ChromaPlane out) {
  return BlendChroma(pool, levels, BankKernels{layers.bank}, layers, out);
}

}  // namespace lumiset
