/*
 * Builds the table from which box sums are read with four accesses. IntegralImage_FromGray does
 * the work; IntegralImage_FromImage checks a record, wraps its first plane and passes it on,
 * reporting failures through Report.
 */
#include "surf_matcher/integral_image.h"

#include <cstdio>

namespace lumiset {
namespace {

// Hands the status back so that a caller can report and return in one statement; `line` is the
// caller's.
Status Report(Status status, const char* message, int line) {
  std::printf("%s, %s, line %d\n", message, "surf_matcher/integral_image.cc", line);
  return status;
}

}  // namespace

Status IntegralImage_FromGray(MemContext context, ConstPlane8 gray, PlaneBuffer<uint32_t>& out) {
  RETURN_IF_ERROR(out.Allocate(context, {gray.width + 1, gray.height + 1}));
  // The first image row reads this row as `above`.
  std::fill_n(out.Row(0), out.width, 0);
  for (int y : gray.Rows()) {
    const uint8_t* in = gray.Row(y);
    // Already complete, because the rows are filled from the top down. Pixels 1 2 over 3 4 give
    // the rows 0 0 0, 0 1 3 and 0 4 10.
    const uint32_t* above = out.Row(y);
    uint32_t* row = out.Row(y + 1);
    uint32_t sum = row[0] = 0;
    for (int x = 0; x < gray.width; ++x) {
      sum += in[x];
      row[x + 1] = sum + above[x + 1];
    }
  }
  return Status::kOk;
}

Status IntegralImage_FromImage(MemContext context, const ImageDescriptor* image,
                               PlaneBuffer<uint32_t>& out) {
  constexpr char kNullPointer[] = "NULL pointer error";
  if (!image || !image->plane[0]) return Report(Status::kInvalidArgument, kNullPointer, __LINE__);
  if (image->format != TD_COLOR_FMT_GRAY) {
    return Report(Status::kInvalidArgument, "Image's format should be TD_COLOR_FMT_GRAY", __LINE__);
  }
  const ConstPlane8 gray = {image->plane[0], image->width, image->height, image->pitch[0]};
  const Status status = IntegralImage_FromGray(context, gray, out);
  return status == Status::kOk ? status : Report(status, kNullPointer, __LINE__);
}

}  // namespace lumiset
