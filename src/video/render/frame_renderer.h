// Renders frames of one size. The blur is made at a quarter of that size and mixed in at half of
// it; only the subject's luma is touched at full size. A frame allocates nothing.
#pragma once

#include "base/arena.h"
#include "video/render/depth_estimate.h"
#include "video/render/layers.h"
#include "video/render/resample.h"
#include "video/render/settings.h"
#include "video/render/strength.h"

namespace lumiset {

class FrameRenderer {
 public:
  // The frame's sides are at least 8. `pool` may be null, and otherwise outlives this.
  Status Prepare(MemContext context, ParallelEngine* pool, Size frame, Size map);

  // Must have succeeded before a frame is rendered into its own planes.
  Status AllowInPlace();

  // `focus` is a level of the estimate's map, which must have a range; `level` is 1 to 100.
  Status Render(const RenderSettings& settings, const DepthEstimate& estimate, int focus, int level,
                const ImageDescriptor& main, const ImageDescriptor& out);

  // For a frame that was passed on unblurred: the blur of the next ones fades in from nothing.
  void NoteSharpFrame();

 private:
  Status UpdateStrength(const RenderSettings& settings, ConstPlane8 map,
                        const FocusExtents& extents, int level);
  Status ResampleStrength();

  MemContext context_ = kProcessHeap;
  ParallelEngine* pool_ = nullptr;
  Size frame_size_;
  Arena work_area_;

  // At the map's size.
  PlaneBuffer<uint8_t> raw_;
  PlaneBuffer<uint8_t> smoothed_;
  PlaneBuffer<uint8_t> strength_;  // of the latest frame, if `has_strength_`
  bool has_strength_ = false;

  ResizeTable resize_table_;
  PlaneBuffer<uint8_t> half_strength_;
  Layer half_;
  Layer quarter_;
  Layer blurred_quarter_;
  Layer blurred_half_;
  PlaneBuffer<uint8_t> planar_chroma_;  // the half layer's chroma, taken apart for YV12
  PlaneBuffer<uint8_t> luma_copy_;
};

}  // namespace lumiset
