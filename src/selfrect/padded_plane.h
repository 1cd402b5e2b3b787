// A plane that can be read some way beyond its edges.
#pragma once

#include "base/buffer.h"
#include "base/mat_plane.h"

namespace lumiset {

enum class BorderFill {
  kMirror,  // without repeating the edge
  kZeros,
  kUnwritten,
};

// Owns its elements and the border around them.
template <typename T>
class PaddedPlane {
 public:
  // `border` is the columns on either side and the rows above and below. Nothing is initialised.
  Status Allocate(MemContext context, Size size, Size border) {
    border_ = border;
    return whole_.Allocate(context,
                           {size.width + 2 * border.width, size.height + 2 * border.height});
  }

  Status AllocateCopy(MemContext context, Plane<const T> source, Size border, BorderFill fill) {
    RETURN_IF_ERROR(Allocate(context, source.size(), border));
    CopyPlane(source, Interior());
    return FillBorder(fill);
  }

  Plane<T> Interior() const {
    return whole_.Crop({border_.width, border_.height, whole_.width - border_.width,
                        whole_.height - border_.height});
  }

  Status FillBorder(BorderFill fill) const {
    if (fill == BorderFill::kUnwritten) return Status::kOk;
    return CatchExceptions([&] {
      cv::copyMakeBorder(
          MatOf(Interior()), MatOf(whole_.View()), border_.height, border_.height, border_.width,
          border_.width,
          fill == BorderFill::kMirror ? cv::BORDER_REFLECT_101 : cv::BORDER_CONSTANT);
    });
  }

 private:
  PlaneBuffer<T> whole_;
  Size border_;
};

}  // namespace lumiset
