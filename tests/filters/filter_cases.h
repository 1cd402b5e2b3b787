// The sizes, pools and images over which every filter is held against its reference.
#pragma once

#include <string>

#include "base/mat_plane.h"
#include "filters/strips.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {

struct Threading {
  ParallelEngine* pool;
  int bands;
};

// Calls `check(threading)` without a pool, and on one with few and with many bands.
template <typename Check>
void ForEachThreading(const Check& check) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 3));
  for (const Threading threading : {Threading{nullptr, 8}, {pool.get(), 3}, {pool.get(), 16}}) {
    SCOPED_TRACE(threading.pool ? std::to_string(threading.bands) + " bands" : "no pool");
    check(threading);
  }
}

// Calls `check(threading, size)` with every awkward size besides.
template <typename Check>
void ForEachCase(const Check& check) {
  ForEachThreading([&](Threading threading) {
    for (const Size size : kAwkwardSizes) check(threading, size);
  });
}

// That each element is expected(x, y), and that nothing was written between the rows.
template <typename T, typename Expected>
testing::AssertionResult Matches(const TestPlane<T>& actual, const Expected& expected) {
  if (!actual.PaddingIntact()) return testing::AssertionFailure() << "wrote beyond a row";
  return SamePlanes(actual, TestPlane<T>::Of(actual.size(), expected));
}

template <typename T>
T Clamped(Plane<T> plane, int x, int y) {
  return plane.ClampedRow(y)[std::clamp(x, 0, plane.width - 1)];
}

// Like a disparity map: slopes, a few steps, and noise of up to `grain` levels.
inline TestPlane8 Terraces(Size size, int grain) {
  const TestPlane8 noise = TestPlane8::Noise(size, 77);
  return TestPlane8::Of(size, [&](int x, int y) {
    return 20 + x / 5 % 40 + (x + 2 * y) / 37 % 3 * (8 + y % 50) + noise.At(x, y) % (grain + 1);
  });
}

}  // namespace lumiset
