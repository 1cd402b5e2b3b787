// The view of a two-dimensional array that every kernel works on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/geometry.h"

namespace lumiset {

// Does not own its elements, and is passed by value. A Plane<T> converts to a Plane<const T>.
template <typename T>
struct Plane {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;

  T* data = nullptr;
  int width = 0;  // in elements
  int height = 0;
  ptrdiff_t stride = 0;  // in BYTES, since a caller's pitch need not be a multiple of an element

  // A plane whose rows follow one another without a gap.
  static Plane Packed(T* elements, Size size) {
    return {elements, size.width, size.height, size.width * ptrdiff_t{sizeof(T)}};
  }

  T* Row(int y) const { return reinterpret_cast<T*>(reinterpret_cast<Byte*>(data) + y * stride); }
  T& At(int x, int y) const { return Row(y)[x]; }

  // The top or bottom row for a `y` beyond it.
  T* ClampedRow(int y) const { return Row(std::clamp(y, 0, height - 1)); }

  Size size() const { return {width, height}; }
  RowRange Rows() const { return {0, height}; }
  bool Empty() const { return !data || size().Empty(); }

  // `rect` must lie inside the plane, or inside a margin that its owner has provided.
  Plane Crop(const Rect& rect) const {
    return {Row(rect.top) + rect.left, rect.Width(), rect.Height(), stride};
  }
  Plane CropRows(RowRange rows) const { return Crop({0, rows.first, width, rows.last}); }

  // The same rows, bottom first.
  Plane UpsideDown() const { return {Row(height - 1), width, height, -stride}; }

  template <typename U>
  requires std::is_same_v<U, const T>
  operator Plane<U>() const { return {data, width, height, stride}; }
};

// Two interleaved chroma samples: V, U in NV21 and U, V in NV12.
struct ChromaPair {
  uint8_t first;
  uint8_t second;

  bool operator==(const ChromaPair&) const = default;
};

// A pixel of three interleaved channels.
struct Pixel3 {
  uint8_t channel[3];

  bool operator==(const Pixel3&) const = default;
};

using Plane8 = Plane<uint8_t>;
using ConstPlane8 = Plane<const uint8_t>;
using ChromaPlane = Plane<ChromaPair>;
using ConstChromaPlane = Plane<const ChromaPair>;

// The same memory as elements of another size: a plane of pairs as bytes, say, or back.
template <typename To, typename From>
Plane<To> PlaneCast(Plane<From> plane) {
  return {reinterpret_cast<To*>(plane.data),
          static_cast<int>(plane.width * ptrdiff_t{sizeof(From)} / ptrdiff_t{sizeof(To)}),
          plane.height, plane.stride};
}

template <typename T>
Plane<typename Plane<T>::Byte> AsBytes(Plane<T> plane) {
  return PlaneCast<typename Plane<T>::Byte>(plane);
}

template <typename T>
void FillPlane(Plane<T> plane, std::type_identity_t<T> value) {
  for (int y : plane.Rows()) std::fill_n(plane.Row(y), plane.width, value);
}

// Fills `dst` from the top left of `src`, which is at least as large. The two are the same plane
// (and nothing is done) or do not overlap.
template <typename T>
void CopyPlane(Plane<const std::type_identity_t<T>> src, Plane<T> dst) {
  if (dst.width <= 0 || (src.data == dst.data && src.stride == dst.stride)) return;
  for (int y : dst.Rows()) std::memcpy(dst.Row(y), src.Row(y), dst.width * sizeof(T));
}

}  // namespace lumiset
