/*
 * Builds a view's scanning cascade and then its verifying one, each a stage at a time. The miner
 * supplies faces and false alarms for the model so far, a stage is boosted on them, and the longer
 * model steers the next round of mining. Both cascades share one Job, whose leads and random state
 * carry over, so the order of the work affects the result.
 */
#include "train_cascades/trainer.h"

#include <chrono>
#include <string>

#include "train_cascades/box_family.h"
#include "train_cascades/miner.h"
#include "train_cascades/pixel_family.h"

namespace lumiset::training {
namespace {

constexpr uint64_t kSeed = 20;

// With fewer false alarms than this share of those wanted, a stage would learn them by heart.
constexpr float kLeastFalseAlarms = 0.1f;

struct Job {
  const TrainingPlan& plan;
  PoseSource poses;
  Workers workers;
  std::FILE* progress;
  std::vector<Lead> leads;  // handed from the scanning cascade to the verifying one
};

// TrainCascade passes the very samples that the stage was boosted on, so this shows how well it
// fits them, not new ones.
template <typename Family>
float ShareOfOthersPassing(const Stage<typename Family::Shape>& stage,
                           const SampleTable<Family>& samples) {
  const std::vector<int32_t> scores = ScoreSamples(stage, samples);
  const auto passing = std::count_if(scores.begin() + samples.Others().first, scores.end(),
                                     [&](int32_t score) { return score > stage.threshold; });
  return float(passing) / samples.Others().Count();
}

template <typename Family>
CascadeBlobs TrainCascade(const std::string& name, const CascadePlan& cascade, Job& job) {
  const TrainingPlan& plan = job.plan;
  const auto start = std::chrono::steady_clock::now();
  Miner<Family> miner(job.poses, job.leads, job.workers);
  Model<typename Family::Shape> model;

  for (int feature_count : cascade.stage_sizes) {
    // Explore may fill two thirds of the quota and leads the rest: of 24,000 it is asked for
    // 16,000, and if it returns 10,000, FollowLeads is asked for 14,000.
    auto others = miner.Explore(model, plan.false_alarms * 2 / 3, cascade.patches);
    const int explored = int(others.size());
    const auto followed = miner.FollowLeads(model, plan.false_alarms - explored, plan.leads);
    others.insert(others.end(), followed.begin(), followed.end());
    if (others.size() < kLeastFalseAlarms * plan.false_alarms) break;

    const SampleTable<Family> samples(miner.Faces(model, plan.faces), others, job.workers);
    const SampleTable<Family> unseen(miner.Faces(model, plan.faces / 2), {}, job.workers);
    // Boosting divides by the number of faces, and the threshold is picked from the sorted scores
    // of the unseen ones, so neither table may lack faces.
    if (samples.Faces().Empty() || unseen.Faces().Empty()) break;
    model.push_back(StageTrainer<Family>(samples, cascade.effort, job.workers)
                        .Train(feature_count, unseen, cascade.miss_rate));

    // Nothing below draws random numbers or alters the model, so printing does not change the
    // result.
    if (!job.progress) continue;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(job.progress,
                 "%s, stage %2zu: %3d features; met %4.1f %% of the faces and %5d + %5zu false "
                 "alarms, of which %4.1f %% pass; %.0f s\n",
                 name.c_str(), model.size(), feature_count,
                 100.0 * samples.Faces().Count() / plan.faces, explored, followed.size(),
                 100.0 * ShareOfOthersPassing(model.back(), samples), elapsed.count());
    std::fflush(job.progress);
  }

  job.leads = miner.leads();
  // The next cascade starts from an empty model, so no lead has passed any of its stages yet.
  for (Lead& lead : job.leads) lead.stages_passed = 0;
  return {Family::Blob(model), Family::MirroredBlob(model)};
}

// Cuts the list or pads it with `largest`, then caps it: StageSizes(14, 170) ends at 120, while
// StageSizes(20, 100) makes the last eight stages 100 as well as the twelfth.
std::vector<int> StageSizes(size_t stages, int largest) {
  std::vector<int> sizes = {3,  10, 15,  20,  30,  45,  55,  65, 75,
                            85, 90, 100, 110, 120, 135, 150, 170};
  sizes.resize(stages, largest);
  for (int& size : sizes) size = std::min(size, largest);
  return sizes;
}

}  // namespace

TrainingPlan FullPlan(View view) {
  constexpr size_t kScanStages[] = {17, 14, 15};
  constexpr size_t kVerifyStages[] = {16, 14, 20};
  // Side views give up more faces at each stage: with the frontal rates their cascades made most of
  // the false faces, which also cost frontal faces, since a false face can decide the rotation and
  // the smallest size searched.
  constexpr float kScanMissRates[] = {0.005f, 0.02f, 0.02f};
  constexpr float kVerifyMissRates[] = {0.012f, 0.02f, 0.02f};
  // For each scan feature, each of the 8 tasks tries 250 + 900 candidates on 3000 faces and 3000
  // others: 9200 candidates in all.
  return {.scan = {StageSizes(kScanStages[view], 170),
                   kScanMissRates[view],
                   1'000'000,
                   {3000, 250, 900}},
          .verify = {StageSizes(kVerifyStages[view], 100),
                     kVerifyMissRates[view],
                     100'000,
                     {2000, 300, 100}},
          .faces = 40'000,
          .false_alarms = 24'000,
          .leads = 80'000};
}

ViewBlobs TrainView(const DataSet& data, View view, const TrainingPlan& plan, std::FILE* progress) {
  Job job = {plan, PoseSource(data, view), Workers(kSeed + view), progress};
  const std::string name(kViewNames[view]);
  // Braced initialisers are evaluated from left to right, so the scan's leads are in `job` before
  // the verifier starts. Function arguments would not promise that order.
  return {TrainCascade<PixelFamily>(name + " scan", plan.scan, job),
          TrainCascade<BoxFamily>(name + " verify", plan.verify, job)};
}

}  // namespace lumiset::training
