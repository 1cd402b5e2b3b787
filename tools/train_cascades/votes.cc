/*
 * Measures how well a feature's bins separate faces from others, and turns them into votes.
 * Improve() adds to the scores and reweighs at once, so later calls to Overlap(), Draw() and
 * Improve() attend to samples still scored badly. Bins must come in the ballot's order, faces
 * first.
 */
#include "train_cascades/votes.h"

#include <cmath>
#include <numeric>

namespace lumiset::training {
namespace {

// A stage must keep nearly all faces, so that is where it should discriminate.
constexpr float kCostOfMissedFace = 5;

// Neighbouring bins share their evidence, and a bin with little of it votes cautiously.
constexpr std::array<float, 9> kSmoothing = {1, 3, 6, 9, 10, 9, 6, 3, 1};
constexpr float kPriorShare = 0.02f;  // of an average bin

// Counted in pairs of bins, and in four tallies so that equal neighbours need not wait in turn.
std::array<int, kScoreBins / 2> CoarseHistogram(Bins bins) {
  int tallies[4][kScoreBins] = {};
  size_t i = 0;
  for (; i + 4 <= bins.size(); i += 4) {
    for (int k = 0; k < 4; ++k) ++tallies[k][bins[i + k]];
  }
  for (; i < bins.size(); ++i) ++tallies[0][bins[i]];
  std::array<int, kScoreBins / 2> counts = {};
  for (const auto& tally : tallies) {
    for (int bin = 0; bin < kScoreBins; ++bin) counts[bin / 2] += tally[bin];
  }
  return counts;
}

// The kernel is cut off at either end, so bin 0 gets 29 of the full 48 parts. Both classes lose
// alike and the results are compared as ratios, so nothing is scaled back.
Votes Smoothed(const Votes& histogram) {
  constexpr int kReach = kSmoothing.size() / 2;
  Votes smooth = {};
  for (int bin = 0; bin < kScoreBins; ++bin) {
    for (int k = -kReach; k <= kReach; ++k) {
      if (bin + k < 0 || bin + k >= kScoreBins) continue;
      smooth[bin] += kSmoothing[k + kReach] * histogram[bin + k];
    }
  }
  return smooth;
}

float Total(const Votes& histogram) {
  return std::accumulate(histogram.begin(), histogram.end(), 0.f);
}

}  // namespace

float UnweightedOverlap(Bins bins, int faces) {
  const auto of_faces = CoarseHistogram(bins.first(faces));
  const auto of_others = CoarseHistogram(bins.subspan(faces));
  float overlap = 0;
  for (size_t i = 0; i < of_faces.size(); ++i) {
    // Adding 1 keeps a pair that one class happens to miss from counting as perfect separation: 8
    // faces and no others add 3, not 0.
    overlap += std::sqrt((of_faces[i] + 1.f) * (of_others[i] + 1.f));
  }
  return 2 * overlap / bins.size();
}

Ballot::Ballot(int faces, int others)
    : faces_(faces), scores_(faces + others), weights_(faces + others) {
  Reweigh();
}

// At most 0.5, reached when both classes weigh the same in each bin.
float Ballot::Overlap(Bins bins) const {
  const auto [faces, others] = SmoothHistograms(bins);
  float overlap = 0;
  for (int bin = 0; bin < kScoreBins; ++bin) overlap += std::sqrt(faces[bin] * others[bin]);
  return overlap / (Total(faces) + Total(others));
}

void Ballot::Improve(Bins bins, Votes& votes) {
  const auto [faces, others] = SmoothHistograms(bins);
  // Keeps the logarithm finite. Where others weigh as much as an average bin and faces nothing,
  // the vote changes by log(0.02 / 1.02) / 2, about -1.97; where both are absent, by 0.
  const float prior = kPriorShare * (Total(faces) + Total(others)) / kScoreBins + 1e-20f;
  Votes change;
  for (int bin = 0; bin < kScoreBins; ++bin) {
    change[bin] = std::log((faces[bin] + prior) / (others[bin] + prior)) / 2;
    votes[bin] += change[bin];
  }
  // Only the change is added, as the scores already hold what earlier calls put into `votes`.
  for (size_t i = 0; i < bins.size(); ++i) scores_[i] += change[bins[i]];
  Reweigh();
}

// Takes one random offset for each class, then even steps along the summed weights. With weights
// 1, 5, 2 and a count of 4 the step is 2, and a start at 0.5 draws samples 0, 1, 1, 2.
std::vector<int> Ballot::Draw(int count, Random& random) const {
  std::vector<int> drawn;
  for (RowRange samples : {RowRange{0, faces_}, RowRange{faces_, int(weights_.size())}}) {
    const double spacing =
        std::accumulate(weights_.begin() + samples.first, weights_.begin() + samples.last, 0.0) /
        count;
    double ahead = random.Uniform(0, 1) * spacing;
    for (int n = 0, i = samples.first; n < count; ++n, ahead += spacing) {
      while (i + 1 < samples.last && ahead >= weights_[i]) ahead -= weights_[i++];
      drawn.push_back(i);
    }
  }
  return drawn;
}

std::array<Votes, 2> Ballot::SmoothHistograms(Bins bins) const {
  Votes faces = {}, others = {};
  for (int i = 0; i < faces_; ++i) faces[bins[i]] += weights_[i];
  for (size_t i = faces_; i < bins.size(); ++i) others[bins[i]] += weights_[i];
  return {Smoothed(faces), Smoothed(others)};
}

void Ballot::Reweigh() {
  const int count = int(scores_.size());
  // Starting from even weights, as if the odds had already been shifted in favour of faces.
  const float shift = std::log(kCostOfMissedFace);
  // At score 0 each class weighs 5/6 in total, whatever its size. However wrong the score, a face
  // weighs no more than 5 / faces and another sample no more than 1 / others.
  const float face = kCostOfMissedFace / faces_, other = 1.f / (count - faces_);
  for (int i = 0; i < faces_; ++i) weights_[i] = face / (1 + std::exp(2 * scores_[i] + shift));
  for (int i = faces_; i < count; ++i) {
    weights_[i] = other / (1 + std::exp(-2 * scores_[i] - shift));
  }
}

}  // namespace lumiset::training
