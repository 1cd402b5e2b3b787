// Assertions on statuses, planes and memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "base/plane.h"
#include "base/status.h"
#include "yorvat/testing.h"

#define EXPECT_OK(expression) EXPECT_EQ(expression, ::lumiset::Status::kOk)
#define ASSERT_OK(expression) ASSERT_EQ(expression, ::lumiset::Status::kOk)

namespace lumiset {

inline void PrintTo(Status status, std::ostream* out) { *out << static_cast<int>(status); }
inline void PrintTo(Size size, std::ostream* out) { *out << size.width << 'x' << size.height; }

// For EXPECT_TRUE; names the first element that differs.
template <typename A, typename B>
testing::AssertionResult SamePlanes(Plane<A> actual, Plane<B> expected) {
  static_assert(sizeof(A) == sizeof(B));
  if (actual.size() != expected.size()) return testing::AssertionFailure() << "sizes differ";
  for (int y : actual.Rows()) {
    for (int x = 0; x < actual.width; ++x) {
      if (std::memcmp(&actual.At(x, y), &expected.At(x, y), sizeof(A)) == 0) continue;
      return testing::AssertionFailure()
             << "at (" << x << ", " << y << ") of " << testing::PrintToString(actual.size()) << ": "
             << testing::PrintToString(actual.At(x, y)) << " instead of "
             << testing::PrintToString(expected.At(x, y));
    }
  }
  return testing::AssertionSuccess();
}

// Runs `work` again and again, failing its first platform allocation, then its second, and so on.
// Every such run must report the lack of memory and leak nothing, and the last must succeed.
template <typename Work>
void ExpectSurvivesOutOfMemory(const Work& work) {
  for (int nth = 1;; ++nth) {
    const int64_t live = YorvatTest_LiveAllocations();
    YorvatTest_FailAllocation(nth);
    const Status status = work();
    const bool failed = !YorvatTest_FailurePending();
    YorvatTest_FailAllocation(0);
    ASSERT_EQ(status, failed ? Status::kOutOfMemory : Status::kOk) << "allocation " << nth;
    ASSERT_EQ(YorvatTest_LiveAllocations(), live) << "allocation " << nth;
    if (!failed) return;
  }
}

}  // namespace lumiset
