#include "depth_map_estimator/image_process/graph_segment.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

TEST(SegUniverse, JoinsByRankAndCountsSizes) {
  SegUniverse universe;
  ASSERT_OK(SegUniverse_Create(kProcessHeap, 5, universe));
  SegUniverse_Join(universe, 0, 1);  // equal ranks: 1 becomes the root
  EXPECT_EQ(SegUniverse_Find(universe, 0), 1);
  SegUniverse_Join(universe, 1, 2);  // the higher rank stays the root
  EXPECT_EQ(SegUniverse_Find(universe, 2), 1);
  EXPECT_EQ(SegUniverse_Size(universe, 1), 3);
  EXPECT_EQ(SegUniverse_NumSets(universe), 3u);
  EXPECT_EQ(SegUniverse_Find(universe, 4), 4);
  SegUniverse_Free(universe);
  EXPECT_EQ(SegUniverse_NumSets(universe), 0u);
}

TEST(GraphSegment, MarksTheLargestRegionsOfAnIntegerSegmentation) {
  // Uniform: one region but for the corner pixel, which no edge reaches.
  const auto uniform = TestPlane<Pixel3>::Of({8, 6}, [](int, int) { return Pixel3{{90, 90, 90}}; });
  TestPlane8 mask(Size{8, 6});
  EXPECT_EQ(GraphSeg_SegmentLargest(kProcessHeap, uniform, mask, 1), 3);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(mask.At(x, y), x == 7 && y == 5 ? 2 : 1) << x << "," << y;
  }

  // Two flat parts: a wide dark one and a narrow bright one, with capped edges between.
  const Size size = {24, 16};
  const auto parts = TestPlane<Pixel3>::Of(size, [](int x, int) {
    return x < 16 ? Pixel3{{20, 20, 20}} : Pixel3{{220, 200, 210}};
  });
  TestPlane8 regions(size);
  EXPECT_GT(GraphSeg_SegmentLargest(kProcessHeap, parts, regions, 1), 3);
  EXPECT_EQ(regions.At(4, 8), 1);
  EXPECT_EQ(regions.At(20, 8), 2);
}

TEST(GraphSegment, SegmentsASmoothedImageIntoItsParts) {
  const Size size = {30, 20};
  const auto gray =
      TestPlane8::Of(size, [](int x, int y) { return x < 12 ? 40 + (x + y) % 3 : 200; });
  const ConstPlane8 planes[] = {gray};
  Segmentation segmentation;
  // The smoothed step leaves columns of its own, each smaller than the least size.
  ASSERT_OK(Seg_SegmentImage(kProcessHeap, planes, 25, 0.5f, 300, segmentation));
  ASSERT_EQ(segmentation.components.size(), 2u);
  EXPECT_EQ(segmentation.components[0].pixels + segmentation.components[1].pixels, 600);
  EXPECT_EQ(segmentation.components[1].marker, 255);
  EXPECT_EQ(segmentation.components[1].index, 1);
  EXPECT_EQ(segmentation.roots.At(0, 0), segmentation.roots.At(10, 19));
  EXPECT_NE(segmentation.roots.At(0, 0), segmentation.roots.At(29, 0));
}

TEST(GraphSegment, SmoothsWithAUnitGaussian) {
  auto impulse =
      TestPlane<float>::Of({15, 15}, [](int x, int y) { return x == 7 && y == 7 ? 100.0f : 0.0f; });
  TestPlane<float> smoothed(impulse.size());
  ASSERT_OK(Seg_Smooth(kProcessHeap, impulse, smoothed, 1.5f));
  double sum = 0;
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 15; ++x) sum += smoothed.At(x, y);  // the kernel ends inside
  }
  EXPECT_NEAR(sum, 100, 1e-3);
  EXPECT_FLOAT_EQ(smoothed.At(5, 7), smoothed.At(9, 7));
  EXPECT_FLOAT_EQ(smoothed.At(7, 4), smoothed.At(7, 10));
  EXPECT_GT(smoothed.At(7, 7), smoothed.At(8, 7));

  auto bytes = TestPlane8::Of({12, 4}, [](int x, int) { return x % 3 == 1 ? 60 : 30; });
  ASSERT_OK(Seg_SmoothImage8(kProcessHeap, bytes, 3, 2));
  EXPECT_EQ(bytes.At(4, 2), 60);  // each channel is flat on its own
  EXPECT_EQ(bytes.At(5, 2), 30);

  auto map = TestPlane<float>::Of({6, 6}, [](int x, int) { return x < 3 ? 0.0f : 100.0f; });
  ASSERT_OK(Seg_NormalizedSmooth(kProcessHeap, map, 0.01f, 10));
  EXPECT_FLOAT_EQ(map.At(0, 0), 0.001f);
  EXPECT_FLOAT_EQ(map.At(5, 0), 0.95f);
}

}  // namespace
}  // namespace lumiset
