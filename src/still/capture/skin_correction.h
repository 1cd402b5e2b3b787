// Corrects a raw map by skin colour around faces that are known apart from the main list.
#pragma once

#include "base/faces.h"
#include "depth/confidence.h"
#include "still/capture/input_planes.h"

namespace lumiset {

// In a box around each of `second_faces`, holes take a near level where they have the colour of
// skin and the box's far level elsewhere, and near pixels that the skin encloses without having its
// colour are sent to the back and distrusted. Nothing is done if both lists hold just the same one
// face. The planes have the guide's size; faces may reach beyond it.
Status CorrectBySkinColour(ParallelEngine* pool, const GuideImage& guide, const FaceArrays& faces,
                           const FaceArrays& second_faces, Plane8 map, WeightPlane confidence);

}  // namespace lumiset
