// The settings of the matcher.
#pragma once

#include <cstdint>

namespace lumiset {

// Every stage of the matcher cuts its rows, or columns, into this many bands.
inline constexpr int kMatchingBands = 4;

// Disparities are in 1/16 pixel.
inline constexpr int kDisparityFractionBits = 4;
inline constexpr int kDisparityUnit = 1 << kDisparityFractionBits;

// A disparity on a scale from 0 to 255 at `span` pixels, rounded.
constexpr int QuantiseDisparity(int disparity, int span) {
  return (disparity * 255 + kDisparityUnit / 2 * span) / (kDisparityUnit * span);
}

enum class CostMode { kCensus = 1, kAbsoluteDifference = 2, kBoth = 3 };

// The disparities to search, in pixels of the full-size pair. Costs are listed from the largest
// disparity down: entry k is that of Max() - k.
struct SearchRange {
  static constexpr int kMaxCount = 512;

  int min = 0;
  int count = 0;

  int Max() const { return min + count - 1; }

  // What marks a pixel without a disparity.
  int16_t Invalid() const { return static_cast<int16_t>((min - 1) * kDisparityUnit); }
};

// An arm takes in pixels whose colour differs from its anchor's by less than `near_tolerance` up to
// `near_length`, then by less than `far_tolerance` while it is shorter than `far_length`. It never
// crosses a step of `near_tolerance` between two neighbours.
struct ArmLimits {
  static constexpr int kMaxFarLength = 89;

  int near_tolerance = 20;
  int far_tolerance = 8;
  int near_length = 17;
  int far_length = 34;

  int Reach() const { return far_length - 1; }
};

struct StereoParams {
  CostMode mode = CostMode::kCensus;
  SearchRange range;
  ArmLimits arms;
  int speckle_max_difference = 32;    // in 1/16 pixel; below 0, no speckle filter
  int speckle_size = 64;              // in full-size pixels; below 1, no speckle filter
  int left_right_max_difference = 1;  // in pixels; below 0, no left-right check
};

}  // namespace lumiset
