// From the caller's images to the planes that the depth stages work on.
#pragma once

#include "base/buffer.h"
#include "lumiset/records.h"
#include "parallel/parallel_engine.h"
#include "still/working_geometry.h"

namespace lumiset {

// The main image at the processing size, whose edges the refinement follows.
struct GuideImage {
  PlaneBuffer<uint8_t> luma;
  PlaneBuffer<ChromaPair> chroma;  // V, U
  PlaneBuffer<Pixel3> colour;      // B, G, R
};

// The two views that are matched, alike in brightness.
struct WorkingPair {
  PlaneBuffer<uint8_t> main_luma;
  PlaneBuffer<ChromaPair> main_chroma;  // V, U, at half the size
  PlaneBuffer<uint8_t> aux_luma;        // may have a margin around the main view's size
};

enum class ChromaDetail {
  kHalf,
  kFull,  // a pair for every pixel, if the image has as many
};

// Reduces an NV21 or NV12 image to `size`, whose sides are even. An image that is no wider is cut
// instead, and never enlarged.
Status PrepareInputMats(ParallelEngine* pool, const ImageDescriptor& image, Size size,
                        ChromaDetail detail, GuideImage& out);

// Warps two images, of the sizes that `geometry` is for, through its maps.
Status RectifyImage(ParallelEngine* pool, const WorkingGeometry& geometry,
                    const ImageDescriptor& main, const ImageDescriptor& aux, WorkingPair& out);

// Without a calibration the auxiliary image is only resized to the guide.
Status PrepareUncalibratedPair(ParallelEngine* pool, const GuideImage& guide,
                               const ImageDescriptor& aux, WorkingPair& out);

}  // namespace lumiset
