// All that the estimator and a matcher running in the background share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/faces.h"
#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

// A copy of the faces of one video frame.
struct FaceTable {
  static constexpr int kCapacity = 16;

  // Keeps the first kCapacity. A set without arrays has no faces, whatever its count.
  static FaceTable CopyOf(const FaceSet& set) {
    FaceTable table;
    if (!set.rects || !set.angles) return table;
    table.count = std::clamp(set.count, 0, kCapacity);
    std::copy_n(set.rects, table.count, table.rects.begin());
    std::copy_n(set.angles, table.count, table.angles.begin());
    return table;
  }

  FaceSet View() const { return {rects.data(), angles.data(), count}; }

  std::array<FaceRect, kCapacity> rects = {};
  std::array<uint32_t, kCapacity> angles = {};
  int count = 0;
};

// A displacement of the whole picture, in pixels of the matching size.
struct GlobalShift {
  float x = 0;
  float y = 0;
};

enum class SceneVerdict {
  kUndecided,  // the last verdict stands
  kTextured,
  kFlat,  // one camera sees far less than the other; the pair must be rectified anew
};

// One pair to match. The estimator fills in the inputs when it submits the job, and touches neither
// the record nor its planes again until the job has ended.
struct MatcherJob {
  // The rectified pair, the main image's colours and the result: all packed, at the matching size.
  // A matcher may overwrite the pair.
  Plane8 main;
  Plane8 aux;
  ImageDescriptor main_color = {};  // three bytes a pixel
  Plane8 map;                       // larger is farther; written only by a job that succeeds

  int rotation = 0;       // in quarter turns, 0 to 3
  int min_disparity = 0;  // both inclusive
  int max_disparity = 0;

  FaceTable faces;
  Size frame_size;  // of the main frame, in whose pixels the faces are given

  GlobalShift motion;      // from the frame of the previous map to this one
  float blend_weight = 0;  // this map's share when it is blended with the previous one

  // Set by every job, also one that fails.
  SceneVerdict verdict = SceneVerdict::kUndecided;
};

}  // namespace lumiset
