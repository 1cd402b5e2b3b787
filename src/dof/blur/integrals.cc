/*
 * Builds summed-area tables of the weights, and of weight times sample value, for a luma plane and
 * for chroma pairs of half its size. IntegralImages::Allocate comes first and cuts one buffer into
 * packed planes, which DofRenderer_BuildIntegrals then fills. Products are written straight into
 * the tables, at the places of the image's own pixels, and each row is later turned into sums in
 * place. All products of a plane must therefore be there before its summing starts.
 */
#include "dof/blur/integrals.h"

#include <opencv2/core.hpp>

#include "base/simd.h"
#include "dof/planes.h"
#include "filters/downscale.h"
#include "filters/strips.h"

namespace lumiset {
namespace {

using Weights = Plane<const int16_t>;

constexpr int kWeightBands = kDofBands;

Size IntegralSize(Size image, int margin) {
  // The extra one is for a leading row and column of zeros. An image of 100 by 50 with a margin of
  // 8 takes 117 by 67.
  return {image.width + 2 * margin + 1, image.height + 2 * margin + 1};
}

// Packs the weight plane and then the value planes back to back, and returns the element after the
// last, where another set can begin. `memory` must have room for kChannels + 1 planes.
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

void WeightLumaRow(const uint8_t* __restrict luma, const int16_t* __restrict weights,
                   uint32_t* __restrict products, int width) {
  for (int x = 0; x < width; ++x) products[x] = luma[x] * weights[x];
}

template <uint8_t ChromaPair::*kChannel>
void WeightChromaRow(const ChromaPair* __restrict pairs, const int16_t* __restrict weights,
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
    // Two shifted additions give the running sums of four terms: 1, 2, 3, 4 become 1, 3, 5, 7 and
    // then 1, 3, 6, 10.
    sums += hn::ShiftLeftLanes<1>(d, sums);
    sums += hn::ShiftLeftLanes<2>(d, sums);
    hn::StoreU(hn::LoadU(d, above + x) + total + sums, d, row + x);
    // The last lane is the sum of the whole group, which all later entries of the row include.
    total += hn::Broadcast<3>(sums);
  }
  for (uint32_t sum = hn::GetLane(total); x < width; ++x) {
    sum += row[x];
    row[x] = above[x] + sum;
  }
}

// Sums in place: `write_terms(y, terms)` puts the terms of image row y into the row that is to hold
// their sums, unless they are there already, and the border is then made from them.
template <typename WriteTerms>
void DofRenderer_IntegralTask(Plane<uint32_t> sums, int margin, cv::BorderTypes border,
                              const WriteTerms& write_terms) {
  const Size image = {sums.width - 2 * margin - 1, sums.height - 2 * margin - 1};
  std::fill_n(sums.Row(0), sums.width, 0);
  for (int y : RowRange{1, sums.height}) {
    uint32_t* row = sums.Row(y);
    const int image_y = cv::borderInterpolate(y - 1 - margin, image.height, border);
    // Only a constant border gives a negative index. Such a row adds nothing, so its sums are
    // those of the row above.
    if (image_y < 0) {
      std::copy_n(sums.Row(y - 1), sums.width, row);
      continue;
    }
    uint32_t* terms = row + 1 + margin;
    write_terms(image_y, terms);
    // The sources lie within the image, so their terms are already written. Mirrored in a width of
    // 100, column -1 takes column 1 and column 100 takes column 98. This must precede Accumulate,
    // which replaces the terms by sums.
    for (int distance = 1; distance <= margin; ++distance) {
      for (int x : {-distance, image.width - 1 + distance}) {
        const int image_x = cv::borderInterpolate(x, image.width, border);
        terms[x] = image_x < 0 ? 0 : terms[image_x];
      }
    }
    // The memory may hold values of an earlier use, so the zero column is written each time.
    row[0] = 0;
    Accumulate(sums.Row(y - 1), row, sums.width);
  }
}

void IntegrateWeights(Weights weights, Plane<uint32_t> sums, int margin, cv::BorderTypes border) {
  DofRenderer_IntegralTask(sums, margin, border, [&](int y, uint32_t* terms) {
    std::copy_n(weights.Row(y), weights.width, terms);
  });
}

// Where the integral image of one channel keeps the terms of the image's own pixels.
Plane<uint32_t> TermsOf(Plane<uint32_t> sums, int margin, Size image) {
  return sums.Crop(Rect::At({margin + 1, margin + 1}, image));
}

// For products that are already in place. The rows of a mirrored border take theirs before any
// row is summed.
void IntegrateProducts(Plane<uint32_t> sums, int margin, cv::BorderTypes border) {
  const Size image = {sums.width - 2 * margin - 1, sums.height - 2 * margin - 1};
  const Plane<uint32_t> terms = TermsOf(sums, margin, image);
  for (int y = -margin; y < image.height + margin; ++y) {
    const int image_y = cv::borderInterpolate(y, image.height, border);
    // Summing goes downwards, so a mirrored row at the bottom would find sums in place of terms:
    // with 50 rows, row 50 mirrors row 48. Only the image's own columns are copied, as the side
    // borders are made from them later. A constant border copies nothing.
    if (image_y != y && image_y >= 0)
      CopyPlane(terms.CropRows({image_y, image_y + 1}),
                sums.Crop(Rect::At({margin + 1, y + margin + 1}, {image.width, 1})));
  }
  DofRenderer_IntegralTask(sums, margin, border, [](int, uint32_t*) {});
}

}  // namespace

Status IntegralImages::Allocate(Size luma_size, int luma_margin, int chroma_margin) {
  const size_t needed = 2 * IntegralSize(luma_size, luma_margin).Area() +
                        3 * IntegralSize(luma_size.Halved(), chroma_margin).Area();
  // If the allocation fails, the planes stay empty and do not point into the storage.
  luma = {};
  chroma = {};
  if (storage.size() < needed) RETURN_IF_ERROR(storage.Allocate(kProcessHeap, needed));
  // Chroma starts where the luma planes end, in the order that `needed` counts them.
  uint32_t* rest = LayOut(luma, luma_size, luma_margin, storage.data());
  LayOut(chroma, luma_size.Halved(), chroma_margin, rest);
  return Status::kOk;
}

Status DofLayer_WeightLuma_Parallel(ParallelEngine* pool, int bands, ConstPlane8 luma,
                                    Weights weights, Plane<uint32_t> products) {
  return ForEachStrip(pool, bands, luma.size(), [&](RowRange rows) {
    for (int y : rows) WeightLumaRow(luma.Row(y), weights.Row(y), products.Row(y), luma.width);
  });
}

Status DofLayer_WeightChroma_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane chroma,
                                      Weights weights,
                                      const std::array<Plane<uint32_t>, 2>& products) {
  return ForEachStrip(pool, bands, chroma.size(), [&](RowRange rows) {
    for (int y : rows) {
      WeightChromaRow<&ChromaPair::first>(chroma.Row(y), weights.Row(y), products[0].Row(y),
                                          chroma.width);
      WeightChromaRow<&ChromaPair::second>(chroma.Row(y), weights.Row(y), products[1].Row(y),
                                           chroma.width);
    }
  });
}

// The products go straight into the integral images, and are summed there.
Status DofRenderer_BuildIntegrals(MemContext context, ParallelEngine* pool, ConstPlane8 luma,
                                  ConstChromaPlane chroma, Weights weights,
                                  const IntegralImages& out) {
  const Integrals<1>& y = out.luma;
  const Integrals<2>& uv = out.chroma;
  const auto terms = [](const auto& integrals, int channel, Size image) {
    return TermsOf(integrals.value_sums[channel], integrals.margin, image);
  };
  PlaneBuffer<int16_t> pair_weights;
  RETURN_IF_ERROR(pair_weights.Allocate(context, chroma.size()));
  RETURN_IF_ERROR(
      DofLayer_WeightLuma_Parallel(pool, kWeightBands, luma, weights, terms(y, 0, luma.size())));
  // Chroma is weighted by these means, so they must be ready before its products are made.
  RETURN_IF_ERROR(Downscale2xMeanS16_Parallel(pool, kWeightBands, weights, pair_weights));
  RETURN_IF_ERROR(
      DofLayer_WeightChroma_Parallel(pool, kWeightBands, chroma, pair_weights,
                                     {terms(uv, 0, chroma.size()), terms(uv, 1, chroma.size())}));

  // The tasks write to separate planes and share only weights that they read, so their order does
  // not matter.
  return ForEachTask(pool, 4, [&](int task) {
    switch (task) {
      case 0:
        return IntegrateProducts(y.value_sums[0], y.margin, cv::BORDER_CONSTANT);
      case 1:
        return IntegrateWeights(weights, y.weight_sum, y.margin, cv::BORDER_CONSTANT);
      case 2:
        // The chroma weights below are mirrored in the same way, so that every mirrored value is
        // matched by its own weight.
        IntegrateProducts(uv.value_sums[0], uv.margin, cv::BORDER_REFLECT_101);
        return IntegrateProducts(uv.value_sums[1], uv.margin, cv::BORDER_REFLECT_101);
      default:
        return IntegrateWeights(pair_weights, uv.weight_sum, uv.margin, cv::BORDER_REFLECT_101);
    }
  });
}

}  // namespace lumiset
