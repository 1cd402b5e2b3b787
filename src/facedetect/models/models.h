// The trained cascades that are built into the library; see docs/face-models.md.
#pragma once

#include <array>

#include "base/status.h"
#include "facedetect/cascade/cascade_a.h"
#include "facedetect/cascade/cascade_b.h"

namespace lumiset {

// Left and right are those of an upright image. Each right view mirrors the one before it.
enum FaceView : int { kFrontView, kHalfLeftView, kHalfRightView, kLeftView, kRightView };
inline constexpr int kFaceViews = 5;

struct FaceModels {
  // Loads all ten and binds them to their images; kFailure if one cannot be loaded.
  Status Load(MemContext context, const FaceIntegrals& integrals, const FeaturePlanes& planes);

  std::array<CascadeAOwner, kFaceViews> verifiers;
  std::array<CascadeBOwner, kFaceViews> scanners;
};

}  // namespace lumiset
