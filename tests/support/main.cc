#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

int main(int argc, char** argv) {
#ifdef LUMISET_NO_OPENCV_THREADS
  // OpenCV's workers synchronise inside a library that ThreadSanitizer cannot see into.
  cv::setNumThreads(0);
#endif
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
