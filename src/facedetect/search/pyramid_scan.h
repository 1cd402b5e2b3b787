// The walk down the pyramid, from the largest faces to the smallest.
#pragma once

#include "facedetect/search/face_search.h"

namespace lumiset {

// Fills the search's empty list with the faces of its working image.
Status FaceDetect_Scan(FaceSearch& search);

}  // namespace lumiset
