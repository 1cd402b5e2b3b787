/*
 * Converts between NV21 and YVU410SP by copying the luma and then resampling the chroma pairs. The
 * public functions first go through CheckAndCopyLuma, then take views of both chroma planes from
 * ChromaPlanesOf, whose sizes derive from one image size. Shrinking averages blocks with
 * MeanOfFour; enlarging builds rows with DoubleRow, which uses the same mean. The order in which
 * rows are visited decides whether source and destination may share memory.
 */
#include "imagelib/color/quarter_chroma.h"

#include <algorithm>

#include "base/saturate.h"
#include "imagelib/color/kernels.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

struct ChromaPlanes {
  ChromaPlane half;
  ChromaPlane quarter;
};

ChromaPlanes ChromaPlanesOf(const ImageDescriptor& nv21, const ImageDescriptor& yvu410, Size size) {
  const Size half = size.Halved();
  const auto view = [](const ImageDescriptor& image, Size pairs) {
    return ChromaPlane{ChromaOf(image).data, pairs.width, pairs.height, image.pitch[1]};
  };
  // The quarter size comes from the half size, rounded up, and not from the format's layout, which
  // rounds down. A 6 x 6 image has 3 x 3 pairs in NV21 and 2 x 2 here, where 6 >> 2 would give 1.
  return {view(nv21, half), view(yvu410, {CeilDiv(half.width, 2), CeilDiv(half.height, 2)})};
}

Status CheckAndCopyLuma(const ImageDescriptor* src, uint32_t src_format, const ImageDescriptor* dst,
                        uint32_t dst_format) {
  RETURN_IF_ERROR(CheckConversion(src, src_format, dst, dst_format, {2, 2}));
  CopyPlane(LumaOf(*src), LumaOf(*dst));
  return Status::kOk;
}

// Of columns `left` and `right` in two rows. Naming a sample twice gives the rounded mean of two.
ChromaPair MeanOfFour(const ChromaPair* above, const ChromaPair* below, int left, int right) {
  const auto mean = [&](uint8_t ChromaPair::*channel) {
    const int sum =
        above[left].*channel + above[right].*channel + below[left].*channel + below[right].*channel;
    return static_cast<uint8_t>(RoundShift(sum, 2));
  };
  return {mean(&ChromaPair::first), mean(&ChromaPair::second)};
}

void DoubleRow(const ChromaPair* above, const ChromaPair* below, const ChromaPlanes& planes,
               int y) {
  ChromaPair* out = planes.half.Row(y);
  for (int x = 0; x < planes.half.width; ++x) {
    // An even x names one column twice and so copies it, while an odd x lies between two: x = 3
    // takes columns 1 and 2. At the right edge the clamp repeats the last column.
    out[x] = MeanOfFour(above, below, x / 2, std::min((x + 1) / 2, planes.quarter.width - 1));
  }
}

}  // namespace

Status ColorCvt_Nv21ToYvu410spNoClear(const ImageDescriptor* src, const ImageDescriptor* dst) {
  RETURN_IF_ERROR(CheckAndCopyLuma(src, TD_COLOR_FMT_NV21, dst, TD_COLOR_FMT_YVU410SP));
  const auto [half, quarter] = ChromaPlanesOf(*src, *dst, SizeOf(*dst));
  for (int y : quarter.Rows()) {
    for (int x = 0; x < quarter.width; ++x) {
      // Running forward suits work in place: the pair written at (x, y) is never read again, as
      // later reads start at twice their own position. With an odd half width of 3, x = 1 averages
      // column 2 with itself.
      quarter.At(x, y) = MeanOfFour(half.Row(2 * y), half.ClampedRow(2 * y + 1), 2 * x,
                                    std::min(2 * x + 1, half.width - 1));
    }
  }
  return Status::kOk;
}

Status ColorCvt_Nv21ToYvu410sp(const ImageDescriptor* src, const ImageDescriptor* dst) {
  RETURN_IF_ERROR(ColorCvt_Nv21ToYvu410spNoClear(src, dst));
  // Both views are of the destination's one chroma plane: its full NV21 extent and the corner just
  // filled. The two fills clear the strip to the right of that corner and the rows below it.
  const auto [whole, used] = ChromaPlanesOf(*dst, *dst, SizeOf(*dst));
  FillPlane(whole.Crop({used.width, 0, whole.width, used.height}), {});
  FillPlane(whole.CropRows({used.height, whole.height}), {});
  return Status::kOk;
}

Status ColorCvt_Yvu410spToNv21(const ImageDescriptor* src, const ImageDescriptor* dst) {
  RETURN_IF_ERROR(CheckAndCopyLuma(src, TD_COLOR_FMT_YVU410SP, dst, TD_COLOR_FMT_NV21));
  const ChromaPlanes planes = ChromaPlanesOf(*dst, *src, SizeOf(*dst));
  PlaneBuffer<ChromaPair> saved;
  // The luma has already been copied by now, so a failed allocation leaves the destination partly
  // written.
  RETURN_IF_ERROR(saved.Allocate(kProcessHeap, {planes.quarter.width, 2}));
  // From the bottom up, no row is overwritten before its last use.
  for (int y = planes.half.height - 1; y >= 0; --y) {
    // Copies are needed because in place the output row can be one of its own sources: row 1 is
    // made from quarter rows 0 and 1.
    std::copy_n(planes.quarter.Row(y / 2), saved.width, saved.Row(0));
    std::copy_n(planes.quarter.ClampedRow((y + 1) / 2), saved.width, saved.Row(1));
    DoubleRow(saved.Row(0), saved.Row(1), planes, y);
  }
  return Status::kOk;
}

Status ColorCvt_Yvu410spToNv21TopDown(const ImageDescriptor* src, const ImageDescriptor* dst) {
  RETURN_IF_ERROR(CheckAndCopyLuma(src, TD_COLOR_FMT_YVU410SP, dst, TD_COLOR_FMT_NV21));
  const ChromaPlanes planes = ChromaPlanesOf(*dst, *src, SizeOf(*dst));
  for (int y : planes.half.Rows()) {
    // In place, writing row 0 at full width would already destroy quarter row 0, which row 1 still
    // needs.
    DoubleRow(planes.quarter.Row(y / 2), planes.quarter.ClampedRow((y + 1) / 2), planes, y);
  }
  return Status::kOk;
}

}  // namespace lumiset
