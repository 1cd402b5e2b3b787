// Saving an estimator's rectification to a four-line text file and loading it back, so that a
// rectification found once can be used again without matching features.
//
//   working width, working height    "%d %d"
//   main homography, row by row      nine values with 12 decimals
//   auxiliary homography             the same
//   least and greatest disparity     "%d %d"
#pragma once

#include "depth_map_estimator/depth_map_estimator.h"

namespace lumiset {

// False when the file cannot be opened or written completely.
bool HomographyConfig_Write(const char* path, const DepthMapEstimator& estimator);

// Takes a file written at another working size of the same proportions to the estimator's, by the
// ratio of the two sizes. On any failure, which is said on standard output, the estimator is left
// as it was. The loaded transforms take effect when the caller next applies them.
bool HomographyConfig_Read(const char* path, DepthMapEstimator& estimator);

}  // namespace lumiset
