// Measures, from the pictures themselves, what the calibration has left misaligned in a pair.
#pragma once

#include <cstddef>
#include <vector>

#include "base/buffer.h"
#include "linear_algebra/homography.h"
#include "parallel/parallel_engine.h"
#include "selfrect/match_record.h"

namespace lumiset {

struct SelfRectification {
  // From a pixel of each image to its rectified position; the last elements are 1.
  Homography main = Homography::Identity();
  Homography aux = Homography::Identity();

  // Of x main - x auxiliary after rectification, in pixels, but for two strays at either end.
  int min_disparity = 0;
  int max_disparity = 0;

  // The corner pairs that end up on the same row, at their rectified positions.
  std::vector<MatchRecord> matches;
};

// Tracks corners of `main` into `aux`, which has the same size, and fits the camera rotations that
// bring them onto the same rows. `max_shift` bounds the distance between the two positions of a
// pair, and `focal` is the focal length, both in pixels of these planes. The pool may be null.
// kUnusableScene for a side below 20, too few corners that agree, or a poor fit. `out` is written
// only on success.
Status Rect_Estimate(ParallelEngine* pool, MemContext context, ConstPlane8 main, ConstPlane8 aux,
                     int max_shift, float focal, SelfRectification& out);

// The bytes that Rect_Estimate with a pool, and after it Rect_ApplyToPair, may take from an arena.
size_t Rect_WorkSize(Size size, bool with_chroma);

}  // namespace lumiset
