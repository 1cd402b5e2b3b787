// The stage kernels of type-1 cascades, one for each rotation. A kernel reads a feature's boxes
// from a few words at offsets from the window's corner in an integral image: the corner of one box,
// the extents of one part of it along a row and down a column, and, for the kinds that place two
// boxes apart, the corner (and for transposed twins the extents) of the other. A corner is the one
// from which the kernel of its rotation extends the box, so that no kernel has to turn anything.
#pragma once

#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "facedetect/cascade/box_feature.h"
#include "facedetect/cascade/cascade.h"
#include "facedetect/cascade/cascade_a.h"

namespace lumiset {

// A feature's boxes as a kernel reads them, in window pixels.
struct BoxEntry {
  Point corner;
  Size part;  // of the corner's box, or of one of its equal parts
  Point second_corner;
  Size second_part;  // of transposed twins only

  // The words of an integral whose rows are `pitch` entries apart.
  struct Words {
    int32_t corner, across, down, second_corner, second_across, second_down;
  };
  Words At(int pitch) const {
    const auto offset = [pitch](Point point) { return point.x + point.y * pitch; };
    return {offset(corner),        part.width,        part.height * pitch,
            offset(second_corner), second_part.width, second_part.height * pitch};
  }
};

// 3 for the kinds with one corner, 6 for transposed twins and 4 for the other kinds with two.
constexpr int EntryWords(BoxKind kind) {
  if (kind <= BoxKind::kChequer) return 3;
  return kind == BoxKind::kTransposed ? 6 : 4;
}

// The entry of a feature from its PairCount pairs, turned by `rotation` in their window.
BoxEntry EntryOfPairs(BoxKind kind, const BoxPair* pairs, FaceRotation rotation);

// Writes EntryWords(kind) words and returns the end.
int32_t* StoreEntry(BoxKind kind, const BoxEntry& entry, int pitch, int32_t* words);

// One word for an unscaled window, whose corners and extents need 5 bits each; one corner may take
// 10 bits. Transposed twins keep the second box's extents as the first one's, transposed.
uint32_t PackEntry(BoxKind kind, const BoxEntry& entry);
BoxEntry UnpackEntry(BoxKind kind, uint32_t word);

// The score of a stage, whose `features` are those of the cascade, for the window whose corner is
// `origin` in the patch integral that `entries` were stored for.
using StageKernelA = int32_t (*)(std::span<const FeatureA> features, const int32_t* entries,
                                 int32_t norm, const uint32_t* origin);
int32_t FaceDetect_StageScoreA_R1(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin);
int32_t FaceDetect_StageScoreA_R2(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin);
int32_t FaceDetect_StageScoreA_R3(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin);
int32_t FaceDetect_StageScoreA_R4(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin);
inline constexpr StageKernelA kStageKernelsA[kRotations] = {
    FaceDetect_StageScoreA_R1, FaceDetect_StageScoreA_R2, FaceDetect_StageScoreA_R3,
    FaceDetect_StageScoreA_R4};

// The same over one packed word of each feature and a 16-bit integral of rows 512 or 256 entries
// apart, or of any `pitch`. Every box sum wraps around at 2^16 before it is weighted, so a score is
// the plain one only where no box sums to more.
int32_t FaceDetect_StagePackedA512(FaceRotation rotation, std::span<const FeatureA> features,
                                   const uint32_t* words, int32_t norm, const uint16_t* origin);
int32_t FaceDetect_StagePackedA256(FaceRotation rotation, std::span<const FeatureA> features,
                                   const uint32_t* words, int32_t norm, const uint16_t* origin);
int32_t StagePackedA(FaceRotation rotation, std::span<const FeatureA> features,
                     const uint32_t* words, int pitch, int32_t norm, const uint16_t* origin);

}  // namespace lumiset
