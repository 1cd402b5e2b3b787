// Every image and window list that a run needs, allocated once.
#pragma once

#include <span>

#include "base/status.h"
#include "facedetect/cascade/cascade_b.h"
#include "facedetect/memory/face_arena.h"

namespace lumiset {

// Each image has the largest size that it can need; a run uses its top left.
struct FaceWorkspace {
  // For working images of up to `long_side` pixels each way.
  Status Allocate(MemContext context, int long_side);

  FaceArenaOwner arena;
  FaceImage<uint8_t> working;
  FaceImage<uint8_t> mask;
  FaceImage<uint8_t> patch;
  FeaturePlanes planes;
  FaceIntegrals integrals;

  // Room for all windows of a level, twice: those listed, and those that pass the first stages.
  std::span<FaceWindowEntry> listed;
  std::span<FaceWindowEntry> promising;
};

}  // namespace lumiset
