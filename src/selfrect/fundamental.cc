/*
 * Separates the matches that fit one epipolar geometry from the rest. Each iteration solves for a
 * matrix from a sample of eight and counts how many of all matches lie close enough to their
 * lines. The highest count wins, and just for that matrix is the list of inliers built. The
 * samples come from a table computed at compile time, so equal input draws equal samples.
 */
#include "selfrect/fundamental.h"

#include <algorithm>

#include "base/random.h"
#include "linear_algebra/svd.h"

namespace lumiset {
namespace {

constexpr int kUnknowns = 9;
constexpr SvdPatience kPatience = {.max_sweeps = 29, .abandon = true};

constexpr auto kRansacSampleTable = [] {
  std::array<std::array<uint32_t, kRansacSampleSize>, kMaxRansacIterations> table = {};
  MultiplyWithCarry random(~uint64_t{0});
  for (auto& words : table) {
    for (uint32_t& word : words) word = random.Next();
  }
  return table;
}();
// Stops the build if a change to the generator or its seed would alter the samples, and with them
// the results.
static_assert(kRansacSampleTable.front().front() == 130063605 &&
              kRansacSampleTable.back().back() == 3643172625);

// Of the auxiliary point from its epipolar line. Not finite where there is no such line.
float SquaredDistance(const Matrix3<float>& fundamental, const MatchRecord& match) {
  const Vector3<float> line = fundamental * Vector3<float>{match.main_x, match.main_y, 1};
  const float offset = line[2] + (line[0] * match.aux_x + line[1] * match.aux_y);
  // For the line (3, 4, -10) and the point (5, 5) the offset is 25, so this gives 625 / 25 = 25, a
  // distance of 5.
  return offset * offset / (line[0] * line[0] + line[1] * line[1]);
}

int CountInliers(const Matrix3<float>& fundamental, std::span<const MatchRecord> matches,
                 float squared_threshold) {
  int count = 0;
  for (const MatchRecord& match : matches) {
    count += SquaredDistance(fundamental, match) < squared_threshold;
  }
  return count;
}

EpipolarConsensus ConsensusOn(const Matrix3<float>& fundamental,
                              std::span<const MatchRecord> matches, float squared_threshold) {
  EpipolarConsensus consensus = {fundamental};
  for (int i = 0; i < std::ssize(matches); ++i) {
    const float distance = SquaredDistance(fundamental, matches[i]);
    // The order of arguments matters: std::max returns its first one when the second is not a
    // number, so such a distance leaves the worst unchanged.
    consensus.worst_squared_distance = std::max(consensus.worst_squared_distance, distance);
    if (distance < squared_threshold) consensus.inliers.push_back(i);
  }
  return consensus;
}

}  // namespace

RansacSample DrawRansacSample(int iteration, int count) {
  RansacSample picks = {};
  for (int drawn = 0; drawn < kRansacSampleSize; ++drawn) {
    // A rank among the indices that are left, which steps over those that are taken.
    int index = static_cast<int>(kRansacSampleTable[iteration][drawn] >> 3) % (count - drawn);
    int place = 0;
    // With 2 and 5 taken, rank 4 becomes 5 on passing 2, then 6 on passing 5. That is right, as 0,
    // 1, 3, 4, 6 are the first ones left. It works because `picks` stays sorted.
    for (; place < drawn && index >= picks[place]; ++place) ++index;
    for (int k = drawn; k > place; --k) picks[k] = picks[k - 1];
    picks[place] = index;
  }
  return picks;
}

Matrix3<float> Fundamental8Point(std::span<const MatchRecord> matches, const RansacSample& picks) {
  std::array<double, size_t{kRansacSampleSize} * kUnknowns> design;
  double* coefficient = design.data();
  for (int pick : picks) {
    const MatchRecord& match = matches[pick];
    // One equation per match. The auxiliary coordinate is the outer loop, so the nine unknowns are
    // the matrix row by row.
    for (float aux : {match.aux_x, match.aux_y, 1.0f}) {
      for (float main : {match.main_x, match.main_y, 1.0f}) *coefficient++ = aux * main;
    }
  }
  const auto equations = Svd_Compute<kRansacSampleSize, kUnknowns>(design, kPatience);
  std::array<double, kUnknowns> null_vector;
  for (int i = 0; i < kUnknowns; ++i) null_vector[i] = equations.v[i * kUnknowns + kUnknowns - 1];

  auto factors = Svd_Compute<3, 3>(null_vector, kPatience);
  // Noise leaves the solution with full rank. Without this step its epipolar lines would not all
  // meet in one point.
  factors.s[2] = 0;
  const auto rank_two = Svd_Recompose(factors);
  Matrix3<float> fundamental;
  std::copy(rank_two.begin(), rank_two.end(), fundamental.elements.begin());
  return fundamental;
}

Status FundamentalRansac(std::span<const MatchRecord> matches, int iterations, float threshold,
                         EpipolarConsensus& out) {
  const int count = static_cast<int>(matches.size());
  if (count < kMinRansacMatches || iterations > kMaxRansacIterations) {
    return Status::kInvalidArgument;
  }
  Matrix3<float> best;
  int most_inliers = 0;
  for (int i = 0; i < iterations && most_inliers < count; ++i) {
    const Matrix3<float> fundamental = Fundamental8Point(matches, DrawRansacSample(i, count));
    const int inliers = CountInliers(fundamental, matches, threshold * threshold);
    // Strictly more, so that the earliest of equal samples stays.
    if (inliers > most_inliers) {
      best = fundamental;
      most_inliers = inliers;
    }
  }
  return CatchExceptions([&] { out = ConsensusOn(best, matches, threshold * threshold); });
}

}  // namespace lumiset
