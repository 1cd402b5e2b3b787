// What the depth engine does to one pair, from the images to the tiled outputs.
#pragma once

#include <vector>

#include "cvp/processor.h"
#include "own_pages.h"
#include "stereo_matcher.h"

namespace cvp {

class DepthEngine {
 public:
  static bool Supports(const DfsConfig& config);

  explicit DepthEngine(const DfsConfig& config);

  DfsOutputSizes OutputSizes() const;
  bool Fits(const CvpImage& image) const;
  void Compute(const CvpImage& left, const CvpImage& right, CostLimits limits,
               const DfsOutput& output);

 private:
  void FilterMedian();
  void FillOcclusions();
  void WriteTiles(const DfsOutput& output) const;

  DfsConfig config_;
  int width_;
  int height_;
  StereoMatcher matcher_;
  std::vector<uint8_t, OwnPages<uint8_t>> disparity_;
  std::vector<uint8_t, OwnPages<uint8_t>> unfiltered_;
  std::vector<uint8_t, OwnPages<uint8_t>> valid_;
};

}  // namespace cvp
