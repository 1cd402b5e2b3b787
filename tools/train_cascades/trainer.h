// Trains the two cascades of a view: the one that scans, and the one that verifies its finds.
#pragma once

#include <cstdio>
#include <vector>

#include "train_cascades/data_set.h"
#include "train_cascades/model.h"
#include "train_cascades/stage_trainer.h"

namespace lumiset::training {

struct CascadePlan {
  std::vector<int> stage_sizes;  // training ends earlier if false alarms run out
  float miss_rate;               // of each stage
  int patches;                   // searched for false alarms before a stage, at most
  SearchEffort effort;
};

struct TrainingPlan {
  CascadePlan scan;
  CascadePlan verify;
  int faces;  // samples for each stage
  int false_alarms;
  int leads;
};

// The plan that the library's models were made with.
TrainingPlan FullPlan(View view);

struct CascadeBlobs {
  Bytes first;
  Bytes mirrored;
};

struct ViewBlobs {
  CascadeBlobs scan;    // type 2
  CascadeBlobs verify;  // type 1
};

// The same data and plan always give the same bytes. Prints a line for each stage to `progress`,
// unless that is null.
ViewBlobs TrainView(const DataSet& data, View view, const TrainingPlan& plan, std::FILE* progress);

}  // namespace lumiset::training
