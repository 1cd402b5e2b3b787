/*
 * Converts an image of one of seven formats into reduced grey, and marks in a half-size mask where
 * its colours could be skin. KernelFor picks the conversion by format. The YUV kernels only
 * describe where their channels lie and how chroma is stepped, and ConvertYuv does the sampling;
 * BGR works out luma and chroma itself. CheckFaceInput must have accepted an image before either
 * resize function is called, as those call the kernel without a test.
 */
#include "facedetect/pyramid/working_image.h"

#include <array>

#include "base/saturate.h"
#include "facedetect/pyramid/resampler.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

using Row = std::array<uint8_t, kMaxResampledWidth>;

// With a mask, the region is the whole image.
struct Conversion {
  const ImageDescriptor& image;
  Rect region;
  float scale;
  Plane8 luma;
  Plane8 mask;

  SamplingAxis Axis() const { return SamplingAxis::ForScale(scale); }

  // For chroma that has as many rows as the luma.
  SamplingAxis EveryOtherRow() const { return {Axis().start, 2 * Axis().step}; }

  // Channel `index` of `count` that are interleaved in a plane.
  Channel Interleaved(int plane, int index, int count) const {
    const ConstPlane8 bytes = PlaneBytes(image, plane);
    return {{bytes.data + index, bytes.width / count, bytes.height, bytes.stride}, count};
  }
  Channel Planar(int plane) const { return Interleaved(plane, 0, 1); }
};

// A wedge of the chroma plane that opens from grey towards red and yellow.
bool IsSkin(int u, int v) { return 1816 * u - 1437 * v <= 48512 && 587 * u + 1437 * v >= 259072; }

void ConvertYuv(const Conversion& job, Channel y, Channel u, Channel v, SamplingAxis chroma_columns,
                SamplingAxis chroma_rows) {
  // Only the luma is cropped, which is enough because a region comes without a mask.
  Resample(y.Crop(job.region), job.scale, job.luma);
  if (job.mask.Empty()) return;
  const Resampler u_sampler(u, chroma_columns, chroma_rows, job.mask.width);
  const Resampler v_sampler(v, chroma_columns, chroma_rows, job.mask.width);
  Row u_row, v_row;
  for (int row : job.mask.Rows()) {
    u_sampler.Row(row, u_row.data());
    v_sampler.Row(row, v_row.data());
    // Neutral chroma of 128 and 128 gives exactly 48512 and 259072, the two limits of the wedge,
    // which is why grey counts as skin.
    for (int x = 0; x < job.mask.width; ++x) job.mask.At(x, row) = IsSkin(u_row[x], v_row[x]);
  }
}

void FaceDetect_ResizeI420(const Conversion& job) {
  ConvertYuv(job, job.Planar(0), job.Planar(1), job.Planar(2), job.Axis(), job.Axis());
}

void ConvertSemiPlanar(const Conversion& job, int u_index, SamplingAxis chroma_rows) {
  ConvertYuv(job, job.Planar(0), job.Interleaved(1, u_index, 2), job.Interleaved(1, 1 - u_index, 2),
             job.Axis(), chroma_rows);
}

void FaceDetect_ResizeNV12(const Conversion& job) { ConvertSemiPlanar(job, 0, job.Axis()); }
void FaceDetect_ResizeNV21(const Conversion& job) { ConvertSemiPlanar(job, 1, job.Axis()); }
void FaceDetect_ResizeNV16(const Conversion& job) {
  // At scale 2 the chroma rows start at 0.5 and step by 4, so mask row 1 is taken at 4.5, where
  // luma row 2 is.
  ConvertSemiPlanar(job, 0, job.EveryOtherRow());
}

void FaceDetect_ResizeP422(const Conversion& job) {
  // The halved position picks a pair, and the spread turns it into the first sample of that pair.
  // At scale 2, mask column 1 lies at 1.25, so samples 2 and 3 are blended with a fraction of
  // 0.25.
  const SamplingAxis pairs = {job.Axis().start >> 1, job.Axis().step >> 1, 2};
  ConvertYuv(job, job.Planar(0), job.Planar(1), job.Planar(2), pairs, job.EveryOtherRow());
}

void FaceDetect_ResizeYUYV(const Conversion& job) {
  const ConstPlane8 bytes = PlaneBytes(job.image, 0);
  ConvertYuv(job, LumaOfYUYV(bytes), ChromaOfYUYV(bytes, 0), ChromaOfYUYV(bytes, 1), job.Axis(),
             job.EveryOtherRow());
}

void FaceDetect_ResizeBGR(const Conversion& job) {
  const auto sampler = [&](int index) {
    return Resampler(job.Interleaved(0, index, 3).Crop(job.region), job.Axis(), job.Axis(),
                     job.luma.width);
  };
  const auto chroma = [](int difference, int gain_q10) {
    // Adding 128 << 10 moves a difference of zero to 128. Pure blue has luma 29, and (226 x 578 +
    // 131072) >> 10 is 255.
    return ClampToByte((difference * gain_q10 + (128 << 10)) >> 10);
  };
  const Resampler blue = sampler(0), green = sampler(1), red = sampler(2);
  Row b, g, r;
  for (int y : job.luma.Rows()) {
    blue.Row(y, b.data());
    green.Row(y, g.data());
    red.Row(y, r.data());
    uint8_t* luma = job.luma.Row(y);
    for (int x = 0; x < job.luma.width; ++x) {
      // The weights add up to 1024, so equal channels keep their value.
      luma[x] = uint8_t((306 * r[x] + 601 * g[x] + 117 * b[x]) >> 10);
    }
    // Chroma comes from the first row and column of each 2 x 2 block. A mask of height 0 skips it
    // altogether.
    if (y % 2 != 0 || y / 2 >= job.mask.height) continue;
    for (int x = 0; x < 2 * job.mask.width; x += 2) {
      job.mask.At(x / 2, y / 2) = IsSkin(chroma(b[x] - luma[x], 578), chroma(r[x] - luma[x], 730));
    }
  }
}

using Kernel = void (*)(const Conversion&);

Kernel KernelFor(uint32_t format) {
  switch (format) {
    case TD_COLOR_FMT_I420:
      return FaceDetect_ResizeI420;
    case TD_COLOR_FMT_NV12:
      return FaceDetect_ResizeNV12;
    case TD_COLOR_FMT_NV21:
      return FaceDetect_ResizeNV21;
    case TD_COLOR_FMT_NV16:
      return FaceDetect_ResizeNV16;
    case TD_COLOR_FMT_I422:
      return FaceDetect_ResizeP422;
    case TD_COLOR_FMT_YUYV:
      return FaceDetect_ResizeYUYV;
    case TD_COLOR_FMT_BGR24:
      return FaceDetect_ResizeBGR;
    default:
      return nullptr;
  }
}

}  // namespace

Status CheckFaceInput(const ImageDescriptor& image) {
  if (!KernelFor(image.format)) return Status::kUnsupportedFormat;
  return IsWellFormed(image) ? Status::kOk : Status::kInvalidArgument;
}

void FaceDetect_ResizeInput(const ImageDescriptor& image, float scale, Plane8 luma, Plane8 mask) {
  KernelFor(image.format)({image, Rect::Of(SizeOf(image)), scale, luma, mask});
}

void FaceDetect_ResizeRegion(const ImageDescriptor& image, const Rect& region, float scale,
                             Plane8 luma) {
  KernelFor(image.format)({image, region, scale, luma, {}});
}

}  // namespace lumiset
