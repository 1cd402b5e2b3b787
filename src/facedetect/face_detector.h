// Finds the faces in an image, upright or turned by quarters, from the front or from the side.
//
// The image is reduced to a small working image and a mask of its skin colours. Five cascades (one
// for each view) scan a pyramid of that, from large faces to small; windows that agree are grouped
// into faces, and a second type of cascade verifies the doubtful ones. The detector starts no
// threads and takes no locks: one thread uses a handle at a time.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/status.h"
#include "lumiset/records.h"

namespace lumiset {

// How a face is turned, and where it looks:
//
//                                   upright   a quarter   a quarter    upside
//                                             to the left to the right down
//   front or half profile              1          2            3          4
//   profile, looking to its right      5          7           11          9
//   profile, looking to its left      12          6           10          8
//
// A face that is upright and looks to its right looks to the left of the image.
using FaceOrientation = uint32_t;

// The caller owns both arrays. Right and bottom are inclusive.
struct FaceList {
  FaceRect* rects = nullptr;
  int32_t count = 0;
  FaceOrientation* orientations = nullptr;
};

// The rotations that are searched. Where there are several, the first face decides for the rest.
enum FaceDetectMode : int32_t {
  kFaceModeNotUpsideDown = 2,
  kFaceModeUpright = 3,  // 7 and 9 too
  kFaceModeTurnedLeft = 4,
  kFaceModeTurnedRight = 5,
  kFaceModeUpsideDown = 6,
  kFaceModeAllRotations = 8,
};

// Which faces are kept when there are too many.
enum FaceSelectionKey : int32_t {
  kFaceByScore = 0,
  kFaceByCentre = 1,
  kFaceByWidth = 2,
};

struct FaceDetectHandle;

// Is told the faces known so far, in pixels of the image, whenever they change during a run.
using FaceProgressCallback = void (*)(FaceList* results, void* user);

// Images are reduced to at most 20 n pixels, so that the smallest face found is 1 / n of the longer
// side. An n below 2 counts as 2, and a mode outside 2..9 as 2. kInvalidArgument for an n above 25
// or no room for a face, kOutOfMemory, or kFailure when a model cannot be loaded; `out` is written
// only on success.
Status FaceDetect_Init(MemContext context, FaceDetectHandle** out, int32_t mode, int32_t n,
                       int32_t max_faces);

// Writes up to max_faces faces to `out`, all inside the image. Takes BGR24, YUYV, I420, I422, NV12,
// NV21 and NV16; any other format gives kUnsupportedFormat and no faces. An image with one side
// more than seven times the other is not searched: the result is kOk, and `out` is left alone.
Status FaceDetect_Run(MemContext context, FaceDetectHandle* handle, const ImageDescriptor* image,
                      FaceList* out, FaceProgressCallback callback, void* user);

// Looks in `image` for the faces `given` on a picture of the reference size, which may have been
// mirrored, or turned if one is wide and the other tall. `out` needs room for as many as are given;
// kInvalidArgument if those are more than (max_faces + 30) / 2.
Status FaceDetect_VerifyFaces(MemContext context, FaceDetectHandle* handle,
                              const ImageDescriptor* image, FaceList* out, const FaceList* given,
                              int32_t reference_width, int32_t reference_height);

// Anything but a FaceSelectionKey counts as kFaceByScore, which is also the default.
Status FaceDetect_SetSelectionKey(FaceDetectHandle* handle, int32_t key);

// A null handle is allowed. The memory goes back to the context that it came from.
Status FaceDetect_Uninit(MemContext context, FaceDetectHandle* handle);

inline void ReleaseFaceDetector(FaceDetectHandle* handle) {
  static_cast<void>(FaceDetect_Uninit(kProcessHeap, handle));
}

using FaceDetectorOwner = Owner<FaceDetectHandle, ReleaseFaceDetector>;

}  // namespace lumiset
