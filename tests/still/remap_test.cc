/*
 * Checks the sampling of images through position maps: how far a map reaches beyond the image, the
 * averaging of 2x2 blocks, and the moving of planes that have been turned. The expected planes are
 * computed here by simpler means, from a copy padded by OpenCV or by shifting pixels directly, and
 * must match exactly.
 */
#include "still/capture/remap.h"

#include <opencv2/core.hpp>

#include <cmath>

#include "base/mat_plane.h"
#include "imagelib/rotate.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// Position (x, y) is origin + step * (x, y).
SourceMap LinearMap(Size size, float origin, float step) {
  SourceMap map;
  // ASSERT_OK would return without a value, which a function that returns a map cannot do.
  EXPECT_OK(map.Allocate(size));
  for (int y : map.x.Rows()) {
    for (int x = 0; x < size.width; ++x) {
      map.x.At(x, y) = origin + step * x;
      map.y.At(x, y) = origin + step * y;
    }
  }
  return map;
}

TEST(RemapMargin, CoversTheOutlineAndIsCheckedEverywhere) {
  constexpr Size kImage = {40, 40};
  EXPECT_EQ(RemapMargin(LinearMap({20, 20}, 0, 2), kImage), 0);
  EXPECT_EQ(RemapMargin(LinearMap({20, 20}, -0.7f, 2), kImage), 1);
  // The last column is at 3.5 + 19 * 2 = 41.5. Rounded up to 42, its block ends at 43, which is 4
  // past the last pixel, 39.
  EXPECT_EQ(RemapMargin(LinearMap({20, 10}, 3.5f, 2), kImage), 4);
  // All positions are 0 here, but the map is 50 wide and the image 40, and the margin covers that
  // excess too.
  EXPECT_EQ(RemapMargin(LinearMap({50, 10}, 0, 0), kImage), 10);

  const SourceMap map = LinearMap({20, 20}, 0, 2);
  // (9, 9) is not on the outline, so only a check of the whole map can find a bad position there.
  for (float* inner : {&map.x.At(9, 9), &map.y.At(9, 9)}) {
    // The list ends with an accepted position because x keeps it while y is tested.
    for (float position : {-3.0f, 41.0f, NAN, INFINITY, -2.9f, 40.9f}) {
      *inner = position;
      EXPECT_EQ(StaysWithinMargin(map, kImage, 2), position == -2.9f || position == 40.9f);
    }
  }
}

// The block means of a copy that OpenCV has padded.
template <typename T>
TestPlane<T> PaddedRemap(Plane<T> src, const SourceMap& map, int shift, int border) {
  constexpr int kPad = 8;
  cv::Mat padded;
  cv::copyMakeBorder(MatOf(src), padded, kPad, kPad, kPad, kPad, border);
  TestPlane<T> dst({map.x.width >> shift, map.x.height >> shift});
  for (int y : dst.Rows()) {
    for (int x = 0; x < dst.width; ++x) {
      // The cast cuts towards zero and the shift rounds down: -5.5 becomes -5 for luma and -3 for
      // chroma. The padding of 8 keeps such columns inside the copy.
      const int left = kPad + (int(map.x.At(x << shift, y << shift)) >> shift);
      const int top = kPad + (int(map.y.At(x << shift, y << shift)) >> shift);
      const cv::Scalar sum = cv::sum(padded(cv::Rect(left, top, 2, 2)));
      for (size_t c = 0; c < sizeof(T); ++c) {
        AsBytes(dst).At(x * sizeof(T) + c, y) = (sum[c] + 2) / 4;
      }
    }
  }
  return dst;
}

TEST(Remap, AveragesBlocksOfAMirroredImage) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 4));
  const auto luma = TestPlane8::Noise({48, 41}, 1);
  const auto chroma = TestPlane<ChromaPair>::Noise({24, 20}, 2);
  for (const SourceMap& map : {LinearMap({24, 20}, 0, 2), LinearMap({26, 6}, -5.5f, 2.3f),
                               LinearMap({40, 34}, -3.2f, 1.4f)}) {
    const int margin = RemapMargin(map, luma.size());
    const TestPlane8 gray(map.size()), out_luma(map.size());
    const TestPlane<ChromaPair> out_chroma(map.size().Halved());
    // The gray route runs without a pool and the NV21 route with one, so their equality below also
    // shows that splitting the work changes nothing.
    ASSERT_OK(RemapGrayAvg2x2_Parallel(nullptr, luma, gray, map));
    ASSERT_OK(
        RemapNv21Avg2x2_Parallel(pool.get(), luma, out_luma, chroma, out_chroma, map, margin));

    // BORDER_REFLECT_101 mirrors about the edge pixel without repeating it, so column -1 reads
    // column 1.
    const int border = margin ? cv::BORDER_REFLECT_101 : cv::BORDER_REPLICATE;
    EXPECT_TRUE(SamePlanes(gray, PaddedRemap(luma, map, 0, border)));
    EXPECT_TRUE(SamePlanes(out_luma, gray));
    EXPECT_TRUE(SamePlanes(out_chroma, PaddedRemap(chroma, map, 1, border)));
    EXPECT_TRUE(out_luma.PaddingIntact() && out_chroma.PaddingIntact());
  }
}

TEST(RemapRotate, MovesAllPlanesAlongTheTurnedMap) {
  constexpr Size kSize = {30, 20};
  // The map's (+3, +3), seen in planes that have been turned.
  const std::pair<int, Point> cases[] = {
      {0, {3, 3}}, {90, {-3, 3}}, {180, {-3, -3}}, {270, {3, -3}}};
  const SourceMap map = LinearMap(kSize, 3, 1);
  for (const auto& [degrees, move] : cases) {
    const Size size = RotatedSize(kSize, degrees);
    const auto before = TestPlane8::Noise(size, 3);
    const auto levels = TestPlane8::CopyOf(before), raw = TestPlane8::CopyOf(before),
               texture = TestPlane8::CopyOf(before);
    // Multiplying by 1000 takes the weights beyond a byte, so a plane moved with the wrong element
    // size would show.
    const auto weights =
        TestPlane<int32_t>::Of(size, [&](int x, int y) { return 1000 * before.At(x, y); });
    ASSERT_OK(RemapRotate(nullptr, map, degrees, levels, weights, raw, texture));

    // The blocks of the last row and column reach one further.
    const auto expected = TestPlane8::Of(size, [&, move = move](int x, int y) {
      const Point from = {x - move.x, y - move.y};
      // Pixels that nothing moves onto become 0. At 90 degrees the plane is 20 wide: column 17
      // comes from 20, which is clamped to 19, and column 18 comes from 21 and stays empty.
      if (!Rect{0, 0, size.width + 1, size.height + 1}.Contains(from)) return uint8_t{0};
      return before.ClampedRow(from.y)[std::min(from.x, size.width - 1)];
    });
    for (const TestPlane8* plane : {&levels, &raw, &texture}) {
      EXPECT_TRUE(SamePlanes(*plane, expected)) << degrees;
    }
    EXPECT_TRUE(SamePlanes(weights, TestPlane<int32_t>::Of(size, [&](int x, int y) {
                             return 1000 * expected.At(x, y);
                           })));
  }
}

}  // namespace
}  // namespace lumiset
