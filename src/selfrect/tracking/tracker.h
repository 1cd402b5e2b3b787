// Follows points from one image into another by the pyramidal method of Lucas and Kanade.
#pragma once

#include <span>

#include "selfrect/tracking/pyramid.h"

namespace lumiset {

enum class TrackError {
  kNone,
  kMeanDifference,  // between the two windows, in grey levels
  kMinEigenvalue,   // of the first window's tensor, per pixel
};

struct TrackOptions {
  Size window = {21, 21};  // at least 3 x 3
  int max_level = 3;
  int max_iterations = 30;        // on each level; at most 100
  double epsilon = 0.01;          // a step this short is the last; at most 10 pixels
  double min_eigenvalue = 1e-4;   // a window below it is too flat to be followed
  bool use_initial_flow = false;  // start from `to` instead of `from`
  TrackError error = TrackError::kNone;
};

struct Track {
  cv::Point2f from;
  cv::Point2f to;
  bool found = false;
  float error = 0;
};

// Finds where each track's `from` in `first` lies in `second`, which has the same size. A track is
// lost if, at full resolution, its window is flat or wholly outside the image.
Status PyrLK_Track(ParallelEngine* pool, MemContext context, ConstPlane8 first, ConstPlane8 second,
                   std::span<Track> tracks, const TrackOptions& options = {});

// The same on pyramids that were built for this window. Derivatives of `first` are used if present.
Status PyrLK_Track(ParallelEngine* pool, MemContext context, const TrackerPyramid& first,
                   const TrackerPyramid& second, std::span<Track> tracks,
                   const TrackOptions& options = {});

}  // namespace lumiset
