// The matches that agree on one epipolar geometry.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/status.h"
#include "linear_algebra/matrix3.h"
#include "selfrect/match_record.h"

namespace lumiset {

inline constexpr int kMaxRansacIterations = 300;
inline constexpr int kRansacSampleSize = 8;
inline constexpr int kMinRansacMatches = kRansacSampleSize + 1;

using RansacSample = std::array<int, kRansacSampleSize>;

// The distinct indices below `count`, ascending, that an iteration fits to. Always the same ones.
RansacSample DrawRansacSample(int iteration, int count);

// The matrix F of rank 2 with (aux, 1) F (main, 1)ᵀ nearest to 0 for the picked matches, whose
// coordinates should be centred and about 1 in size.
Matrix3<float> Fundamental8Point(std::span<const MatchRecord> matches, const RansacSample& picks);

struct EpipolarConsensus {
  Matrix3<float> fundamental;
  std::vector<int> inliers;          // ascending; perhaps none
  float worst_squared_distance = 0;  // of all matches
};

// The first sample's fit that brings most auxiliary points within `threshold` of their epipolar
// lines. kInvalidArgument for too few matches or too many iterations.
Status FundamentalRansac(std::span<const MatchRecord> matches, int iterations, float threshold,
                         EpipolarConsensus& out);

}  // namespace lumiset
