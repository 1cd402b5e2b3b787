// A plane that can be read and written some way beyond its edges.
#pragma once

#include "base/buffer.h"

namespace lumiset {

// Owns a plane and a margin around it. As a Plane it is the part inside the margin.
template <typename T>
class PaddedPlane : public Plane<T> {
 public:
  // `margin` is the room on either side, and above and below. Nothing is initialised.
  Status Allocate(MemContext mem, Size size, Size margin) {
    RETURN_IF_ERROR(
        whole_.Allocate(mem, {size.width + 2 * margin.width, size.height + 2 * margin.height}));
    static_cast<Plane<T>&>(*this) = whole_.Crop(Rect::At({margin.width, margin.height}, size));
    return Status::kOk;
  }

  Plane<T> WithMargin() const { return whole_; }

 private:
  PlaneBuffer<T> whole_;
};

}  // namespace lumiset
