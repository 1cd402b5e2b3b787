// A matrix view of one of the detector's images: the element type travels with the pixels, so that
// code handed a view can tell a 16-bit integral from a 32-bit one.
#pragma once

#include <cstdint>
#include <type_traits>

#include "facedetect/memory/face_arena.h"

namespace lumiset {

// The element types, by their codes in a view's type word. A view of several channels adds
// 8 x (channels - 1).
enum FaceElementType : uint32_t {
  kFaceU8 = 0,
  kFaceS8 = 1,
  kFaceS16 = 2,
  kFaceS32 = 3,
  kFaceF32 = 4,
  kFaceF64 = 5,
  kFaceU64 = 6,  // the wide squared integral
};

struct FaceMat {
  static constexpr uint32_t kSignature = 0x42420000;
  static constexpr uint32_t kSignatureMask = 0xFFFF0000;
  static constexpr uint32_t kContinuous = 0x200;
  static constexpr uint32_t kTypeMask = 0x1FF;

  uint32_t type;  // kSignature | kContinuous where rows follow each other | element code
  int32_t step;   // bytes from a row to the next; 0 for a single row
  void* unused;   // stays null
  uint8_t* data;
  int32_t rows;
  int32_t cols;

  uint32_t ElementCode() const { return type & kTypeMask; }
  bool Continuous() const { return (type & kContinuous) != 0; }
};

// The code of an image whose elements are T, each of one channel.
template <typename T>
constexpr uint32_t FaceElementCode() {
  if constexpr (std::is_same_v<T, uint8_t>) return kFaceU8;
  if constexpr (std::is_same_v<T, int8_t>) return kFaceS8;
  if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t>) return kFaceS16;
  if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) return kFaceS32;
  if constexpr (std::is_same_v<T, float>) return kFaceF32;
  if constexpr (std::is_same_v<T, double>) return kFaceF64;
  if constexpr (std::is_same_v<T, uint64_t>) return kFaceU64;
}

// Fills `dst` for an image of `size` whose rows are `step` bytes apart (0 for packed rows), with
// elements of `code` in `channels` channels. Null, with `dst` untouched, for no pixels, an empty
// size, an unknown code or rows that overlap.
const FaceMat* FaceDetect_GetMat(uint8_t* data, Size size, ptrdiff_t step, uint32_t code,
                                 int channels, FaceMat* dst);

// A view is given back itself if it has pixels, and null otherwise. `coi`, the channel of interest,
// is always 0.
const FaceMat* FaceDetect_GetMat(const FaceMat* src, FaceMat* dst, int32_t* coi);

template <typename T>
const FaceMat* FaceDetect_GetMat(const FaceImage<T>& src, FaceMat* dst, int32_t* coi) {
  if (coi) *coi = 0;
  if (!dst) return nullptr;
  return FaceDetect_GetMat(
      reinterpret_cast<uint8_t*>(const_cast<std::remove_const_t<T>*>(src.data)), src.size(),
      src.stride, FaceElementCode<std::remove_const_t<T>>(), 1, dst);
}

}  // namespace lumiset
