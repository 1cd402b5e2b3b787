/*
 * Fills a connected region run by run, breadth first: a run is painted the moment it is found,
 * queued, and later taken off to search the rows above and below it. The painting doubles as the
 * mark of what has been seen, so no run is queued twice. The queue is the caller's memory, in
 * which read_ and write_ bound the spans still pending.
 */
#include "filters/flood_fill.h"

#include "filters/row_search.h"

namespace lumiset {
namespace {

constexpr size_t kFirstQueueCapacity = 256;

class ScanlineFill {
 public:
  ScanlineFill(Plane8 image, uint8_t value, Connectivity connectivity, SpanQueue& queue)
      : image_(image),
        value_(value),
        reach_(connectivity == Connectivity::kEight ? 1 : 0),
        queue_(queue) {}

  // Calls `visit(span)` for each run of the region.
  template <typename Visit>
  Status Run(Point seed, FloodFillStats* stats_out, const Visit& visit) {
    if (!Rect::Of(image_.size()).Contains(seed)) return Status::kInvalidArgument;
    old_value_ = image_.At(seed.x, seed.y);
    // Were the two values equal, painted pixels would still look unfilled and the fill would find
    // them again without end.
    if (old_value_ == value_) return Status::kInvalidArgument;

    // The seed's parent is empty, so that the rows on both sides are scanned in full.
    const RowRange run = FillRun(seed.x, seed.y);
    // For a seed run of columns 3 to 7 the parent is 8 to 7. The parent's side is then searched
    // from the left end to 7 and from 8 to the right end, which leaves no gap.
    RETURN_IF_ERROR(Push({seed.y, run.first, run.last - 1, run.last, run.last - 1, 1}));

    FloodFillStats stats = {0, seed.x, seed.y, seed.x, seed.y};
    while (read_ < write_) {
      // A copy, not a reference: scanning may push, and a push may move or replace the queue's
      // memory.
      const FloodSpan span = queue_[read_++];
      RETURN_IF_ERROR(ScanNeighbours(span));
      stats = {stats.count + span.right - span.left + 1, std::min(stats.left, span.left),
               std::min(stats.top, span.y), std::max(stats.right, span.right),
               std::max(stats.bottom, span.y)};
      visit(span);
    }
    if (stats_out) *stats_out = stats;
    return Status::kOk;
  }

 private:
  // Fills the run of the old value through (x, y) and returns its columns.
  RowRange FillRun(int x, int y) const {
    uint8_t* row = image_.Row(y);
    RowRange run = {x, SkipRun(row, x, image_.width, old_value_)};
    while (run.first > 0 && row[run.first - 1] == old_value_) --run.first;
    std::fill(row + run.first, row + run.last, value_);
    return run;
  }

  // The row away from the parent is searched in full, the parent's own row only outside the
  // parent's columns, which are already painted. A run 2 to 10 found from 4 to 6 searches 2 to 3
  // and 7 to 10 there, or 1 to 3 and 7 to 11 with eight neighbours.
  Status ScanNeighbours(const FloodSpan& span) {
    const int left = span.left - reach_;
    const int right = span.right + reach_;
    RETURN_IF_ERROR(Scan(span, -span.to_parent, left, right));
    RETURN_IF_ERROR(Scan(span, span.to_parent, left, span.parent_left - 1));
    return Scan(span, span.to_parent, span.parent_right + 1, right);
  }

  // Fills and queues every run that meets columns [left, right] of the row `step` from `parent`.
  Status Scan(const FloodSpan& parent, int step, int left, int right) {
    const int y = parent.y + step;
    if (y < 0 || y >= image_.height) return Status::kOk;
    const uint8_t* row = image_.Row(y);
    const int end = std::min(right + 1, image_.width);
    for (int x = std::max(left, 0); x < end;) {
      if (row[x] != old_value_) {
        x = SkipRun(row, x + 1, end, row[x]);
        continue;
      }
      const RowRange run = FillRun(x, y);
      RETURN_IF_ERROR(Push({y, run.first, run.last - 1, parent.left, parent.right, -step}));
      // Column run.last is the image's edge or holds another value, so the search can step over
      // it.
      x = run.last + 1;
    }
    return Status::kOk;
  }

  Status Push(const FloodSpan& span) {
    if (write_ == queue_.size()) RETURN_IF_ERROR(MakeRoom());
    queue_[write_++] = span;
    return Status::kOk;
  }

  // Moves the pending spans to the front, of a larger queue if they fill half of this one.
  Status MakeRoom() {
    const std::span<const FloodSpan> pending = queue_.Span().subspan(read_);
    // With 256 places and 200 spans read, the 56 pending move to the front; with 100 read, 156 are
    // pending and the queue doubles to 512. An empty queue fails this test and gets its first
    // capacity.
    if (2 * pending.size() < queue_.size()) {
      std::copy(pending.begin(), pending.end(), queue_.begin());
    } else {
      SpanQueue larger;
      RETURN_IF_ERROR(
          larger.Allocate(kProcessHeap, std::max(2 * queue_.size(), kFirstQueueCapacity)));
      // The pending spans are a view of the old memory, so they must be copied before it is
      // replaced.
      std::copy(pending.begin(), pending.end(), larger.begin());
      queue_ = std::move(larger);
    }
    read_ = 0;
    write_ = pending.size();
    return Status::kOk;
  }

  const Plane8 image_;
  const uint8_t value_;
  const int reach_;  // how far beyond a run's ends its neighbours lie
  uint8_t old_value_ = 0;
  SpanQueue& queue_;
  size_t read_ = 0;
  size_t write_ = 0;
};

int CountNonZero(ConstPlane8 mask, const FloodSpan& span) {
  const uint8_t* row = mask.Row(span.y);
  int count = 0;
  for (int x = span.left; x <= span.right; ++x) count += row[x] != 0;
  return count;
}

}  // namespace

Status FloodFill_Scanline(Plane8 image, Point seed, uint8_t value, Connectivity connectivity,
                          SpanQueue& queue, FloodFillStats* stats) {
  return ScanlineFill(image, value, connectivity, queue).Run(seed, stats, [](const FloodSpan&) {});
}

Status FloodFill_CountMask(Plane8 image, ConstPlane8 mask, Point seed, uint8_t value,
                           Connectivity connectivity, SpanQueue& queue, FloodFillStats& stats,
                           int& mask_count) {
  int count = 0;
  const auto count_span = [&](const FloodSpan& span) { count += CountNonZero(mask, span); };
  RETURN_IF_ERROR(ScanlineFill(image, value, connectivity, queue).Run(seed, &stats, count_span));
  mask_count = count;
  return Status::kOk;
}

Status FloodFill_CountTwoMasks(Plane8 image, ConstPlane8 mask_a, ConstPlane8 mask_b, Point seed,
                               uint8_t value, Connectivity connectivity, SpanQueue& queue,
                               FloodFillStats& stats, int& count_a, int& count_b) {
  // Both masks are counted in one fill, as a second from this seed would find the value already
  // set and be refused.
  int in_a = 0;
  int in_b = 0;
  const auto count_span = [&](const FloodSpan& span) {
    in_a += CountNonZero(mask_a, span);
    in_b += CountNonZero(mask_b, span);
  };
  RETURN_IF_ERROR(ScanlineFill(image, value, connectivity, queue).Run(seed, &stats, count_span));
  count_a = in_a;
  count_b = in_b;
  return Status::kOk;
}

}  // namespace lumiset
