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

// Says where in the stack of layers each pixel of a row lies.
struct LayerChooser {
  LayerChooser(const BlendLevels& blend, const DiskKernelBank& bank, int pixel_bits, int run_bits,
               ConstPlane8 blend_mask = {})
      : levels(blend.levels),
        flatness(blend.flatness),
        mask(blend_mask),
        pixel_lut(
            LevelLut_Build(blend.base, blend.scale, static_cast<int>(bank.size()), pixel_bits)),
        run_lut(LevelLut_Build(blend.base, blend.scale, static_cast<int>(bank.size()), run_bits)) {}

  // For every kStep-th of the `columns` of row y, of which the first is a multiple of two runs.
  template <int kStep>
  void Choose(int y, RowRange columns, int32_t* __restrict out) const {
    const uint8_t* level = levels.Row(y);
    const uint8_t* uneven = flatness.Row(y);
    const uint8_t* blends = mask.data ? mask.Row(y) : nullptr;
    const auto place = [&](const LevelLut& lut, int first, int last) {
      const bool between = !blends || (blends[first] | blends[last]);
      return lut[level[first]] & (between ? ~0 : -kOneLayer);
    };
    for (int x = columns.first; x < columns.last; x += 2 * kRun) {
      const int end = std::min(x + 2 * kRun, columns.last);
      if (end - x == 2 * kRun && !(uneven[x / kRun] | uneven[x / kRun + 1])) {
        out = std::fill_n(out, kRun / kStep, place(run_lut, x, x + kRun - 1));
        out = std::fill_n(out, kRun / kStep, place(run_lut, x + kRun, end - 1));
      } else {
        for (int i = x; i < end; i += kStep) *out++ = place(pixel_lut, i, i);
      }
    }
  }

  ConstPlane8 levels;
  ConstPlane8 flatness;
  ConstPlane8 mask;  // empty to interpolate everywhere
  LevelLut pixel_lut;
  LevelLut run_lut;
};

// Calls `visit(kernel, ahead)` in rising order for the kernels whose layer some lane needs. `ahead`
// is how far each lane's place lies above the layer below that.
template <typename D, typename Visit>
HWY_INLINE void ForEachNeededKernel(D d, hn::Vec<D> places, const DiskKernelBank& bank,
                                    const Visit& visit) {
  const int lowest = hn::GetLane(hn::MinOfLanes(d, places)) / kOneLayer;
  const int highest = CeilDiv(hn::GetLane(hn::MaxOfLanes(d, places)), kOneLayer);
  for (int layer = std::max(lowest, 1); layer <= highest; ++layer) {
    const auto one_layer = hn::Set(d, kOneLayer);
    const auto offset = places - hn::Set(d, layer * kOneLayer);
    if (!hn::AllFalse(d, hn::Abs(offset) < one_layer)) visit(bank[layer - 1], offset + one_layer);
  }
}

void BlendLumaRow(const LumaLayers& layers, Point start, const int32_t* places, int count,
                  uint8_t* out) {
  const uint8_t* sharp = &layers.sharp.At(start.x, start.y);
  const ptrdiff_t position = layers.integrals.PositionOf(start.x, start.y);
  ForEachVector<int32_t>(count, [&](auto d, int x) {
    const hn::Rebind<uint8_t, decltype(d)> d8;
    auto value = hn::PromoteTo(d, hn::LoadU(d8, sharp + x));
    ForEachNeededKernel(
        d, hn::LoadU(d, places + x), layers.bank, [&](const DiskKernel& kernel, auto ahead) {
          const auto fraction = hn::Clamp(ahead, hn::Zero(d), hn::Set(d, kOneLayer));
          value = DiskMeanBlend(d, kernel, layers.integrals, position + x, value, fraction);
        });
    hn::StoreU(hn::DemoteTo(d8, value), d8, out + x);
  });
}

void BlendChromaRow(const ChromaLayers& layers, Point start, const int32_t* places, int count,
                    ChromaPair* out) {
  const uint8_t* sharp = &layers.sharp.At(start.x, start.y).first;
  const ptrdiff_t position = layers.integrals.PositionOf(start.x, start.y);
  ForEachVector<int32_t>(count, [&](auto d, int x) {
    auto pairs = LoadBytePairs(d, sharp + 2 * x);
    ForEachNeededKernel(
        d, hn::LoadU(d, places + x), layers.bank, [&](const DiskKernel& kernel, auto ahead) {
          const auto mean = DiskMeanChroma(d, kernel, layers.integrals, position + x);
          pairs = hn::IfThenElse(ahead > hn::Zero(d), mean, pairs);
        });
    StoreBytePairs(pairs, d, &out[x].first);
  });
}

// One pixel of `out` covers kStep levels each way.
template <int kStep, auto BlendRow, typename Layers, typename Pixel>
Status BlendLayers(ParallelEngine* pool, const LayerChooser& chooser, const Layers& layers,
                   Plane<Pixel> out) {
  return ForEachBand(pool, kBlendBands, out.height, [&](RowRange rows) {
    int32_t places[kTileWidth];
    for (int x = 0; x < out.width; x += kTileWidth) {
      const int count = std::min(kTileWidth, out.width - x);
      for (int y : rows) {
        chooser.Choose<kStep>(y * kStep, {x * kStep, (x + count) * kStep}, places);
        BlendRow(layers, {x, y}, places, count, &out.At(x, y));
      }
    }
  });
}

Status BlendLuma(ParallelEngine* pool, const LayerChooser& chooser, const LumaLayers& layers,
                 Plane8 out) {
  return BlendLayers<1, BlendLumaRow>(pool, chooser, layers, out);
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
                                        const LumaLayers& layers, Plane8 out) {
  return BlendLuma(pool, {levels, layers.bank, kCoarseFractionBits, kCoarseFractionBits}, layers,
                   out);
}

Status DofLayer_BlendLevelsLutMasked_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                              const LumaLayers& layers, ConstPlane8 mask,
                                              Plane8 out) {
  return BlendLuma(pool, {levels, layers.bank, kCoarseFractionBits, kCoarseFractionBits, mask},
                   layers, out);
}

Status DofLayer_BlendLevels_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                     const LumaLayers& layers, Plane8 out) {
  return BlendLuma(pool, {levels, layers.bank, kLayerFractionBits, kCoarseFractionBits}, layers,
                   out);
}

Status DofLayer_BlendLevelsMasked_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                           const LumaLayers& layers, ConstPlane8 mask, Plane8 out) {
  return BlendLuma(pool, {levels, layers.bank, kLayerFractionBits, kLayerFractionBits, mask},
                   layers, out);
}

Status DofLayer_BlendChroma_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                     const ChromaLayers& layers, ChromaPlane out) {
  return BlendLayers<2, BlendChromaRow>(pool, {levels, layers.bank, 0, 0}, layers, out);
}

}  // namespace lumiset
