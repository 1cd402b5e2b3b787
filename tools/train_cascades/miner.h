// Finds the samples for a cascade's next stage: faces and other windows that pass it so far.
#pragma once

#include <algorithm>
#include <vector>

#include "train_cascades/model.h"
#include "train_cascades/patches.h"
#include "train_cascades/workers.h"

namespace lumiset::training {

// A place without a face where a window got far. Late in training false alarms are so rare that
// most are found by looking at such places again, a little differently.
struct Lead {
  Pose pose;
  int stages_passed;
};

template <typename Family>
class Miner {
 public:
  using Samples = std::vector<Sample<Family>>;
  using Cascade = Model<typename Family::Shape>;

  Miner(const PoseSource& poses, std::vector<Lead> leads, Workers& workers)
      : poses_(poses), leads_(std::move(leads)), workers_(workers) {}

  const std::vector<Lead>& leads() const { return leads_; }

  // Those of `count` newly drawn faces that pass.
  Samples Faces(const Cascade& model, int count) {
    return workers_.Collect<Sample<Family>>([&](int task, Random& random, Samples& found) {
      Judge judge(model);
      for ([[maybe_unused]] int i : Workers::Share(count, task)) {
        Show(poses_.Face(random), judge, random);
        if (judge.StagesPassed(kCentre) == int(model.size())) found.push_back(judge.Take(kCentre));
      }
    });
  }

  // Up to `count` false alarms from at most `patches` patches anywhere. Near misses become leads.
  Samples Explore(const Cascade& model, int count, int patches) {
    const int stages = int(model.size());
    std::vector<Lead> leads[Workers::kTasks];
    Samples all = workers_.Collect<Sample<Family>>([&](int task, Random& random, Samples& found) {
      Judge judge(model);
      const size_t wanted = Workers::Share(count, task).Count();
      for (int left = patches / Workers::kTasks; left > 0 && found.size() < wanted; --left) {
        const Lead best = Search(poses_.Anywhere(random), kWide, stages, judge, random, found);
        if (best.stages_passed >= std::max(stages - kNearMiss, kFirstLeadStage)) {
          leads[task].push_back(best);
        }
      }
    });
    for (const auto& part : leads) leads_.insert(leads_.end(), part.begin(), part.end());
    return all;
  }

  // Up to `count` false alarms around the best `lead_count` leads; the other leads are forgotten.
  Samples FollowLeads(const Cascade& model, int count, size_t lead_count) {
    const int stages = int(model.size());
    std::stable_sort(leads_.begin(), leads_.end(), [](const Lead& a, const Lead& b) {
      return a.stages_passed > b.stages_passed;
    });
    leads_.resize(std::min(leads_.size(), lead_count));
    return workers_.Collect<Sample<Family>>([&](int task, Random& random, Samples& found) {
      Judge judge(model);
      const size_t wanted = Workers::Share(count, task).Count();
      for (int round = 0; round < kRounds; ++round) {
        // Each round keeps to the better half of the one before.
        const size_t end = leads_.size() >> std::min(round, kHalvings);
        for (size_t i = task; i < end && found.size() < wanted; i += Workers::kTasks) {
          Lead& lead = leads_[i];
          const Lead best = Search(lead.pose.Varied(random), kClose, stages, judge, random, found);
          lead.stages_passed = std::max(lead.stages_passed, best.stages_passed);
        }
      }
    });
  }

 private:
  using Judge = typename Family::Judge;

  // The windows of a patch that are tried, around its central one.
  struct Grid {
    int reach;
    int step;
  };

  static constexpr Point kCentre = CentralCorner(Family::kSide);
  static constexpr Grid kWide = {kCentre.x - 1, 2};
  static constexpr Grid kClose = {2, 1};
  static constexpr int kNearMiss = 4;  // stages
  static constexpr int kFirstLeadStage = 3;
  static constexpr int kRounds = 16;
  static constexpr int kHalvings = 3;

  static void Show(const Pose& pose, Judge& judge, Random& random) {
    RenderPatch(pose, Family::kSide, random, judge.Patch());
    judge.Analyse();
  }

  // Gives the window that gets farthest, and adds it to `found` if it passes all stages.
  static Lead Search(const Pose& pose, Grid grid, int stages, Judge& judge, Random& random,
                     Samples& found) {
    Show(pose, judge, random);
    // A tile has little around its face.
    if (pose.on_tile) grid.reach = std::min(grid.reach, Family::kSide / 3);
    const int columns = 2 * grid.reach / grid.step + 1, windows = columns * columns;
    Lead best = {pose, -1};
    for (int left = windows, i = random.Below(windows); left > 0; --left, i = (i + 1) % windows) {
      const int right = i % columns * grid.step - grid.reach;
      const int down = i / columns * grid.step - grid.reach;
      const Point corner = {kCentre.x + right, kCentre.y + down};
      const int passed = judge.StagesPassed(corner);
      if (passed <= best.stages_passed) continue;
      const Pose window = pose.Moved(float(right) / Family::kSide, float(down) / Family::kSide);
      if (window.ShowsFace()) continue;
      best = {window, passed};
      if (passed < stages) continue;
      found.push_back(judge.Take(corner));
      break;
    }
    return best;
  }

  const PoseSource& poses_;
  std::vector<Lead> leads_;
  Workers& workers_;
};

}  // namespace lumiset::training
