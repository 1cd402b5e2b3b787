// The video path's stereo engine: pairs of frames in, an 8-bit map out, smaller values nearer.
//
// It knows three sizes. The frames have the caller's. The working size is the main frame's divided
// by a whole factor; the calibrated maps and the result have it. The matching size, at which the
// matcher works, is the working size scaled down a little more along each axis.
//
// An estimator is used by one thread at a time; its matcher runs on a thread of its own.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/faces.h"
#include "base/module_version.h"
#include "lumiset/records.h"

namespace lumiset {

struct CaliRecord;
struct CameraInfoRecord;
struct DepthMapEstimator;

enum class EstimatorMode : int32_t {
  kPreview = 0,  // works within 500 x 500 and keeps a rectification until it is reset
  kCapture = 1,  // works within 1100 x 1100 and rectifies every pair anew
};

// The codes are those that the video engine hands on to its caller.
enum class EstimateStatus : int32_t {
  kOk = 0,
  kBadArgument = 1,
  kOutOfMemory = -1,
  kNotRectified = 2,       // no usable rectification or disparity range, or no first map
  kFlatScene = 5,          // one camera sees far less than the other, as when a finger covers it
  kStoredForRectify = 15,  // the pair is kept, to be rectified apart
};

enum class MatcherKind : int32_t {
  kCensus = 0,    // in software
  kHardware = 1,  // the default
};

// The scale mode that halves the matching size along the baseline; all others leave it alone.
inline constexpr int kScaleModeHalved = 2;

// Null for a main side outside 9 to 16000, an unknown mode, or lack of memory or threads. Without
// a calibration the cameras count as centred and parallel.
DepthMapEstimator* DepthMapEstimator_Create(MemContext context, Size main_size, Size aux_size,
                                            EstimatorMode mode, const CaliRecord* calibration);

// Waits for the matcher first. Null is accepted.
void DepthMapEstimator_Destroy(DepthMapEstimator* estimator);

using EstimatorOwner = Owner<DepthMapEstimator, DepthMapEstimator_Destroy>;

// The device's rotation in quarter turns, 0 to 3, from which the matching size follows. It must be
// set before the first Compute, and makes the next one start over.
void DepthMapEstimator_SetRotation(DepthMapEstimator& estimator, int rotation);

// Any value but kHardware selects kCensus. The matching size follows at the next SetRotation.
void DepthMapEstimator_SetMatcher(DepthMapEstimator& estimator, MatcherKind matcher);

// Also sets the present rotation again.
void DepthMapEstimator_SetScaleMode(DepthMapEstimator& estimator, int scale_mode);

// With `enable`, the next SetImageInfo takes the lenses' distortion from these profiles.
void DepthMapEstimator_SetDistortion(DepthMapEstimator& estimator, const DistortionCoef& main,
                                     const DistortionCoef& aux, bool enable);

// Builds the calibrated maps, without which no pair can be rectified.
Status DepthMapEstimator_SetImageInfo(DepthMapEstimator& estimator, const CameraInfoRecord& info);

// Copies the first 16 faces, in pixels of the main frame, for the next matcher job.
void DepthMapEstimator_SetFaces(DepthMapEstimator& estimator, const FaceSet& faces);

// Waits for the matcher and forgets the maps, the motion and the faces. The best rectification so
// far is kept, to be compared with the next.
void DepthMapEstimator_Reset(DepthMapEstimator& estimator);

// Flags of Compute. With any but exactly kComputeFixedRange the rectification is left as it is.
inline constexpr uint32_t kComputeSkipWarp = 1;     // the result image is not produced
inline constexpr uint32_t kComputeFixedRange = 16;  // sets the range to -30..90, which is refused

// Brings the result image up to date with a pair of frames of one format, which are not referred
// to afterwards. The first call after creation or a reset waits for the matcher. Later ones return
// at once with the last map, moved as the scene has moved, and start the matcher if it is idle.
[[nodiscard]] EstimateStatus DepthMapEstimator_Compute(DepthMapEstimator& estimator,
                                                       const ImageDescriptor& main,
                                                       const ImageDescriptor& aux, uint32_t flags);

// The map: gray, at the working size, valid until the next Compute or Reset.
const ImageDescriptor& DepthMapEstimator_GetResultImage(const DepthMapEstimator& estimator);

struct DepthMapResult {
  Size size;
  uint8_t* map8 = nullptr;  // both packed
  uint16_t* map16 = nullptr;
};

enum class ResultKind { k8Bit = 0, k16Bit = 1 };

// Copies the map into one of the record's two planes, which later Computes leave alone.
const DepthMapResult& DepthMapEstimator_GetResultMap(DepthMapEstimator& estimator, ResultKind kind);

// The colour working images at the working size, which Compute gives a format and a caller may
// fill. One in luma-first YUV24 is rewritten as NV21 in its own bytes, with each chroma pair from
// the top left pixel of its 2 x 2 block; one of another format is given back as it is.
const ImageDescriptor& DepthMapEstimator_MainColorToNV21(DepthMapEstimator& estimator);
const ImageDescriptor& DepthMapEstimator_AuxColorToNV21(DepthMapEstimator& estimator);

// The ends of the range of disparities that is searched, both inclusive.
int DepthMapEstimator_GetMinDisparity(const DepthMapEstimator& estimator);
int DepthMapEstimator_GetMaxDisparity(const DepthMapEstimator& estimator);

// The map's levels to a pixel of disparity; 0 while the range's ends are equal.
int DepthMapEstimator_GetLevelStep(const DepthMapEstimator& estimator);

// Whether the map's nearest and farthest tenths lie at different disparities.
bool DepthMapEstimator_HasDepthSpread(const DepthMapEstimator& estimator);

// The bytes to set aside for an estimator, not counting those of its matcher.
uint32_t DepthMapEstimator_GetMemSize(Size main_size, EstimatorMode mode);

ModuleVersionInfo Duoscan_GetVersion();

}  // namespace lumiset
