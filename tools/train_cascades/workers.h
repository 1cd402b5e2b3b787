// Work on all cores whose outcome does not depend on how many there are.
#pragma once

#include <stdexcept>
#include <vector>

#include "parallel/bands.h"
#include "train_cascades/random.h"

namespace lumiset::training {

class Workers {
 public:
  static constexpr int kTasks = 8;

  explicit Workers(uint64_t seed) : pool_(ParallelEngine_Create(kProcessHeap, 0)), random_(seed) {}

  Random& random() { return random_; }

  // Calls `work(task, random)` for each of the kTasks tasks.
  template <typename Work>
  void Run(const Work& work) {
    std::vector<Random> generators;
    for (int task = 0; task < kTasks; ++task) generators.push_back(random_.Split());
    const Status status = ForEachTask(pool_.get(), kTasks, [&](int task) {
      Random own = generators[task];
      work(task, own);
    });
    if (status != Status::kOk) throw std::runtime_error("a training task failed");
  }

  // The part of `count` items that falls to a task.
  static RowRange Share(size_t count, int task) {
    return {int(count * task / kTasks), int(count * (task + 1) / kTasks)};
  }

  // Calls `work(task, random, results)` and joins the tasks' results in order.
  template <typename Result, typename Work>
  std::vector<Result> Collect(const Work& work) {
    std::vector<Result> parts[kTasks], all;
    Run([&](int task, Random& own) { work(task, own, parts[task]); });
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

 private:
  PoolOwner pool_;
  Random random_;
};

}  // namespace lumiset::training
