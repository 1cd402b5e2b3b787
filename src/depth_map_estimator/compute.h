// The ways from a map at the matching size back into the main camera's working image.
#pragma once

#include "depth_map_estimator/depth_map_estimator.h"

namespace lumiset {

struct EstimatorPlanes;

// Older variants of Compute, which always match in software. This one measures the motion at the
// matching size, and only resizes the map into the result image.
[[nodiscard]] EstimateStatus DepthMapEstimator_ComputeFullSize(DepthMapEstimator& estimator,
                                                               const ImageDescriptor& main,
                                                               const ImageDescriptor& aux,
                                                               uint32_t flags);

// For a caller that rectifies apart: while the estimator needs rectifying, it only keeps the pair
// at the working size for DepthMapEstimator_Rerectify and gives kStoredForRectify. Otherwise it is
// Compute without the check of the rectification, with the motion measured at the matching size.
[[nodiscard]] EstimateStatus DepthMapEstimator_ComputePrepared(DepthMapEstimator& estimator,
                                                               const ImageDescriptor& main,
                                                               const ImageDescriptor& aux,
                                                               uint32_t flags);

// Smooths the matcher's own map, which the next Compute collects, after waiting for it; then
// writes the shifted map into the result image as Compute does.
Status DepthMapEstimator_SmoothAndWarp(DepthMapEstimator& estimator);

// The record of the matching-size colour image that a job is given, in the working format for
// frames of `frame_format`: packed 24-bit colours stay as they are, all else becomes luma first.
ImageDescriptor DepthMapEstimator_SetColorPitches(const EstimatorPlanes& planes,
                                                  uint32_t frame_format);

// Writes the shifted map into the result image.
void DepthMapEstimator_WarpBack(DepthMapEstimator& estimator);

// Sends the matcher's own map through the same homography in place, after waiting for it.
Status DepthMapEstimator_WarpJobMap(DepthMapEstimator& estimator);

}  // namespace lumiset
