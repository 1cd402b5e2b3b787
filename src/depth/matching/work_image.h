// The main view at the matcher's reduced scale.
#pragma once

#include "base/buffer.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Takes the top left element of each block of `step` x `step`.
template <typename T>
void StereoDecimate_Rows(Plane<const T> src, Plane<T> dst, int step, RowRange rows) {
  for (int y : rows) {
    const T* __restrict in = src.Row(y * step);
    T* __restrict out = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) out[x] = in[x * step];
  }
}

inline void Decimate2x(ConstPlane8 src, Plane8 dst) {
  StereoDecimate_Rows(src, dst, 2, dst.Rows());
}

// Fills `bgr`, whose sides are the luma's divided by `step`, from an NV21 image.
Status MakeWorkImage(ParallelEngine* pool, MemContext mem, ConstPlane8 luma, ConstChromaPlane vu,
                     int step, Plane<Pixel3> bgr);

// Luma by Q14 weights, in four bands at most.
Status GreyFromBgr24_Parallel(ParallelEngine* pool, int bands, Plane<const Pixel3> bgr,
                              Plane8 grey);

}  // namespace lumiset
