/*
 * Describes an image's memory as a typed matrix view without copying a pixel. One function checks
 * and fills a view from raw parts; the other only validates a view that already exists.
 */
#include "facedetect/cascade/face_mat.h"

#include <limits>

namespace lumiset {
namespace {

constexpr int kElementCodes = 8;
constexpr int kMostChannels = 4;

// Bytes of one element of each code and one channel; code 7 has none.
constexpr int kElementBytes[kElementCodes] = {1, 1, 2, 4, 4, 8, 8, 0};

}  // namespace

const FaceMat* FaceDetect_GetMat(uint8_t* data, Size size, ptrdiff_t step, uint32_t code,
                                 int channels, FaceMat* dst) {
  if (!data || !dst || size.width < 1 || size.height < 1 || code >= kElementCodes || channels < 1 ||
      channels > kMostChannels || kElementBytes[code] == 0) {
    return nullptr;
  }
  // Widened before multiplying, so that a large width cannot overflow int.
  const ptrdiff_t row_bytes = ptrdiff_t{size.width} * kElementBytes[code] * channels;
  // Both values stand for packed rows.
  if (step == 0 || step == std::numeric_limits<int32_t>::max()) step = row_bytes;
  if (step < row_bytes || step > std::numeric_limits<int32_t>::max()) return nullptr;

  const bool one_row = size.height == 1;
  // Three channels of code 3 give 3 + 8 x 2 = 19 in the low bits.
  const uint32_t continuity = one_row || step == row_bytes ? FaceMat::kContinuous : 0;
  *dst = {.type = FaceMat::kSignature | continuity | (code + 8 * (channels - 1)),
          .step = one_row ? 0 : static_cast<int32_t>(step),
          .unused = nullptr,
          .data = data,
          .rows = size.height,
          .cols = size.width};
  return dst;
}

const FaceMat* FaceDetect_GetMat(const FaceMat* src, FaceMat* dst, int32_t* coi) {
  if (coi) *coi = 0;
  // Compares only the high 16 bits, so any element type passes.
  if (!src || !dst || (src->type & FaceMat::kSignatureMask) != FaceMat::kSignature) return nullptr;
  return src->data ? src : nullptr;
}

}  // namespace lumiset
