// Real-valued boosting over binned features, whatever the features are.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "facedetect/cascade/cascade.h"
#include "train_cascades/random.h"

namespace lumiset::training {

using Bins = std::span<const uint8_t>;
using Votes = std::array<float, kScoreBins>;  // half the logarithm of the odds for a face

// How much the faces (the first `faces` samples) and the others share their bins: from 0 to 1.
float UnweightedOverlap(Bins bins, int faces);

// The score that a stage gives each of its samples so far, and the weight that follows from it.
// Weights are those of the logistic loss, which mislabelled samples cannot run away with.
class Ballot {
 public:
  Ballot(int faces, int others);

  // As UnweightedOverlap, by weight and not normalised: the lower, the more a feature adds.
  float Overlap(Bins bins) const;

  // Adds to `votes`, and to the scores, what a feature can still tell about the samples.
  void Improve(Bins bins, Votes& votes);

  // `count` faces and then `count` others, each drawn in proportion to its weight.
  std::vector<int> Draw(int count, Random& random) const;

 private:
  std::array<Votes, 2> SmoothHistograms(Bins bins) const;
  void Reweigh();

  int faces_;
  std::vector<float> scores_;
  std::vector<float> weights_;
};

}  // namespace lumiset::training
