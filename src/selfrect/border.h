// What lies around a padded plane.
#pragma once

#include "base/mat_plane.h"
#include "base/padded_plane.h"

namespace lumiset {

enum class BorderFill {
  kMirror,  // without repeating the edge
  kZeros,
  kUnwritten,
};

template <typename T>
Status FillBorder(const PaddedPlane<T>& plane, BorderFill fill) {
  if (fill == BorderFill::kUnwritten) return Status::kOk;
  const Plane<T> whole = plane.WithMargin();
  const int cols = (whole.width - plane.width) / 2;
  const int rows = (whole.height - plane.height) / 2;
  return CatchExceptions([&] {
    cv::copyMakeBorder(MatOf<T>(plane), MatOf(whole), rows, rows, cols, cols,
                       fill == BorderFill::kMirror ? cv::BORDER_REFLECT_101 : cv::BORDER_CONSTANT);
  });
}

// Replaces `dst` by a copy of `src` with `border` columns and rows on either side.
template <typename T>
Status CopyWithBorder(MemContext context, Plane<const T> src, Size border, BorderFill fill,
                      PaddedPlane<T>& dst) {
  RETURN_IF_ERROR(dst.Allocate(context, src.size(), border));
  CopyPlane(src, dst);
  return FillBorder(dst, fill);
}

}  // namespace lumiset
