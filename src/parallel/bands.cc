/*
 * Cuts rows into bands and runs a function over them. RunBands submits a task for each band that
 * has rows, and runs it on the calling thread if the pool refuses it or there is none. It then
 * waits for the queued ones and merges their statuses.
 */
#include "parallel/bands.h"

#include "base/saturate.h"

namespace lumiset {

Bands Bands::Equal(int count, int rows, int multiple) {
  if (count < 1) return {};
  count = std::min(count, kMaxBands);
  // 4 bands of 1080 rows with a multiple of 16: 270 becomes 256, and the last band has 312.
  return OfHeight(count, rows, RoundDown(rows / count, multiple));
}

Bands Bands::OfHeight(int count, int rows, int step) {
  return StartingAt(count, rows, [&](int band) { return band * step; });
}

int Bands::MaxHeight() const {
  int height = 0;
  for (int band = 0; band < count_; ++band) height = std::max(height, (*this)[band].Count());
  return height;
}

namespace internal {
namespace {

struct BandTask {
  BandFunction function = nullptr;
  const void* work = nullptr;
  RowRange rows;
  int band = 0;
  TaskId id = kNoTask;
  Status status = Status::kOk;
};

void RunBandTask(void* argument) {
  BandTask& task = *static_cast<BandTask*>(argument);
  task.status = task.function(task.work, task.rows, task.band);
}

}  // namespace

Status RunBands(ParallelEngine* pool, const Bands& bands, BandFunction function, const void* work) {
  // The workers hold pointers into this array, so every queued band must be waited for before
  // returning, even after a failure.
  std::array<BandTask, Bands::kMaxBands> tasks;
  for (int band = 0; band < bands.count(); ++band) {
    if (bands[band].Empty()) continue;
    BandTask& task = tasks[band];
    task = {function, work, bands[band], band};
    task.id = ParallelEngine_Submit(pool, RunBandTask, &task);
    if (task.id < 0) RunBandTask(&task);
  }

  // Last band first: by the time that it is done most others are, and this thread sleeps less.
  Status status = Status::kOk;
  for (int band = bands.count() - 1; band >= 0; --band) {
    const BandTask& task = tasks[band];
    if (task.id >= 0) static_cast<void>(ParallelEngine_Wait(pool, task.id));
    // Going down to band 0, a later failure overwrites an earlier one, which leaves that of the
    // lowest band.
    if (task.status != Status::kOk) status = task.status;
  }
  return status;
}

}  // namespace internal
}  // namespace lumiset
