// Bilinear resizing with centred pixels and weights of 7 bits.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// The tables and row buffers for one pair of sizes.
class BilinearResizer {
 public:
  // The sizes are in pixels, and neither is empty.
  Status Prepare(MemContext context, Size src, Size dst, int channels);

  // Writes some rows of `dst`. The planes are the bytes of images of the prepared sizes.
  void Run(ConstPlane8 src, Plane8 dst, RowRange rows);

 private:
  // Two neighbouring samples, and the second's share.
  struct Tap {
    int32_t first;
    int32_t second;
    int32_t weight;
  };

  static Tap TapFor(int index, int src_length, int dst_length);
  const uint16_t* Widened(ConstPlane8 src, int y);

  Buffer<Tap> columns_;         // one for each byte of a row
  PlaneBuffer<uint16_t> rows_;  // the last even and the last odd source row, resized across
  int held_[2] = {};
};

// Fills `dst` from all of `src`, both given as bytes with `channels` to a pixel. Equal sizes give a
// copy. On failure nothing is written.
Status Resize_BilinearChannels(MemContext context, ConstPlane8 src, Plane8 dst, int channels);

// One channel, under the name that the matchers use and under that of the motion estimate.
inline Status Resize_BilinearU8(MemContext context, ConstPlane8 src, Plane8 dst) {
  return Resize_BilinearChannels(context, src, dst, 1);
}
inline Status Resize_BilinearPlane(MemContext context, ConstPlane8 src, Plane8 dst) {
  return Resize_BilinearU8(context, src, dst);
}

// Writes `rows` of `dst`: the source scaled into `target`, which lies inside `dst`, and 0 around
// it. `resizer` is prepared only if `rebuild` is set, which is then cleared.
Status Resize_BilinearPlaneRect(MemContext context, BilinearResizer& resizer, bool& rebuild,
                                ConstPlane8 src, Plane8 dst, RowRange rows, const Rect& target);

}  // namespace lumiset
