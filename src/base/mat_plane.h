// Between planes and OpenCV's matrices. Neither direction copies or owns anything.
#pragma once

#include <opencv2/core.hpp>

#include "base/plane.h"

namespace lumiset {

// T must have the size of the matrix's element, all channels together.
template <typename T>
Plane<T> PlaneOf(const cv::Mat& mat) {
  return {reinterpret_cast<T*>(mat.data), mat.cols, mat.rows, static_cast<ptrdiff_t>(mat.step[0])};
}

template <typename T>
inline constexpr int kMatType = cv::traits::Type<T>::value;
template <>
inline constexpr int kMatType<uint32_t> = CV_32SC1;
template <>
inline constexpr int kMatType<ChromaPair> = CV_8UC2;
template <>
inline constexpr int kMatType<Pixel3> = CV_8UC3;

// OpenCV has no read-only matrix: that of a const plane must only be read.
template <typename T>
cv::Mat MatOf(Plane<T> plane) {
  using Element = std::remove_const_t<T>;
  return cv::Mat(plane.height, plane.width, kMatType<Element>, const_cast<Element*>(plane.data),
                 static_cast<size_t>(plane.stride));
}

}  // namespace lumiset
