// How the window filters reach the pixels around one, at the edges too.
#pragma once

#include <algorithm>
#include <array>

#include "base/plane.h"

namespace lumiset {

// Rows y - kRadius to y + kRadius, the edge rows repeated beyond the plane.
template <int kRadius>
std::array<const uint8_t*, 2 * kRadius + 1> RowsAround(ConstPlane8 plane, int y) {
  std::array<const uint8_t*, 2 * kRadius + 1> rows;
  for (int i = 0; i <= 2 * kRadius; ++i) rows[i] = plane.ClampedRow(y - kRadius + i);
  return rows;
}

// The row of a ring of rows that holds row `v` of a sequence: consecutive rows take turns, so that
// each new one replaces the oldest.
template <typename T>
T* RingRow(Plane<T> ring, int v) {
  return ring.Row((v % ring.height + ring.height) % ring.height);
}

// Slides a window of rows down `rows` of a plane, keeping a pass over each source row in `ring`,
// which has 2 * kRadius + 1 rows: `pass(ring_row, v)` fills a ring row from source row v (which may
// lie beyond the plane), and `combine(window, y)` makes row y from the ring rows of y - kRadius to
// y + kRadius, oldest first. Each source row is passed over once.
template <int kRadius, typename T, typename Pass, typename Combine>
void SlideRingWindow(Plane<T> ring, RowRange rows, const Pass& pass, const Combine& combine) {
  for (int v = rows.first - kRadius; v < rows.first + kRadius; ++v) pass(RingRow(ring, v), v);
  for (int y : rows) {
    pass(RingRow(ring, y + kRadius), y + kRadius);
    std::array<const T*, 2 * kRadius + 1> window;
    for (int i = 0; i <= 2 * kRadius; ++i) window[i] = RingRow(ring, y - kRadius + i);
    combine(window, y);
  }
}

// Repeats a row's end elements `margin` times beyond it. There must be room.
template <typename T>
void RepeatRowEnds(T* row, int width, int margin) {
  std::fill_n(row - margin, margin, row[0]);
  std::fill_n(row + width, margin, row[width - 1]);
}

enum class Border {
  kRepeat,  // the neighbour that is missing is the pixel itself
  kMirror,  // it is the neighbour on the other side
};

// out[x] = value(left, x, right) for the `count` samples of a row with kChannels interleaved
// channels, where left and right are the positions of the same channel's neighbours.
template <Border kBorder, int kChannels = 1, typename T, typename Value>
void FillRowFromNeighbours(T* __restrict out, int count, Value value) {
  const int inward = kBorder == Border::kMirror ? kChannels : 0;
  if (count == kChannels) {
    for (int x = 0; x < count; ++x) out[x] = value(x, x, x);
    return;
  }
  for (int x = 0; x < kChannels; ++x) out[x] = value(x + inward, x, x + kChannels);
  for (int x = kChannels; x < count - kChannels; ++x) {
    out[x] = value(x - kChannels, x, x + kChannels);
  }
  for (int x = count - kChannels; x < count; ++x) out[x] = value(x - kChannels, x, x - inward);
}

// out[x] = value(x), where `value` does not read `out`. Knowing so, the compiler vectorises it.
template <typename T, typename Value>
void FillRow(T* __restrict out, int count, Value value) {
  for (int x = 0; x < count; ++x) out[x] = static_cast<T>(value(x));
}

}  // namespace lumiset
