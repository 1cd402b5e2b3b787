// Boosts one stage of a cascade.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "train_cascades/sample_table.h"
#include "train_cascades/votes.h"

namespace lumiset::training {

struct SearchEffort {
  int draw;       // samples of each class that candidate features are tried on
  int guesses;    // random candidates, for each task
  int mutations;  // changes tried on the best of those
};

// The scores that a stage gives the samples of a table.
template <typename Family>
std::vector<int32_t> ScoreSamples(const Stage<typename Family::Shape>& stage,
                                  const SampleTable<Family>& table) {
  std::vector<int32_t> scores(table.size());
  Binner<Family> binner;
  for (const auto& feature : stage.features) {
    binner.Apply(table, feature.shape, feature.binning);
    for (int i = 0; i < table.size(); ++i) scores[i] += feature.table[binner.bins()[i]];
  }
  return scores;
}

template <typename Family>
class StageTrainer {
 public:
  using Shape = typename Family::Shape;

  StageTrainer(const SampleTable<Family>& samples, SearchEffort effort, Workers& workers)
      : samples_(samples),
        effort_(effort),
        workers_(workers),
        ballot_(samples.Faces().Count(), samples.Others().Count()) {}

  // The threshold loses `miss_rate` of `unseen_faces`, which take no part in the boosting.
  Stage<Shape> Train(int feature_count, const SampleTable<Family>& unseen_faces, float miss_rate) {
    for (int count = 1; count <= feature_count; ++count) {
      chosen_.push_back(FindFeature());
      ballot_.Improve(chosen_.back().bins, chosen_.back().votes);
      if (count % kRefitInterval == 0) Refit();
    }
    Refit();

    const float finest = std::numeric_limits<int16_t>::max() / LargestVote();
    const float margin = Quantise(finest, unseen_faces, miss_rate).median_margin;
    const float gain = finest * std::min(1.f, kMedianMargin / margin);
    return Quantise(gain, unseen_faces, miss_rate).stage;
  }

 private:
  static constexpr int kRefitInterval = 10;

  // The typical face then scores nearly enough to be believed on the word of one window.
  static constexpr float kMedianMargin = 0.9f * (kLoneWindowScore << kMarginShift);

  struct Candidate {
    Shape shape;
    float overlap = std::numeric_limits<float>::max();
    Binning binning;
    std::vector<uint8_t> bins;
    Votes votes = {};
  };

  struct Quantised {
    Stage<Shape> stage;
    float median_margin;
  };

  // Every task climbs to a good feature on a small draw; all samples then decide among those.
  Candidate FindFeature() {
    drawn_.Gather(samples_, ballot_.Draw(effort_.draw, workers_.random()), effort_.draw, workers_);
    std::vector<Candidate> best(Workers::kTasks);
    workers_.Run([&](int task, Random& random) {
      Binner<Family> binner;
      Candidate& candidate = best[task];
      candidate.shape = Climb(binner, random);
      candidate.binning = binner.Fit(samples_, candidate.shape);
      candidate.bins = binner.bins();
      candidate.overlap = ballot_.Overlap(candidate.bins);
    });
    return *std::min_element(best.begin(), best.end(),
                             [](const auto& a, const auto& b) { return a.overlap < b.overlap; });
  }

  Shape Climb(Binner<Family>& binner, Random& random) const {
    Shape best = {};
    float least = std::numeric_limits<float>::max();
    for (int trial = 0; trial < effort_.guesses + effort_.mutations; ++trial) {
      const Shape shape =
          trial < effort_.guesses ? Family::RandomShape(random) : Family::Mutated(best, random);
      binner.Fit(drawn_, shape);
      const float overlap = UnweightedOverlap(binner.bins(), effort_.draw);
      if (overlap < least) {
        least = overlap;
        best = shape;
      }
    }
    return best;
  }

  // Early features were fitted without knowing of the later ones.
  void Refit() {
    for (Candidate& feature : chosen_) ballot_.Improve(feature.bins, feature.votes);
  }

  float LargestVote() const {
    float largest = 1e-3f;
    for (const Candidate& feature : chosen_) {
      for (float vote : feature.votes) largest = std::max(largest, std::abs(vote));
    }
    return largest;
  }

  Quantised Quantise(float gain, const SampleTable<Family>& faces, float miss_rate) const {
    Stage<Shape> stage;
    for (const Candidate& feature : chosen_) {
      ScoreTable table;
      std::transform(feature.votes.begin(), feature.votes.end(), table.begin(),
                     [&](float vote) { return Saturate<int16_t>(std::round(vote * gain)); });
      stage.features.push_back({feature.shape, feature.binning, table});
    }
    std::vector<int32_t> scores = ScoreSamples(stage, faces);
    std::sort(scores.begin(), scores.end());
    stage.threshold = scores[size_t(miss_rate * scores.size())] - 1;
    return {stage, float(scores[scores.size() / 2] - stage.threshold)};
  }

  const SampleTable<Family>& samples_;
  SearchEffort effort_;
  Workers& workers_;
  Ballot ballot_;
  SampleTable<Family> drawn_;
  std::vector<Candidate> chosen_;
};

}  // namespace lumiset::training
