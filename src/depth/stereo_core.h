// From a rectified pair to a raw map of disparity levels.
#pragma once

#include <array>
#include <span>

#include "base/buffer.h"
#include "depth/confidence.h"
#include "parallel/parallel_engine.h"
#include "selfrect/match_record.h"

namespace lumiset {

// The main camera is the left one: disparity is x main - x auxiliary.
struct StereoInput {
  ConstPlane8 main_luma;
  ConstPlane8 aux_luma;          // of the same size
  ConstChromaPlane main_chroma;  // V, U, at half that size
  FaceArrays faces;              // read only with `face_refine`
  bool face_refine = false;      // trusts doubtful matches that are smooth across a face
  int cost_mode = 1;             // 1 census, 2 prefiltered absolute difference, 3 both

  // The tracked corners and the disparities, in pixels, that they span.
  std::span<const MatchRecord> matches;
  int min_disparity = 0;
  int max_disparity = 0;

  // Row-major; takes a position in `main_luma` to its position in the output planes.
  std::array<double, 9> back_homography = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The caller's planes, all of the lumas' size. In the maps a larger value is farther, and 0 is no
// value.
struct StereoOutput {
  Plane8 map;
  WeightPlane weights;  // at least 1
  Plane8 map_copy;      // `map` before its far holes were filled
  Plane8 raw_map;       // with the doubtful matches left in
  Plane8 texture;       // the mean horizontal gradient around each pixel, 0 to 31

  int disparity_count = 0;  // how many were searched
  int shift = 0;            // the pixels added to every disparity to make it positive
};

// Matches at half size, drops what is implausible, and warps the results back. kUnusableScene if
// the disparities span less than 4 pixels, or the width is not above their count. After a failure
// the planes hold nothing of use.
Status StereoCore_Run(ParallelEngine* pool, MemContext mem, const StereoInput& input,
                      StereoOutput& output);

// The bytes that StereoCore_Run may take from `mem` for lumas of this size.
size_t DisparityWorkSize(Size size, int cost_mode, int disparity_count);

}  // namespace lumiset
