// Type-2 cascades, which scan the pyramid. A feature compares one to four pixels with as many
// others, each from the level image or from a plane of its block means.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "facedetect/cascade/cascade.h"

namespace lumiset {

// A feature of kind m adds m references and subtracts m.
inline constexpr int kKindsB = 4;

// Plane k holds the means of blocks of 2^k x 2^k pixels; plane 0 is the level image. The planes
// have one stride and lie in one allocation.
inline constexpr int kFeaturePlanes = 4;
using FeaturePlanes = std::array<Plane8, kFeaturePlanes>;

// A block of the window, named by its top left pixel and the plane that holds its mean.
struct PixelReference {
  int x = 0;
  int y = 0;
  int plane = 0;

  static constexpr PixelReference Unpack(uint16_t bits) {
    return {bits & 31, bits >> 5 & 31, bits >> 10};
  }
  constexpr uint16_t Pack() const { return static_cast<uint16_t>(x | y << 5 | plane << 10); }
  constexpr int Side() const { return 1 << plane; }
  constexpr Rect Block() const { return Rect::At({x, y}, {Side(), Side()}); }
};

// In a blob it is followed by the packed references of its features, kind after kind, and then,
// except in the second member of a pair, by a Binning for each and a ScoreTable for each.
struct StageHeaderB {
  int32_t feature_count;
  int32_t threshold;
  std::array<int32_t, kKindsB> kind_counts;
};

struct FaceStageB {
  StageHeaderB header;
  int first_reference;  // among those of the whole cascade
  int reference_count;
  const uint8_t* references;  // these three point into a blob
  const uint8_t* binnings;
  const uint8_t* tables;
};

struct FaceCascadeB {
  MemContext context;
  Size window;
  Buffer<FaceStageB> stages;

  // For each rotation, the distance of every reference from a window's corner in `level`.
  PlaneBuffer<int32_t> offsets;
  ConstPlane8 level;
  WindowContrast contrast;

  // Filled only by FaceDetect_PrepareCascadeBPacked, for each of its two sets of planes: for each
  // rotation, a word for every two references, with the offset of the first in its low 16 bits.
  // Offsets wrap around at 2^16, so that planes must be small.
  std::array<PlaneBuffer<uint32_t>, 2> packed;
  std::array<ConstPlane8, 2> packed_levels;

  int StageCount() const { return static_cast<int>(stages.size()); }
};

// Null when memory runs out. The blob is trusted and must outlive the cascade. The second member of
// a pair, the mirror image of the first, takes its tables from that `base`.
FaceCascadeB* FaceDetect_LoadCascadeB(MemContext context, const FaceCascadeB* base,
                                      const uint8_t* blob);
void FaceDetect_FreeCascadeB(FaceCascadeB* cascade);
using CascadeBOwner = Owner<FaceCascadeB, FaceDetect_FreeCascadeB>;

// Binds the cascade to the images that it will read.
void FaceDetect_PrepareCascadeB(FaceCascadeB& cascade, const FaceIntegrals& integrals,
                                const FeaturePlanes& planes);

// Binds the cascade to the two sets of planes of its packed tables instead.
void FaceDetect_PrepareCascadeBPacked(FaceCascadeB& cascade, const FaceIntegrals& integrals,
                                      const FeaturePlanes& first, const FeaturePlanes& second);

// Must be called, with 1.0 for a level's windows, before they are normalised.
void FaceDetect_SetScaleB(FaceCascadeB& cascade, double scale);

// Fills in the norms, which serve every cascade and rotation.
void FaceDetect_NormalizeWindows(const FaceCascadeB& cascade, std::span<FaceWindowEntry> windows);

// The same for positions packed as y x 256 + x.
void FaceDetect_NormalizeXYB(const FaceCascadeB& cascade, std::span<FaceWindowEntry> windows);

// Takes a window, which must lie inside the level, through some of the stages.
Verdict FaceDetect_EvalWindowB(const FaceCascadeB& cascade, FaceWindowEntry window,
                               FaceRotation rotation, RowRange stages);

// The score of one stage for the window at `origin`, from the packed words of its references.
int32_t FaceDetect_StageScorePacked(const FaceStageB& stage, const uint32_t* words, int32_t norm,
                                    const uint8_t* origin);

// As FaceDetect_EvalWindowB from `first_stage` to the last, on the first set of packed planes, for
// a window whose position is y x 256 + x. The score is a mean over all the cascade's stages.
Verdict FaceDetect_EvalEntryBPacked(const FaceCascadeB& cascade, FaceWindowEntry window,
                                    FaceRotation rotation, int first_stage);

// As FaceDetect_EvalWindowB through all stages, on the second set of packed planes, for an unscaled
// window whose norm they take themselves; the scale must be set to 1.0. A flat window fails at once
// with a score of 0. The first takes a window as flat when its spread (see WindowContrast) is not
// above 0, and its root from the table alone; the second only when the spread, taken as unsigned,
// is 0, and the root from 2^31 on exactly.
Verdict FaceDetect_EvalWindowBAlt(const FaceCascadeB& cascade, Point corner, FaceRotation rotation);
Verdict FaceDetect_EvalWindowBAlt2(const FaceCascadeB& cascade, Point corner,
                                   FaceRotation rotation);

}  // namespace lumiset
