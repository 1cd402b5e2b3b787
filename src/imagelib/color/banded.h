// The colour conversions of the still path, run in bands on a pool (or on this thread without
// one). Each returns its kernel's status.
#pragma once

#include "base/status.h"
#include "lumiset/records.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

Status Bgr24ToNv21_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst);
Status Rgb24ToNv21_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst);
Status Nv21ToBgr24_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst);
Status Nv21ToRgb24_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst);
Status Bgr24ToYuyv_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst);

// The same for any pair of formats that ColorCvt_Convert offers, but for quarter-size chroma.
Status ColorCvt_Convert_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                                 const ImageDescriptor& dst);

}  // namespace lumiset
