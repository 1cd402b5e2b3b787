#include "filters/guided_filter.h"

#include <array>
#include <cmath>
#include <new>

#include "filters/box.h"
#include "filters/resize.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

constexpr int kBands = 8;
constexpr int kMaxChannels = 3;
constexpr int kMaxPairs = kMaxChannels * (kMaxChannels + 1) / 2;

// A covariance matrix with a determinant up to this is not divided by it.
constexpr float kMinDeterminant = 1e-6f;

using BytePlanes = std::array<PlaneBuffer<uint8_t>, kMaxChannels>;
using FloatPlanes = std::array<PlaneBuffer<float>, kMaxChannels>;
using PairPlanes = std::array<PlaneBuffer<float>, kMaxPairs>;

// Where element (i, j) of a symmetric matrix is kept: its upper triangle, row by row.
constexpr int GuidedFilter_PairIndex(int i, int j) {
  constexpr int kIndex[kMaxChannels][kMaxChannels] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
  return kIndex[i][j];
}

// All that depends on the guide alone. The fit works on planes of `work_size`.
struct PreparedGuide {
  Size size;
  Size work_size;
  int work_radius = 0;
  int channels = 0;
  int input_channels = 0;
  BytePlanes planes;
  BytePlanes reduced;
  FloatPlanes means;
  PairPlanes inverse;  // of the regularised covariance matrix
};

// One input channel as a function of the guide in each window: a . guide + b.
struct LinearModel {
  FloatPlanes a;
  PlaneBuffer<float> b;
};

// 0 for a format that is not offered.
int ChannelsOf(const ImageDescriptor& image) {
  return image.format == TD_COLOR_FMT_GRAY ? 1 : image.format == TD_COLOR_FMT_BGR24 ? 3 : 0;
}

// Calls `update` with the elements that the planes have at each position.
template <typename Update, typename First, typename... Rest>
Status ForEachPixel(ParallelEngine* pool, Update update, Plane<First> first, Plane<Rest>... rest) {
  const auto update_row = [update, width = first.width](auto*... row) {
    for (int x = 0; x < width; ++x) update(row[x]...);
  };
  return ForEachStrip(pool, kBands, first.size(), [&](RowRange rows) {
    for (int y : rows) update_row(first.Row(y), rest.Row(y)...);
  });
}

Status GuidedFilter_SplitImage(ParallelEngine* pool, const ImageDescriptor& image,
                               BytePlanes& planes) {
  const int channels = ChannelsOf(image);
  for (int c = 0; c < channels; ++c)
    RETURN_IF_ERROR(planes[c].Allocate(kProcessHeap, SizeOf(image)));
  if (channels == 1) {
    CopyPlane(LumaOf(image), planes[0]);
    return Status::kOk;
  }
  const auto split = [](const Pixel3& pixel, uint8_t& b, uint8_t& g, uint8_t& r) {
    b = pixel.channel[0];
    g = pixel.channel[1];
    r = pixel.channel[2];
  };
  return ForEachPixel(pool, split, PlaneCast<Pixel3>(PlaneBytes(image, 0)), planes[0], planes[1],
                      planes[2]);
}

Status GuidedFilter_MergeImage(ParallelEngine* pool, const FloatPlanes& planes,
                               const ImageDescriptor& image) {
  const auto round = [](uint8_t& out, float value) { out = ClampToByte(value + 0.5f); };
  if (ChannelsOf(image) == 1) return ForEachPixel(pool, round, LumaOf(image), planes[0]);
  const auto merge = [round](Pixel3& pixel, float b, float g, float r) {
    round(pixel.channel[0], b);
    round(pixel.channel[1], g);
    round(pixel.channel[2], r);
  };
  return ForEachPixel(pool, merge, PlaneCast<Pixel3>(PlaneBytes(image, 0)), planes[0], planes[1],
                      planes[2]);
}

// Brings a channel to the size of the fit and takes its window means.
Status ReduceAndAverage(ParallelEngine* pool, const PreparedGuide& guide, ConstPlane8 channel,
                        PlaneBuffer<uint8_t>& reduced, PlaneBuffer<float>& mean) {
  RETURN_IF_ERROR(reduced.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(mean.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(ResizeBilinear_Parallel(pool, kBands, channel, reduced));
  return BoxMeanU8_Parallel(pool, kBands, reduced, mean, guide.work_radius);
}

Status ProductU8_Parallel(ParallelEngine* pool, ConstPlane8 a, ConstPlane8 b, Plane<uint16_t> out) {
  const auto multiply = [](uint16_t& product, uint8_t p, uint8_t q) { product = p * q; };
  return ForEachPixel(pool, multiply, out, a, b);
}

// The covariance in each window of a reduced channel with channel `c` of the guide, plus `eps`.
Status Covariance_Parallel(ParallelEngine* pool, const PreparedGuide& guide, int c,
                           ConstPlane8 channel, Plane<const float> mean, float eps,
                           PlaneBuffer<float>& out) {
  PlaneBuffer<uint16_t> products;
  RETURN_IF_ERROR(products.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(out.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(ProductU8_Parallel(pool, channel, guide.reduced[c], products));
  RETURN_IF_ERROR(BoxMeanU16_Parallel(pool, kBands, products, out, guide.work_radius));
  const auto centre = [eps](float& value, float p, float q) { value = (value - p * q) + eps; };
  return ForEachPixel(pool, centre, out, mean, guide.means[c]);
}

Status Inverse1x1_Parallel(ParallelEngine* pool, const PairPlanes& m) {
  const auto invert = [](float& value) { value = 1 / value; };
  return ForEachPixel(pool, invert, m[0]);
}

Status Inverse3x3_Parallel(ParallelEngine* pool, const PairPlanes& m) {
  const auto invert = [](float& a, float& b, float& c, float& d, float& e, float& f) {
    const float adjugate[kMaxPairs] = {d * f - e * e, c * e - b * f, b * e - c * d,
                                       a * f - c * c, b * c - a * e, a * d - b * b};
    const float determinant = a * adjugate[0] + b * adjugate[1] + c * adjugate[2];
    const float scale = std::abs(determinant) > kMinDeterminant ? 1 / determinant : 1;
    int i = 0;
    for (float* element : {&a, &b, &c, &d, &e, &f}) *element = adjugate[i++] * scale;
  };
  return ForEachPixel(pool, invert, m[0], m[1], m[2], m[3], m[4], m[5]);
}

Status GuidedFilter_InvertCovariance(ParallelEngine* pool, int channels, const PairPlanes& m) {
  return channels == 1 ? Inverse1x1_Parallel(pool, m) : Inverse3x3_Parallel(pool, m);
}

Status ComputeGuideStatistics(ParallelEngine* pool, const ImageDescriptor& image, float eps,
                              PreparedGuide& guide) {
  RETURN_IF_ERROR(GuidedFilter_SplitImage(pool, image, guide.planes));
  for (int i = 0; i < guide.channels; ++i) {
    RETURN_IF_ERROR(
        ReduceAndAverage(pool, guide, guide.planes[i], guide.reduced[i], guide.means[i]));
    for (int j = 0; j <= i; ++j) {
      RETURN_IF_ERROR(Covariance_Parallel(pool, guide, j, guide.reduced[i], guide.means[i],
                                          i == j ? eps : 0,
                                          guide.inverse[GuidedFilter_PairIndex(i, j)]));
    }
  }
  return GuidedFilter_InvertCovariance(pool, guide.channels, guide.inverse);
}

constexpr auto kAddProduct = [](float& sum, float p, float q) { sum += p * q; };
constexpr auto kSubtractProduct = [](float& sum, float p, float q) { sum -= p * q; };

// a = inverse . covariances
Status GuidedFilter_SolveA_Parallel(ParallelEngine* pool, const PreparedGuide& guide,
                                    const FloatPlanes& covariances, FloatPlanes& a) {
  for (int i = 0; i < guide.channels; ++i) {
    RETURN_IF_ERROR(a[i].AllocateZeroed(kProcessHeap, guide.work_size));
    for (int j = 0; j < guide.channels; ++j) {
      RETURN_IF_ERROR(ForEachPixel(pool, kAddProduct, a[i],
                                   guide.inverse[GuidedFilter_PairIndex(i, j)], covariances[j]));
    }
  }
  return Status::kOk;
}

// b, which comes as the input's mean, loses a . (the guide's mean).
Status GuidedFilter_SolveB_Parallel(ParallelEngine* pool, const PreparedGuide& guide,
                                    const FloatPlanes& a, Plane<float> b) {
  for (int c = 0; c < guide.channels; ++c) {
    RETURN_IF_ERROR(ForEachPixel(pool, kSubtractProduct, b, a[c], guide.means[c]));
  }
  return Status::kOk;
}

// The least-squares model of one input channel in each window.
Status FitModel(ParallelEngine* pool, const PreparedGuide& guide, ConstPlane8 input,
                LinearModel& model) {
  PlaneBuffer<uint8_t> reduced;
  RETURN_IF_ERROR(ReduceAndAverage(pool, guide, input, reduced, model.b));
  FloatPlanes covariances;
  for (int c = 0; c < guide.channels; ++c) {
    RETURN_IF_ERROR(Covariance_Parallel(pool, guide, c, reduced, model.b, 0, covariances[c]));
  }
  RETURN_IF_ERROR(GuidedFilter_SolveA_Parallel(pool, guide, covariances, model.a));
  return GuidedFilter_SolveB_Parallel(pool, guide, model.a, model.b);
}

// Evaluates, at full size, the mean of the models of all windows that cover a pixel.
Status GuidedFilter_Combine_Parallel(ParallelEngine* pool, const PreparedGuide& guide,
                                     const LinearModel& model, PlaneBuffer<float>& out) {
  ResizeTableF32 table;
  PlaneBuffer<float> mean;
  PlaneBuffer<float> slope;
  RETURN_IF_ERROR(ResizeTableF32_Build(kProcessHeap, guide.work_size, guide.size, table));
  RETURN_IF_ERROR(mean.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(slope.Allocate(kProcessHeap, guide.size));
  RETURN_IF_ERROR(out.Allocate(kProcessHeap, guide.size));
  const auto average_and_enlarge = [&](Plane<const float> coefficients, Plane<float> enlarged) {
    RETURN_IF_ERROR(BoxMeanF32_Parallel(pool, kBands, coefficients, mean, guide.work_radius));
    return ResizeF32_Parallel(pool, kBands, mean, enlarged, table);
  };

  RETURN_IF_ERROR(average_and_enlarge(model.b, out));
  for (int c = 0; c < guide.channels; ++c) {
    RETURN_IF_ERROR(average_and_enlarge(model.a[c], slope));
    RETURN_IF_ERROR(ForEachPixel(pool, kAddProduct, out, slope, guide.planes[c]));
  }
  return Status::kOk;
}

}  // namespace

struct GuidedFilter {
  GuidedFilterMode mode;
  PreparedGuide guide;
};

Status GuidedFilter_Create(GuidedFilterOwner& filter, GuidedFilterMode mode) {
  if (mode != GuidedFilterMode::kFull && mode != GuidedFilterMode::kSubsampled) {
    return Status::kInvalidArgument;
  }
  void* memory = MMemAlloc(kProcessHeap, sizeof(GuidedFilter));
  if (!memory) return Status::kOutOfMemory;
  filter.reset(new (memory) GuidedFilter{mode});
  return Status::kOk;
}

void GuidedFilter_Destroy(GuidedFilter* filter) {
  if (!filter) return;
  filter->~GuidedFilter();
  MMemFree(kProcessHeap, filter);
}

Status GuidedFilter_Prepare(ParallelEngine* pool, GuidedFilter& filter,
                            const ImageDescriptor& guide, const GuidedFilterParams& params,
                            int input_channels) {
  if (input_channels < 1) return Status::kInvalidArgument;
  if (ChannelsOf(guide) == 0) return Status::kUnsupportedFormat;
  if (!IsWellFormed(guide) || !(params.eps > 0) || params.radius < 1 ||
      input_channels > kMaxChannels) {
    return Status::kInvalidArgument;
  }
  // The full mode is the subsampled one with nothing to reduce.
  const int factor = filter.mode == GuidedFilterMode::kSubsampled ? params.subsample : 1;
  if (factor < 1 || factor > guide.width || factor > guide.height) return Status::kInvalidArgument;

  filter.guide = {};
  PreparedGuide prepared = {.size = SizeOf(guide),
                            .work_size = {guide.width / factor, guide.height / factor},
                            .work_radius = params.radius / factor,
                            .channels = ChannelsOf(guide),
                            .input_channels = input_channels};
  RETURN_IF_ERROR(ComputeGuideStatistics(pool, guide, params.eps, prepared));
  filter.guide = std::move(prepared);
  return Status::kOk;
}

Status GuidedFilter_Apply(ParallelEngine* pool, GuidedFilter& filter, const ImageDescriptor& src,
                          const ImageDescriptor& dst) {
  const PreparedGuide& guide = filter.guide;
  if (ChannelsOf(src) == 0 && ChannelsOf(dst) == 0) return Status::kUnsupportedFormat;
  if (src.format != dst.format || !IsWellFormed(src) || !IsWellFormed(dst) ||
      src.pitch[0] != dst.pitch[0] || SizeOf(src) != guide.size || SizeOf(dst) != guide.size ||
      ChannelsOf(src) != guide.input_channels) {
    return Status::kInvalidArgument;
  }

  BytePlanes inputs;
  FloatPlanes outputs;
  RETURN_IF_ERROR(GuidedFilter_SplitImage(pool, src, inputs));
  for (int k = 0; k < guide.input_channels; ++k) {
    LinearModel model;
    RETURN_IF_ERROR(FitModel(pool, guide, inputs[k], model));
    RETURN_IF_ERROR(GuidedFilter_Combine_Parallel(pool, guide, model, outputs[k]));
  }
  return GuidedFilter_MergeImage(pool, outputs, dst);
}

}  // namespace lumiset
