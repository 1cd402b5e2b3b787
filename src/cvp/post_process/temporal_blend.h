// Steadying a map with the one before it.
#pragma once

#include "base/plane.h"
#include "cvp/matcher_job.h"

namespace lumiset {

// Blends each pixel with the mean of the 3 x 3 pixels of the previous map around where it was
// before `motion`, weighted by how like their colours are to its own. The pixel keeps a share of
// `alpha`, or all of itself if it has only just come into view. All planes have one size.
void CvpMap_TemporalBlend(Plane8 map, Plane<const Pixel3> guide, ConstPlane8 previous_map,
                          Plane<const Pixel3> previous_guide, GlobalShift motion, float alpha);

}  // namespace lumiset
