/*
 * Smooths an image while following the edges of a guide image: in each window a least-squares fit
 * expresses the input as a . guide + b, and each output pixel is the mean of the models that cover
 * it. Prepare does all that depends on the guide alone and must succeed before Apply, which only
 * reads that state and so can serve many inputs. Apply splits the source, fits and evaluates one
 * model per channel, and merges the results into the destination. The subsampled mode fits on
 * reduced planes and enlarges the coefficients.
 */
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
  // The table is symmetric, so (1, 2) and (2, 1) both give 4 and callers need not order the
  // indices. A gray guide uses element 0 alone.
  constexpr int kIndex[kMaxChannels][kMaxChannels] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
  return kIndex[i][j];
}

using Views = std::array<ConstPlane8, kMaxChannels>;

// All that depends on the guide alone. The fit works on planes of `work_size`: the guide's own, or
// (when it is subsampled) reduced ones.
struct PreparedGuide {
  Size size;
  // Both this and work_radius are divided by the subsampling factor, rounding down: 1922x1082 with
  // radius 8 and factor 4 becomes 480x270 with radius 2.
  Size work_size;
  int work_radius = 0;
  int channels = 0;
  int input_channels = 0;
  bool subsampled = false;
  BytePlanes planes;
  BytePlanes reduced;
  // Views into `planes` or `reduced`, which must therefore live as long as they do.
  Views work;  // the planes that the fit works on
  FloatPlanes means;
  // Until the inversion these planes hold first the means of products, then the covariances.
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
  // The first plane alone sets the size, so the others must be at least as large. Strips may run
  // at the same time, so `update` may change nothing but the elements it is given.
  const auto update_row = [update, width = first.width](auto*... row) {
    for (int x = 0; x < width; ++x) update(row[x]...);
  };
  return ForEachStrip(pool, kBands, first.size(), [&](RowRange rows) {
    for (int y : rows) update_row(first.Row(y), rest.Row(y)...);
  });
}

Status PlaneCopy_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst) {
  return ForEachStrip(pool, kBands, dst.size(),
                      [&](RowRange rows) { CopyPlane(src.CropRows(rows), dst.CropRows(rows)); });
}

Status Bgr24Split_Parallel(ParallelEngine* pool, Plane<const Pixel3> src, Plane8 blue, Plane8 green,
                           Plane8 red) {
  const auto split = [](const Pixel3& pixel, uint8_t& b, uint8_t& g, uint8_t& r) {
    b = pixel.channel[0];
    g = pixel.channel[1];
    r = pixel.channel[2];
  };
  return ForEachPixel(pool, split, src, blue, green, red);
}

// Rounded half up and clamped.
uint8_t ByteOf(float value) { return ClampToByte(value + 0.5f); }

Status FloatToU8_Parallel(ParallelEngine* pool, Plane<const float> src, Plane8 dst) {
  return ForEachPixel(
      pool, [](uint8_t& out, float value) { out = ByteOf(value); }, dst, src);
}

Status Float3ToBgr24_Parallel(ParallelEngine* pool, Plane<const float> blue,
                              Plane<const float> green, Plane<const float> red, Plane<Pixel3> dst) {
  const auto merge = [](Pixel3& pixel, float b, float g, float r) {
    pixel = {{ByteOf(b), ByteOf(g), ByteOf(r)}};
  };
  return ForEachPixel(pool, merge, dst, blue, green, red);
}

// The image's channels into packed planes of their own.
Status GuidedFilter_SplitImage(ParallelEngine* pool, const ImageDescriptor& image,
                               BytePlanes& planes) {
  // A gray image fills planes[0] and leaves the others empty. The format must have been checked
  // before, since 0 channels would allocate nothing and still reach the three-channel split.
  const int channels = ChannelsOf(image);
  for (int c = 0; c < channels; ++c) {
    RETURN_IF_ERROR(planes[c].Allocate(kProcessHeap, SizeOf(image)));
  }
  if (channels == 1) return PlaneCopy_Parallel(pool, LumaOf(image), planes[0]);
  return Bgr24Split_Parallel(pool, PlaneCast<Pixel3>(PlaneBytes(image, 0)), planes[0], planes[1],
                             planes[2]);
}

Status GuidedFilter_MergeImage(ParallelEngine* pool, const FloatPlanes& planes,
                               const ImageDescriptor& image) {
  if (ChannelsOf(image) == 1) return FloatToU8_Parallel(pool, planes[0], LumaOf(image));
  return Float3ToBgr24_Parallel(pool, planes[0], planes[1], planes[2],
                                PlaneCast<Pixel3>(PlaneBytes(image, 0)));
}

// The subsampled mode's reduction of full-size planes, with the 7-bit weights of the bilinear
// resize; the table serves every plane of one Prepare or Apply.
Status ResizeTableQ7_Build(const PreparedGuide& guide, ResizeTable& table) {
  return ResizeTable_Build(kProcessHeap, guide.size, guide.work_size, table);
}

Status ResizeQ7_Parallel(ParallelEngine* pool, const ResizeTable& table, ConstPlane8 src,
                         PlaneBuffer<uint8_t>& reduced) {
  const Size size = {static_cast<int>(table.columns.size()), static_cast<int>(table.rows.size())};
  RETURN_IF_ERROR(reduced.Allocate(kProcessHeap, size));
  return ResizeBilinear_Parallel(pool, kBands, src, reduced, table);
}

Status ProductU8_Parallel(ParallelEngine* pool, ConstPlane8 a, ConstPlane8 b, Plane<uint16_t> out) {
  // The largest product, 255 * 255 = 65025, fits in 16 bits.
  const auto multiply = [](uint16_t& product, uint8_t p, uint8_t q) { product = p * q; };
  return ForEachPixel(pool, multiply, out, a, b);
}

// The window means of a . b.
Status MeanOfProduct(ParallelEngine* pool, const PreparedGuide& guide, ConstPlane8 a, ConstPlane8 b,
                     PlaneBuffer<float>& out) {
  PlaneBuffer<uint16_t> products;
  RETURN_IF_ERROR(products.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(out.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(ProductU8_Parallel(pool, a, b, products));
  return BoxMeanU16_Parallel(pool, kBands, products, out, guide.work_radius);
}

// mean(x . y) becomes the covariance of x and y.
Status Covariance_Parallel(ParallelEngine* pool, Plane<float> mean_xy, Plane<const float> mean_x,
                           Plane<const float> mean_y) {
  // For x = 10, 20 and y = 30, 50 the mean product is 650 and the product of the means 15 * 40 =
  // 600, which leaves a covariance of 50.
  const auto centre = [](float& value, float p, float q) { value = value - p * q; };
  return ForEachPixel(pool, centre, mean_xy, mean_x, mean_y);
}

// mean(x . x) becomes the variance of x, plus `eps`.
Status VarianceEps_Parallel(ParallelEngine* pool, Plane<float> mean_xx, Plane<const float> mean_x,
                            float eps) {
  // The difference is taken before eps is added: next to a mean square of 65025 a float moves in
  // steps of 1/256, so an eps of 0.001 added first would be lost.
  const auto centre = [eps](float& value, float p) { value = (value - p * p) + eps; };
  return ForEachPixel(pool, centre, mean_xx, mean_x);
}

Status Inverse1x1_Parallel(ParallelEngine* pool, const PairPlanes& m) {
  const auto invert = [](float& value) { value = 1 / value; };
  return ForEachPixel(pool, invert, m[0]);
}

Status Inverse3x3_Parallel(ParallelEngine* pool, const PairPlanes& m) {
  const auto invert = [](float& a, float& b, float& c, float& d, float& e, float& f) {
    // The elements are the upper triangle a b c, d e, f. All six cofactors are computed before any
    // element is overwritten, as they share inputs. A diagonal matrix of 2, 4 and 5 has
    // determinant 40 and diagonal cofactors 20, 10 and 8, which gives 0.5, 0.25 and 0.2.
    const float adjugate[kMaxPairs] = {d * f - e * e, c * e - b * f, b * e - c * d,
                                       a * f - c * c, b * c - a * e, a * d - b * b};
    const float determinant = a * adjugate[0] + b * adjugate[1] + c * adjugate[2];
    // Near a zero determinant the cofactors are stored unscaled, which keeps 1 / determinant from
    // becoming huge or infinite.
    const float scale = std::abs(determinant) > kMinDeterminant ? 1 / determinant : 1;
    int i = 0;
    for (float* element : {&a, &b, &c, &d, &e, &f}) *element = adjugate[i++] * scale;
  };
  return ForEachPixel(pool, invert, m[0], m[1], m[2], m[3], m[4], m[5]);
}

Status GuidedFilter_InvertCovariance(ParallelEngine* pool, int channels, const PairPlanes& m) {
  return channels == 1 ? Inverse1x1_Parallel(pool, m) : Inverse3x3_Parallel(pool, m);
}

// The means of the working planes, and the inverses of their regularised covariances.
Status ComputeGuideStatistics(ParallelEngine* pool, float eps, PreparedGuide& guide) {
  for (int i = 0; i < guide.channels; ++i) {
    RETURN_IF_ERROR(guide.means[i].Allocate(kProcessHeap, guide.work_size));
    RETURN_IF_ERROR(
        BoxMeanU8_Parallel(pool, kBands, guide.work[i], guide.means[i], guide.work_radius));
    // With j <= i each symmetric pair is computed once, and means[j] is ready by the time it is
    // needed: three channels take six products, not nine.
    for (int j = 0; j <= i; ++j) {
      PlaneBuffer<float>& sigma = guide.inverse[GuidedFilter_PairIndex(i, j)];
      RETURN_IF_ERROR(MeanOfProduct(pool, guide, guide.work[i], guide.work[j], sigma));
      RETURN_IF_ERROR(i == j ? VarianceEps_Parallel(pool, sigma, guide.means[i], eps)
                             : Covariance_Parallel(pool, sigma, guide.means[i], guide.means[j]));
    }
  }
  return GuidedFilter_InvertCovariance(pool, guide.channels, guide.inverse);
}

constexpr auto kAddProduct = [](float& sum, float p, float q) { sum += p * q; };
constexpr auto kSubtractProduct = [](float& sum, float p, float q) { sum -= p * q; };

// a = inverse . covariances
Status GuidedFilter_SolveA_Parallel(ParallelEngine* pool, const PreparedGuide& guide,
                                    const FloatPlanes& covariances, FloatPlanes& a) {
  // The slope decides how much detail survives. With an image as its own gray guide, a window
  // variance of 900 and an eps of 100 give 900 / 1000 = 0.9, which keeps an edge; a flat window
  // has covariance 0 and so slope 0, which leaves just the mean.
  for (int i = 0; i < guide.channels; ++i) {
    // Zeroed, because the terms of the matrix product are added up in place.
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
    // A gray guide with mean 60, a slope of 0.5 and an input mean of 80 gives b = 80 - 30 = 50.
    RETURN_IF_ERROR(ForEachPixel(pool, kSubtractProduct, b, a[c], guide.means[c]));
  }
  return Status::kOk;
}

// The least-squares model of one input channel, at the working size, in each window.
Status FitModel(ParallelEngine* pool, const PreparedGuide& guide, ConstPlane8 input,
                LinearModel& model) {
  RETURN_IF_ERROR(model.b.Allocate(kProcessHeap, guide.work_size));
  RETURN_IF_ERROR(BoxMeanU8_Parallel(pool, kBands, input, model.b, guide.work_radius));
  FloatPlanes covariances;
  for (int c = 0; c < guide.channels; ++c) {
    RETURN_IF_ERROR(MeanOfProduct(pool, guide, input, guide.work[c], covariances[c]));
    // model.b still holds the input's window mean here. The covariances need it, so they must be
    // finished before GuidedFilter_SolveB_Parallel turns it into the offset.
    RETURN_IF_ERROR(Covariance_Parallel(pool, covariances[c], model.b, guide.means[c]));
  }
  RETURN_IF_ERROR(GuidedFilter_SolveA_Parallel(pool, guide, covariances, model.a));
  return GuidedFilter_SolveB_Parallel(pool, guide, model.a, model.b);
}

// Evaluates, at full size, the mean of the models of all windows that cover a pixel. The means of
// the coefficients are enlarged first when the fit was subsampled.
Status GuidedFilter_Combine_Parallel(ParallelEngine* pool, const PreparedGuide& guide,
                                     const LinearModel& model, PlaneBuffer<float>& out) {
  ResizeTableF32 table;
  PlaneBuffer<float> mean;
  PlaneBuffer<float> slope;
  if (guide.subsampled) {
    // The reverse of the byte table: from the working size up to the full one, and for floats, as
    // slopes can be fractions or negative.
    RETURN_IF_ERROR(ResizeTableF32_Build(kProcessHeap, guide.work_size, guide.size, table));
    RETURN_IF_ERROR(mean.Allocate(kProcessHeap, guide.work_size));
  }
  RETURN_IF_ERROR(slope.Allocate(kProcessHeap, guide.size));
  RETURN_IF_ERROR(out.Allocate(kProcessHeap, guide.size));
  // work_radius counts pixels of the working size, so the window mean must be taken before the
  // enlargement.
  const auto average = [&](Plane<const float> coefficients, Plane<float> full_size) {
    if (!guide.subsampled) {
      return BoxMeanF32_Parallel(pool, kBands, coefficients, full_size, guide.work_radius);
    }
    RETURN_IF_ERROR(BoxMeanF32_Parallel(pool, kBands, coefficients, mean, guide.work_radius));
    return ResizeF32_Parallel(pool, kBands, mean, full_size, table);
  };

  // A pixel's guide value is the same in every model that covers it, so the mean of the models
  // equals mean(a) . guide + mean(b). The sum starts with mean(b) and gains one product per guide
  // channel.
  RETURN_IF_ERROR(average(model.b, out));
  for (int c = 0; c < guide.channels; ++c) {
    RETURN_IF_ERROR(average(model.a[c], slope));
    // The guide is read at full size here, even when the fit was subsampled; that is what brings
    // its sharp edges into the output.
    RETURN_IF_ERROR(ForEachPixel(pool, kAddProduct, out, slope, guide.planes[c]));
  }
  return Status::kOk;
}

// The drivers of the two modes. Both split the image into planes; the subsampled one then reduces
// them to fit on.
Status GuidedFilter_PrepareFull(ParallelEngine* pool, const ImageDescriptor& image, float eps,
                                PreparedGuide& guide) {
  RETURN_IF_ERROR(GuidedFilter_SplitImage(pool, image, guide.planes));
  for (int c = 0; c < guide.channels; ++c) guide.work[c] = guide.planes[c];
  return ComputeGuideStatistics(pool, eps, guide);
}

Status GuidedFilter_PrepareSubsampled(ParallelEngine* pool, const ImageDescriptor& image, float eps,
                                      PreparedGuide& guide) {
  RETURN_IF_ERROR(GuidedFilter_SplitImage(pool, image, guide.planes));
  ResizeTable table;
  RETURN_IF_ERROR(ResizeTableQ7_Build(guide, table));
  for (int c = 0; c < guide.channels; ++c) {
    RETURN_IF_ERROR(ResizeQ7_Parallel(pool, table, guide.planes[c], guide.reduced[c]));
    guide.work[c] = guide.reduced[c];
  }
  return ComputeGuideStatistics(pool, eps, guide);
}

Status FitAndCombine(ParallelEngine* pool, const PreparedGuide& guide, const Views& inputs,
                     const ImageDescriptor& dst) {
  FloatPlanes outputs;
  // Each input channel has its own model but shares the guide's statistics, so a three-channel
  // input works with a gray guide. Views past input_channels are empty and not read.
  for (int k = 0; k < guide.input_channels; ++k) {
    LinearModel model;
    RETURN_IF_ERROR(FitModel(pool, guide, inputs[k], model));
    RETURN_IF_ERROR(GuidedFilter_Combine_Parallel(pool, guide, model, outputs[k]));
  }
  // The destination is written only now, from planes computed on copies of the source. The two may
  // thus be the same image, and an earlier failure leaves the destination unchanged.
  return GuidedFilter_MergeImage(pool, outputs, dst);
}

Status GuidedFilter_ApplyFull(ParallelEngine* pool, const PreparedGuide& guide,
                              const ImageDescriptor& src, const ImageDescriptor& dst) {
  BytePlanes inputs;
  RETURN_IF_ERROR(GuidedFilter_SplitImage(pool, src, inputs));
  return FitAndCombine(pool, guide, {inputs[0], inputs[1], inputs[2]}, dst);
}

Status GuidedFilter_ApplySubsampled(ParallelEngine* pool, const PreparedGuide& guide,
                                    const ImageDescriptor& src, const ImageDescriptor& dst) {
  BytePlanes inputs;
  BytePlanes reduced;
  RETURN_IF_ERROR(GuidedFilter_SplitImage(pool, src, inputs));
  ResizeTable table;
  // Built from the guide's sizes again, so that the reduced input lines up with the reduced guide
  // pixel for pixel.
  RETURN_IF_ERROR(ResizeTableQ7_Build(guide, table));
  for (int k = 0; k < guide.input_channels; ++k) {
    RETURN_IF_ERROR(ResizeQ7_Parallel(pool, table, inputs[k], reduced[k]));
  }
  return FitAndCombine(pool, guide, {reduced[0], reduced[1], reduced[2]}, dst);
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
  // MMemAlloc gives raw memory, hence the placement new; GuidedFilter_Destroy undoes both steps in
  // reverse order.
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
  // The eps test is written as a negation so that a NaN is refused too.
  if (!IsWellFormed(guide) || !(params.eps > 0) || params.radius < 1 ||
      input_channels > kMaxChannels) {
    return Status::kInvalidArgument;
  }
  // The full mode fits at the size of the guide itself.
  const int factor = filter.mode == GuidedFilterMode::kSubsampled ? params.subsample : 1;
  // This keeps the working size at 1 or more each way: factor 4 on a guide 3 pixels high would
  // give 3 / 4 = 0 rows.
  if (factor < 1 || factor > guide.width || factor > guide.height) return Status::kInvalidArgument;

  // The old state is released before the new is built, so the two do not take memory together.
  // From here on a failure leaves the filter unprepared, while the argument checks above leave the
  // previous guide in use.
  filter.guide = {};
  PreparedGuide prepared = {.size = SizeOf(guide),
                            .work_size = {guide.width / factor, guide.height / factor},
                            .work_radius = params.radius / factor,
                            .channels = ChannelsOf(guide),
                            .input_channels = input_channels,
                            .subsampled = filter.mode == GuidedFilterMode::kSubsampled};
  RETURN_IF_ERROR(prepared.subsampled
                      ? GuidedFilter_PrepareSubsampled(pool, guide, params.eps, prepared)
                      : GuidedFilter_PrepareFull(pool, guide, params.eps, prepared));
  filter.guide = std::move(prepared);
  return Status::kOk;
}

Status GuidedFilter_Apply(ParallelEngine* pool, GuidedFilter& filter, const ImageDescriptor& src,
                          const ImageDescriptor& dst) {
  const PreparedGuide& guide = filter.guide;
  // If just one of the two formats is unsupported, they differ, and the next check gives
  // kInvalidArgument.
  if (ChannelsOf(src) == 0 && ChannelsOf(dst) == 0) return Status::kUnsupportedFormat;
  // Before a successful Prepare input_channels is 0, which no supported source matches, so the
  // filter refuses to run.
  if (src.format != dst.format || !IsWellFormed(src) || !IsWellFormed(dst) ||
      src.pitch[0] != dst.pitch[0] || SizeOf(src) != guide.size || SizeOf(dst) != guide.size ||
      ChannelsOf(src) != guide.input_channels) {
    return Status::kInvalidArgument;
  }

  return guide.subsampled ? GuidedFilter_ApplySubsampled(pool, guide, src, dst)
                          : GuidedFilter_ApplyFull(pool, guide, src, dst);
}

}  // namespace lumiset
