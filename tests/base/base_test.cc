/*
 * Checks plane views, owning buffers, status codes, saturating casts and the vector loop over a
 * row, mostly at the edges where a plain cast, product or store would go wrong.
 */
#include <cmath>
#include <stdexcept>

#include "base/arena.h"
#include "base/mat_plane.h"
#include "base/saturate.h"
#include "base/simd.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

TEST(Plane, ViewsAddressTheSameElements) {
  // A pitch that is no multiple of the element's size, as a caller's may be.
  const auto bytes = TestPlane8::Noise({12, 6}, 1, /*padding=*/1);
  const ConstChromaPlane pairs = PlaneCast<ChromaPair>(bytes);
  ASSERT_EQ(pairs.size(), (Size{6, 6}));
  // Pair (1, 2) of the crop is pair (3, 3) of the plane, whose second byte is at 2 * 3 + 1 = 7.
  EXPECT_EQ(&pairs.Crop({2, 1, 5, 4}).At(1, 2).second, &bytes.At(7, 3));
  EXPECT_EQ(&pairs.UpsideDown().At(0, 1).first, &bytes.At(0, 4));
  EXPECT_EQ(MatOf(pairs).type(), CV_8UC2);
  EXPECT_EQ(&PlaneOf<ChromaPair>(MatOf(pairs)).At(5, 5), &pairs.At(5, 5));
}

TEST(Buffer, OwnershipMovesAndNothingLeaks) {
  ExpectSurvivesOutOfMemory([] {
    Arena arena;
    RETURN_IF_ERROR(arena.Create(kProcessHeap, 4096));
    PlaneBuffer<int> inner;
    RETURN_IF_ERROR(inner.AllocateZeroed(arena.context(), {10, 10}));
    PlaneBuffer<int> outer;
    RETURN_IF_ERROR(outer.Allocate(kProcessHeap, {3, 3}));
    // The heap plane has to be freed here and the arena's taken over; the arena is declared first,
    // so it outlives both buffers.
    outer = std::move(inner);
    EXPECT_EQ(outer.At(9, 9), 0);
    return Status::kOk;
  });
}

TEST(Buffer, RefusesASizeThatWouldWrap) {
  Buffer<int64_t> buffer;
  // At eight bytes each this is 2^64 + 8, which would wrap to a mere 8 in a 64-bit size_t.
  EXPECT_EQ(buffer.Allocate(kProcessHeap, (size_t{1} << 61) + 1), Status::kOutOfMemory);
}

TEST(Status, ExceptionsBecomeCodes) {
  EXPECT_EQ(CatchExceptions([] { return Status::kWrongState; }), Status::kWrongState);
  EXPECT_EQ(CatchExceptions([] { throw std::bad_alloc(); }), Status::kOutOfMemory);
  // OpenCV reports a lack of memory in its own exception type, told apart by its code.
  EXPECT_EQ(CatchExceptions([] { CV_Error(cv::Error::StsNoMem, ""); }), Status::kOutOfMemory);
  EXPECT_EQ(CatchExceptions([] { throw std::runtime_error(""); }), Status::kFailure);
}

TEST(Saturate, NeverWraps) {
  EXPECT_EQ(ClampToByte(-1), 0);
  EXPECT_EQ(ClampToByte(256u), 255);
  EXPECT_EQ(ClampToByte(254.9f), 254);
  EXPECT_EQ(Saturate<int>(-2.9), -2);
  EXPECT_EQ(Saturate<int>(2147483648.f), INT32_MAX);
  EXPECT_EQ(Saturate<int>(-INFINITY), INT32_MIN);
  // NaN compares false with both limits, so clamping alone would not settle it.
  EXPECT_EQ(Saturate<int>(NAN), 0);
  EXPECT_EQ(Saturate<uint32_t>(int64_t{-5}), 0u);
}

TEST(ForEachVector, CoversARowExactlyOnce) {
  for (const Size size : kAwkwardSizes) {
    const auto plane = TestPlane8::Of(size, [](int x, int) { return x; });
    for (int y : plane.Rows()) {
      uint8_t* row = plane.Row(y);
      ForEachVector<uint8_t>(plane.width, [&](auto d, int x) {
        // Adding in place shows a repeated element as x + 2 and a missed one as x.
        hn::StoreU(hn::LoadU(d, row + x) + hn::Set(d, 1), d, row + x);
      });
    }
    EXPECT_TRUE(SamePlanes(plane, TestPlane8::Of(size, [](int x, int) { return x + 1; })));
    // A store past the end of a row would show here.
    EXPECT_TRUE(plane.PaddingIntact());
  }
}

}  // namespace
}  // namespace lumiset
