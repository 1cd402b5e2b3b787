// Semi-global matching of census codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "own_pages.h"

namespace cvp {

// Rows of bytes with a margin on either side, wide enough for whole vectors at any disparity.
class PaddedRows {
 public:
  PaddedRows(int width, int rows, int margin)
      : margin_(margin), stride_(width + 2 * margin), bytes_(stride_ * rows) {}

  uint8_t* operator[](int row) { return bytes_.data() + row * stride_ + margin_; }
  ptrdiff_t stride() const { return stride_; }
  void Fill(uint8_t value) { bytes_.assign(bytes_.size(), value); }

 private:
  int margin_;
  ptrdiff_t stride_;
  std::vector<uint8_t, OwnPages<uint8_t>> bytes_;
};

struct GrayImage {
  const uint8_t* pixels;
  ptrdiff_t stride;
};

// In percent of the worst matching cost: see cvpDfs_Async.
struct CostLimits {
  uint32_t trusted;
  uint32_t accepted;
};

// Costs are aggregated along six paths, three down the image and three up. All six step from row to
// row, so that a vector holds neighbouring pixels and nothing is ever reduced across its lanes.
class StereoMatcher {
 public:
  // Tries the disparities [first, first + count), which must fit a byte. All memory is allocated
  // here.
  StereoMatcher(int width, int height, int first, int count);

  // Both results are packed planes; `valid` holds 1 or 0.
  void Match(GrayImage left, GrayImage right, CostLimits limits, uint8_t* disparity,
             uint8_t* valid);

 private:
  static constexpr int kPaths = 3;

  void Transform(GrayImage image, PaddedRows& gray, PaddedRows& codes) const;
  void ComputeCosts(int y);
  void Aggregate(int y, int previous_y, uint8_t* sums);
  void StartPaths();
  void PickWinners();
  void Validate(CostLimits limits, uint8_t* disparity, uint8_t* valid);

  int width_;
  int height_;
  int first_;
  int count_;
  int padded_width_;

  PaddedRows left_gray_;
  PaddedRows right_gray_;
  PaddedRows left_codes_;  // three rows of bytes for each row of pixels
  PaddedRows right_codes_;

  // Of the current row of pixels, with one row for each disparity. A path has one more for the
  // least of them.
  PaddedRows costs_;
  std::vector<PaddedRows> paths_;
  std::vector<PaddedRows> previous_paths_;
  PaddedRows upward_sums_;
  PaddedRows totals_;
  PaddedRows winners_;

  PaddedRows downward_sums_;  // of all rows
};

}  // namespace cvp
