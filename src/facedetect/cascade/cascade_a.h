// Type-1 cascades, which verify a face in a small patch around it. Their features are differences
// of box sums, so one integral image serves windows of five sizes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "facedetect/cascade/box_feature.h"
#include "facedetect/cascade/cascade.h"

namespace lumiset {

// The patch is square, and scaled so that the face expected in it fills a window of this step.
inline constexpr int kPatchSide = 50;
inline constexpr int kPatchFaceStep = 2;
inline constexpr int kPatchFaceSide = ScaledLength(kWindowSide, ScaleOfStep(kPatchFaceStep));

// In a blob it is followed by its features, kind after kind: the rectangles, the value x norm of
// bin 0 and the scale. Then come the ScoreTables of the kinds that mirroring negates, and then,
// except in the second member of a pair, those of the other kinds.
struct StageHeaderA {
  int32_t feature_count;
  std::array<int32_t, kKindsA> kind_counts;
  int32_t threshold;
};

struct FeatureA {
  BoxFeature shape;
  Binning binning;
  const uint8_t* table;  // in a blob
};

struct FaceStageA {
  int32_t threshold;
  RowRange features;  // among those of the whole cascade
  int first_pair;
  int first_entry_word;
};

struct FaceCascadeA {
  MemContext context;
  Size window;
  Buffer<FaceStageA> stages;
  Buffer<FeatureA> features;

  // The boxes of all features: a row for each scale step and rotation.
  PlaneBuffer<BoxPair> pairs;
  // The same boxes as the stage kernels read them from the patch integral (see box_kernels.h), in
  // rows alike; and for unscaled windows, a packed word of each feature, a row for each rotation.
  PlaneBuffer<int32_t> entries;
  PlaneBuffer<uint32_t> packed;
  WindowContrast contrast;

  int StageCount() const { return static_cast<int>(stages.size()); }
  BoxPair* Pairs(int scale_step, FaceRotation rotation) const {
    return pairs.Row(scale_step * kRotations + rotation - 1);
  }
  int32_t* Entries(int scale_step, FaceRotation rotation) const {
    return entries.Row(scale_step * kRotations + rotation - 1);
  }
  std::span<const FeatureA> Features(const FaceStageA& stage) const {
    return std::span(features.data() + stage.features.first, stage.features.Count());
  }
};

// Null when memory runs out. The blob is trusted and must outlive the cascade. The second member of
// a pair, the mirror image of the first, takes the tables that it lacks from that `base`.
FaceCascadeA* FaceDetect_LoadCascadeA(MemContext context, const FaceCascadeA* base,
                                      const uint8_t* blob);
void FaceDetect_FreeCascadeA(FaceCascadeA* cascade);
using CascadeAOwner = Owner<FaceCascadeA, FaceDetect_FreeCascadeA>;

// Binds the cascade to the images that it will read, and scales and turns its features.
void FaceDetect_PrepareCascadeA(FaceCascadeA& cascade, const FaceIntegrals& integrals);

// Chooses the size of the windows to come.
void FaceDetect_SetScaleA(FaceCascadeA& cascade, double scale);

// Takes a window, which must lie inside the patch, through some of the stages. `scale_step` is that
// of the scale last set. A flat window fails at once.
Verdict FaceDetect_EvalWindowA(const FaceCascadeA& cascade, Point corner, FaceRotation rotation,
                               int scale_step, RowRange stages);

// The same cascades can judge the unscaled windows of a pyramid level, from its 16-bit integral.
// A box that sums to 2^16 or more then wraps around. Positions are y x 512 + x in the functions
// named Offsets and 512, and y x 256 + x in those named XY and 256. The scale must be set to 1.0.
void FaceDetect_NormalizeOffsetsA(const FaceCascadeA& cascade, std::span<FaceWindowEntry> windows);
void FaceDetect_NormalizeXYA(const FaceCascadeA& cascade, std::span<FaceWindowEntry> windows);

// From `first_stage` to the last; the score is a mean over all the cascade's stages.
Verdict FaceDetect_EvalPackedA512(const FaceCascadeA& cascade, FaceWindowEntry window,
                                  FaceRotation rotation, int first_stage);
Verdict FaceDetect_EvalPackedA256(const FaceCascadeA& cascade, FaceWindowEntry window,
                                  FaceRotation rotation, int first_stage);

}  // namespace lumiset
