/*
 * Compares flood filling and Canny edge detection with OpenCV. The fills run on images from sparse
 * to dense and must match in pixels, count, bounding box and mask counts. Edge detection works
 * strip by strip, so its reference is computed for each strip from derivatives of the whole image.
 * Both are also run short of memory, and must report that or succeed.
 */
#include <opencv2/imgproc.hpp>

#include "filter_cases.h"
#include "filters/canny.h"
#include "filters/flood_fill.h"

namespace lumiset {
namespace {

TEST(FloodFill, FillsAndMeasuresLikeOpenCv) {
  const Size size = {90, 70};
  const TestPlane8 noise = TestPlane8::Noise(size, 1);
  const TestPlane8 mask_a = TestPlane8::Of(size, [](int x, int) { return x % 3; });
  const TestPlane8 mask_b = TestPlane8::Of(size, [](int, int y) { return y % 2; });
  SpanQueue queue;
  for (const Connectivity connectivity : {Connectivity::kFour, Connectivity::kEight}) {
    for (int seed_index = 0; seed_index < 60; ++seed_index) {
      // From specks over mazes to nearly solid.
      const int density = 100 + seed_index * 5 / 2;
      // Pixels outside the 7s alternate between 0 and 1 by column, so a seed that misses the 7s
      // still has a narrow region to fill.
      const TestPlane8 image =
          TestPlane8::Of(size, [&](int x, int y) { return noise.At(x, y) < density ? 7 : x % 2; });
      const Point seed = {seed_index * 89 % size.width, seed_index * 23 % size.height};
      cv::Mat expected = MatOf(image).clone();
      cv::Rect box;
      // Zero tolerances limit the fill to the seed's exact value. The cast requires the
      // enumerators to equal OpenCV's flags, 4 and 8.
      const int count = cv::floodFill(expected, {seed.x, seed.y}, 200, &box, 0, 0,
                                      static_cast<int>(connectivity));

      FloodFillStats stats;
      int in_a = -1;
      int in_b = -1;
      ASSERT_OK(FloodFill_CountTwoMasks(image, mask_a, mask_b, seed, 200, connectivity, queue,
                                        stats, in_a, in_b));
      EXPECT_TRUE(SamePlanes(image, PlaneOf<uint8_t>(expected)));
      EXPECT_EQ(stats.count, count);
      // The right and bottom of the stats are the last filled column and row, while cv::Rect ends
      // one past them.
      EXPECT_EQ(
          cv::Rect(cv::Point(stats.left, stats.top), cv::Point(stats.right + 1, stats.bottom + 1)),
          box);
      // The image held only 0, 1 and 7 before, so each 200 comes from the fill. Any nonzero mask
      // value counts as one pixel.
      EXPECT_EQ(in_a, cv::countNonZero((expected == 200) & MatOf(mask_a)));
      EXPECT_EQ(in_b, cv::countNonZero((expected == 200) & MatOf(mask_b)));

      // Starts from the region just painted 200 and repaints it with 201. The region is the same,
      // so the count must equal in_b from the first call.
      ASSERT_OK(FloodFill_CountMask(image, mask_b, seed, 201, connectivity, queue, stats, in_a));
      EXPECT_EQ(in_a, in_b);
    }
  }
}

TEST(FloodFill, GrowsItsQueueOrSaysThatItCouldNot) {
  ExpectSurvivesOutOfMemory([] {
    // All the teeth of the comb are pending at once.
    const TestPlane8 comb = TestPlane8::Of({3000, 4}, [](int x, int y) { return y == 0 || x % 2; });
    SpanQueue queue;
    FloodFillStats stats;
    RETURN_IF_ERROR(FloodFill_Scanline(comb, {0, 0}, 9, Connectivity::kFour, queue, &stats));
    // The back of the comb has 3000 pixels, and its 1500 teeth at odd columns have 3 each, 7500 in
    // all.
    EXPECT_EQ(stats.count, 3000 + 3 * 1500);
    return Status::kOk;
  });
}

TEST(FloodFill, RefusesASeedOutsideOrAlreadyFilled) {
  const TestPlane8 image({4, 3});
  SpanQueue queue;
  for (const Point seed : {Point{-1, 0}, {4, 0}, {0, 3}}) {
    EXPECT_EQ(FloodFill_Scanline(image, seed, 0, Connectivity::kEight, queue),
              Status::kInvalidArgument);
  }
  // Filling with the value already there would leave no sign in the image of which pixels are
  // done, so it is refused.
  EXPECT_EQ(FloodFill_Scanline(image, {1, 1}, kUnwritten, Connectivity::kEight, queue),
            Status::kInvalidArgument);
}

TEST(Canny, EachStripEqualsOpenCvOnTheWholeImagesDerivatives) {
  ForEachCase([](Threading t, Size size) {
    const TestPlane8 src = Terraces(size, 5);
    cv::Mat dx;
    cv::Mat dy;
    cv::Sobel(MatOf(src), dx, CV_16S, 1, 0);
    cv::Sobel(MatOf(src), dy, CV_16S, 0, 1);
    // However many bands are asked for, there are at most four strips. This split must match the
    // filter's own, because edges are not followed from one strip into the next and the result
    // depends on where strips end.
    const Bands strips = BandsFor(t.pool, std::min(t.bands, 4), size.height);
    for (const GradientNorm norm : {GradientNorm::kL1, GradientNorm::kL2}) {
      const TestPlane8 edges(size);
      EXPECT_OK(CannyEdges_Parallel(kProcessHeap, t.pool, t.bands, src, edges, norm, 10, 30));
      EXPECT_TRUE(edges.PaddingIntact());
      for (int k = 0; k < strips.count(); ++k) {
        // An image with few rows can leave some strips without any.
        if (strips[k].Empty()) continue;
        const cv::Range rows(strips[k].first, strips[k].last);
        cv::Mat expected;
        cv::Canny(dx.rowRange(rows).clone(), dy.rowRange(rows).clone(), expected, 10, 30,
                  norm == GradientNorm::kL2);
        EXPECT_TRUE(SamePlanes(edges.CropRows(strips[k]), PlaneOf<uint8_t>(expected)));
      }
    }
  });
}

TEST(Canny, ReportsALackOfMemory) {
  const TestPlane8 src = Terraces({64, 40}, 5);
  const TestPlane8 edges(src.size());
  ForEachThreading([&](Threading t) {
    ExpectSurvivesOutOfMemory([&] {
      return CannyEdges_Parallel(kProcessHeap, t.pool, t.bands, src, edges, GradientNorm::kL1, 10,
                                 30);
    });
  });
}

}  // namespace
}  // namespace lumiset
