/*
 * Works out the sizes and byte counts that follow from a camera frame. The frame is reduced to a
 * working size, from which come the scales and size for matching as well as the memory needed.
 * Lengths are cut to whole pixels rather than rounded, so maps and planes agree only if they use
 * the same scales.
 */
#include "depth_map_estimator/sizes.h"

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kPreviewLimit = 500;
constexpr int kCaptureLimit = 1100;
constexpr float kAcrossBaselineScale = 0.8f;
constexpr int kHardwareWidthMultiple = 128;

int Scaled(int length, float scale) { return static_cast<int>(static_cast<float>(length) * scale); }

// The scale that takes a width down to one that suits the hardware.
float HardwareScale(int width) {
  if (width % kHardwareWidthMultiple == 0) return 1;
  return static_cast<float>(RoundDown(width, kHardwareWidthMultiple)) / static_cast<float>(width);
}

}  // namespace

// The divisor is a whole number: a 4000 x 3000 frame is divided by 4 for a capture, giving 1000 x
// 750, and by 8 for a preview, giving 500 x 374 once the height is made even. A frame within the
// limit is returned as it is, even with an odd height.
Size WorkingSize_Fit(Size frame, EstimatorMode mode) {
  const int limit = mode == EstimatorMode::kPreview ? kPreviewLimit : kCaptureLimit;
  const int factor = CeilDiv(std::max(frame.width, frame.height), limit);
  return factor <= 1 ? frame : Size{frame.width / factor, RoundDown(frame.height / factor, 2)};
}

AxisScales MatchingScales(Size working, EstimatorMode mode, MatcherKind matcher, int rotation,
                          int scale_mode) {
  const bool preview = mode == EstimatorMode::kPreview;
  const bool aligned = preview && matcher == MatcherKind::kHardware;
  const float along = scale_mode == kScaleModeHalved ? 0.5f : 1.0f;
  const float across = preview ? kAcrossBaselineScale : 1.0f;
  if (!HasVerticalBaseline(rotation)) {
    return {aligned ? HardwareScale(working.width) * along : along, across};
  }
  // With a vertical baseline the width lies across it and would be scaled by 0.8. That stands for
  // 480, which gives 384, but 500 would give 400, so 0.768 replaces it.
  const bool fits = Scaled(working.width, across) % kHardwareWidthMultiple == 0;
  return {aligned && !fits ? HardwareScale(working.width) : across, along};
}

Size MatchingSize(Size working, AxisScales scales) {
  return {Scaled(working.width, scales.x), Scaled(working.height, scales.y)};
}

// Computed in float, so results above 2^24 are rounded; near 80 million they go in steps of 8.
size_t DepthMapEstimator_WorkBlockSize(Size working) {
  return static_cast<size_t>(107.0f * static_cast<float>(working.Area()) + 320.0f);
}

size_t DepthMapEstimator_ScratchSize(Size working) {
  const size_t for_planes = 9 * working.Area();
  const size_t for_tables = 4 * (static_cast<size_t>(working.width) + 4001) + 68000;
  // The larger need decides. The tables win for small images: 100 x 90 needs 81000 bytes for
  // planes against 84404.
  return std::max(for_planes, for_tables) + 672000;
}

uint32_t DepthMapEstimator_GetMemSize(Size main_size, EstimatorMode mode) {
  constexpr size_t kRecordBytes = 2912;
  const Size working = WorkingSize_Fit(main_size, mode);
  // Takes the frame's size, not the working one, and saturates instead of wrapping. A capture of
  // 4000 x 3000 works at 1000 x 750 and needs 80250320 + 2912 + 7422000 = 87675232 bytes.
  return Saturate<uint32_t>(DepthMapEstimator_WorkBlockSize(working) + kRecordBytes +
                            DepthMapEstimator_ScratchSize(working));
}

}  // namespace lumiset
