// The disparity pass: from the two images of a capture to the engine's map.
#pragma once

#include "base/faces.h"
#include "base/status.h"
#include "lumiset/records.h"

namespace lumiset {

class FaceFinder;
struct StillEngine;

// Faces are in pixels of the main image.
struct DisparityRequest {
  int rotation = 0;         // see "Camera geometry" in lumiset.h
  float field_of_view = 0;  // in degrees; it stands in for a missing calibration
  FaceArrays faces;
  FaceArrays second_faces;            // see CorrectBySkinColour
  FaceFinder* face_finder = nullptr;  // if set, what it finds in the main image replaces `faces`
};

// Whether both records can be read, and are both NV21 or both NV12.
bool IsCapturablePair(const ImageDescriptor& main, const ImageDescriptor& aux);

// Replaces the engine's map and faces and drops its renderer. An engine with a calibration prepares
// its geometry if it has none, and takes only images of that geometry's sizes.
//
// A failure leaves a map of zeros, which renders as a copy of the source. Only a render-only engine
// and a first image too small to process (both kInvalidArgument) leave the engine as it was.
Status StillEngine_ComputeDisparity(StillEngine& engine, const ImageDescriptor& main,
                                    const ImageDescriptor& aux, const DisparityRequest& request);

}  // namespace lumiset
