#include "dof/blur/integrals.h"

#include <opencv2/core.hpp>

#include "base/simd.h"
#include "filters/downscale.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

using Weights = Plane<const int16_t>;

Size IntegralSize(Size image, int margin) {
  return {image.width + 2 * margin + 1, image.height + 2 * margin + 1};
}

template <int kChannels>
uint32_t* LayOut(Integrals<kChannels>& integrals, Size image, int margin, uint32_t* memory) {
  const Size size = IntegralSize(image, margin);
  const auto next_plane = [&] {
    return Plane<uint32_t>::Packed(std::exchange(memory, memory + size.Area()), size);
  };
  integrals.margin = margin;
  integrals.weight_sum = next_plane();
  for (Plane<uint32_t>& plane : integrals.value_sums) plane = next_plane();
  return memory;
}

void DofLayer_WeightLuma(const uint8_t* __restrict luma, const int16_t* __restrict weights,
                         uint32_t* __restrict products, int width) {
  for (int x = 0; x < width; ++x) products[x] = luma[x] * weights[x];
}

template <uint8_t ChromaPair::*kChannel>
void DofLayer_WeightChroma(const ChromaPair* __restrict pairs, const int16_t* __restrict weights,
                           uint32_t* __restrict products, int width) {
  for (int x = 0; x < width; ++x) products[x] = pairs[x].*kChannel * weights[x];
}

// Turns a row of terms into a row of the integral image.
void Accumulate(const uint32_t* __restrict above, uint32_t* __restrict row, int width) {
  const hn::Full128<uint32_t> d;
  auto total = hn::Zero(d);
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    auto sums = hn::LoadU(d, row + x);
    sums += hn::ShiftLeftLanes<1>(d, sums);
    sums += hn::ShiftLeftLanes<2>(d, sums);
    hn::StoreU(hn::LoadU(d, above + x) + total + sums, d, row + x);
    total += hn::Broadcast<3>(sums);
  }
  for (uint32_t sum = hn::GetLane(total); x < width; ++x) {
    sum += row[x];
    row[x] = above[x] + sum;
  }
}

// `write_terms(y, terms)` gives the terms of image row y. They are put straight into the row that
// will hold their sums, so that no plane of products is ever stored.
template <typename WriteTerms>
void DofRenderer_IntegralTask(Plane<uint32_t> sums, int margin, cv::BorderTypes border,
                              const WriteTerms& write_terms) {
  const Size image = {sums.width - 2 * margin - 1, sums.height - 2 * margin - 1};
  std::fill_n(sums.Row(0), sums.width, 0);
  for (int y : RowRange{1, sums.height}) {
    uint32_t* row = sums.Row(y);
    const int image_y = cv::borderInterpolate(y - 1 - margin, image.height, border);
    if (image_y < 0) {
      std::copy_n(sums.Row(y - 1), sums.width, row);
      continue;
    }
    uint32_t* terms = row + 1 + margin;
    write_terms(image_y, terms);
    for (int distance = 1; distance <= margin; ++distance) {
      for (int x : {-distance, image.width - 1 + distance}) {
        const int image_x = cv::borderInterpolate(x, image.width, border);
        terms[x] = image_x < 0 ? 0 : terms[image_x];
      }
    }
    row[0] = 0;
    Accumulate(sums.Row(y - 1), row, sums.width);
  }
}

void IntegrateWeights(Weights weights, Plane<uint32_t> sums, int margin, cv::BorderTypes border) {
  DofRenderer_IntegralTask(sums, margin, border, [&](int y, uint32_t* terms) {
    std::copy_n(weights.Row(y), weights.width, terms);
  });
}

void IntegrateLuma(ConstPlane8 luma, Weights weights, Plane<uint32_t> sums, int margin) {
  DofRenderer_IntegralTask(sums, margin, cv::BORDER_CONSTANT, [&](int y, uint32_t* terms) {
    DofLayer_WeightLuma(luma.Row(y), weights.Row(y), terms, luma.width);
  });
}

template <uint8_t ChromaPair::*kChannel>
void IntegrateChroma(ConstChromaPlane chroma, Weights weights, Plane<uint32_t> sums, int margin) {
  DofRenderer_IntegralTask(sums, margin, cv::BORDER_REFLECT_101, [&](int y, uint32_t* terms) {
    DofLayer_WeightChroma<kChannel>(chroma.Row(y), weights.Row(y), terms, chroma.width);
  });
}

}  // namespace

Status IntegralImages::Allocate(Size luma_size, int luma_margin, int chroma_margin) {
  const size_t needed = 2 * IntegralSize(luma_size, luma_margin).Area() +
                        3 * IntegralSize(luma_size.Halved(), chroma_margin).Area();
  luma = {};
  chroma = {};
  if (storage.size() < needed) RETURN_IF_ERROR(storage.Allocate(kProcessHeap, needed));
  uint32_t* rest = LayOut(luma, luma_size, luma_margin, storage.data());
  LayOut(chroma, luma_size.Halved(), chroma_margin, rest);
  return Status::kOk;
}

Status DofRenderer_BuildIntegrals(MemContext context, ParallelEngine* pool, ConstPlane8 luma,
                                  ConstChromaPlane chroma, Weights weights,
                                  const IntegralImages& out) {
  PlaneBuffer<int16_t> pair_weights;
  RETURN_IF_ERROR(pair_weights.Allocate(context, chroma.size()));
  RETURN_IF_ERROR(Downscale2xMeanS16_Parallel(pool, 8, weights, pair_weights));

  const Integrals<1>& y = out.luma;
  const Integrals<2>& uv = out.chroma;
  return ForEachTask(pool, 4, [&](int task) {
    switch (task) {
      case 0:
        return IntegrateLuma(luma, weights, y.value_sums[0], y.margin);
      case 1:
        return IntegrateWeights(weights, y.weight_sum, y.margin, cv::BORDER_CONSTANT);
      case 2:
        IntegrateChroma<&ChromaPair::first>(chroma, pair_weights, uv.value_sums[0], uv.margin);
        return IntegrateChroma<&ChromaPair::second>(chroma, pair_weights, uv.value_sums[1],
                                                    uv.margin);
      default:
        return IntegrateWeights(pair_weights, uv.weight_sum, uv.margin, cv::BORDER_REFLECT_101);
    }
  });
}

}  // namespace lumiset
