/*
 * Checks the corner finder from the response of single pixels up to a selection spread over the
 * whole image. The response is compared with a structure tensor computed by OpenCV in double
 * precision. Sorting and selection are tested on small made-up inputs with known answers. The last
 * test runs the spread search on noise, with and without a thread pool, in an arena of the size
 * that the library asks for.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "base/arena.h"
#include "base/mat_plane.h"
#include "base/random.h"
#include "selfrect/corners/sort.h"
#include "selfrect/corners/spread.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

TEST(CornerResponseTest, AgreesWithTheTensorInDoublePrecision) {
  // The shift brings the Harris product into 32 bits. For block 45 the sums reach about 2.1e9 and
  // a product of two about 4.4e18, which a shift by 32 reduces to about 1e9.
  const struct {
    int block_size, harris_shift;
  } blocks[] = {{1, 10}, {3, 18}, {4, 18}, {5, 20}, {45, 32}};
  for (Size size : kAwkwardSizes) {
    const auto image = TestPlane8::Noise(size, 1);
    cv::Mat1d dx, dy;
    cv::Sobel(MatOf<uint8_t>(image), dx, CV_64F, 1, 0);
    cv::Sobel(MatOf<uint8_t>(image), dy, CV_64F, 0, 1);
    for (const auto& block : blocks) {
      const auto sum = [&](const cv::Mat& products) {
        cv::Mat1d sums;
        // Setting the lowest bit turns an even block into the next odd window, so 4 is summed over
        // 5 by 5. The sums are not normalised, and block 3 mirrors the border where the others
        // repeat it.
        cv::boxFilter(products, sums, -1, {block.block_size | 1, block.block_size | 1}, {-1, -1},
                      false, block.block_size == 3 ? cv::BORDER_REFLECT_101 : cv::BORDER_REPLICATE);
        return sums;
      };
      const cv::Mat1d xx = sum(dx.mul(dx)), xy = sum(dx.mul(dy)), yy = sum(dy.mul(dy));
      TestPlane<int32_t> harris(size), eigen(size);
      ASSERT_OK(CornerResponse(kProcessHeap, image, harris, {block.block_size}));
      ASSERT_OK(CornerResponse(kProcessHeap, image, eigen,
                               {block.block_size, CornerMeasure::kMinEigenvalue}));
      EXPECT_TRUE(harris.PaddingIntact());
      for (int y : image.Rows()) {
        for (int x = 0; x < size.width; ++x) {
          const double a = xx(y, x), b = xy(y, x), c = yy(y, x);
          const double unit = std::ldexp(1, -block.harris_shift);
          // One unit of tolerance is for rounding to an integer, and the rest grows with the
          // squared trace to allow for limited precision.
          ASSERT_NEAR(harris.At(x, y), (a * c - b * b - 0.04 * (a + c) * (a + c)) * unit,
                      1 + 1e-6 * (a + c) * (a + c) * unit);
          // This is the smaller eigenvalue of the 2 by 2 tensor. With a = 10, b = 4 and c = 4 it
          // is 7 - hypot(3, 4) = 2.
          ASSERT_NEAR(eigen.At(x, y), (a + c) / 2 - std::hypot((a - c) / 2, b), 1 + 1e-6 * (a + c));
        }
      }
    }
  }
}

TEST(CornerSortTest, SortsWhateverTheShareOfTies) {
  MultiplyWithCarry random(1);
  for (int count : {0, 1, 7, 8, 40, 41, 1000}) {
    // One level makes every response equal, three give many ties and 100000 give few.
    for (uint32_t levels : {1, 3, 100000}) {
      std::vector<CornerRecord> corners;
      for (int i = 0; i < count; ++i) {
        // The index goes into x as a unique tag, by which the permutation check below notices a
        // lost or doubled record.
        corners.push_back({float(i), 0, float(random.Next() % levels)});
      }
      std::vector<CornerRecord> sorted = corners;
      Corners_SortByResponse(std::span(sorted));
      EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                 [](auto& a, auto& b) { return a.response > b.response; }));
      EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), corners.begin(),
                                      [](auto& a, auto& b) { return a.x == b.x; }));
    }
  }
}

TEST(CornerSelectTest, TakesSpacedDotsByStrength) {
  auto image = TestPlane8::Of({100, 60}, [](int, int) { return 0; });
  image.At(20, 20) = 255;
  image.At(34, 20) = 240;  // too near the first
  image.At(20, 35) = 230;  // just far enough
  image.At(70, 40) = 120;
  image.At(70, 10) = 20;  // too weak
  const auto select = [&](const CornerParams& params, ConstPlane8 mask = {}) {
    std::vector<CornerRecord> corners;
    EXPECT_OK(CornerSelect(kProcessHeap, image, params, corners, mask));
    std::vector<Point> points;
    for (const CornerRecord& corner : corners) points.push_back({int(corner.x), int(corner.y)});
    return points;
  };
  using Points = std::vector<Point>;
  // The second dot is 14 pixels from the first and is dropped, while the third is 15 away and
  // stays. The order is by falling strength.
  EXPECT_EQ(select({}), (Points{{20, 20}, {20, 35}, {70, 40}}));
  EXPECT_EQ(select({.quality_level = 0.9}), select({}));  // the threshold is capped
  EXPECT_EQ(select({.max_corners = 2, .min_distance = 0}), (Points{{20, 20}, {34, 20}}));
  // The square of this distance, 1e60, is beyond the range of a float, and still just the
  // strongest corner may remain.
  EXPECT_EQ(select({.min_distance = 1e30}), (Points{{20, 20}}));
  // The mask takes out the strongest dot before spacing is considered, so its neighbour at (34,
  // 20) is no longer suppressed.
  EXPECT_EQ(select({}, TestPlane8::Of(image.size(), [](int x, int) { return x > 25; })),
            (Points{{34, 20}, {70, 40}}));

  std::vector<CornerRecord> corners;
  // The first test accepts a block of 45, so 46 is the first size past the limit.
  for (const CornerParams& bad : {CornerParams{.max_corners = 0},
                                  {.quality_level = 0},
                                  {.min_distance = -1},
                                  {.response = {46}}}) {
    EXPECT_EQ(CornerSelect(kProcessHeap, image, bad, corners), Status::kInvalidArgument);
  }
}

TEST(SpreadCornersTest, CoverEveryCellButNotTheEdges) {
  const auto image = TestPlane8::Noise({721, 721}, 2);
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 2));
  for (ParallelEngine* maybe_pool : {pool.get(), static_cast<ParallelEngine*>(nullptr)}) {
    Arena arena;
    // The slack of 1000 bytes is small, so a work size that falls short of what the search
    // allocates makes it fail.
    ASSERT_OK(arena.Create(kProcessHeap, SpreadCornersWorkSize(image.size()) + 1000));
    std::vector<CornerRecord> corners;
    ASSERT_OK(FindSpreadCorners(maybe_pool, arena.context(), image, corners));
    std::array<int, 36> counts = {};
    for (const CornerRecord& corner : corners) {
      // This has to come before the count: a coordinate of 720 would give cell row 6 and an index
      // outside the array.
      ASSERT_TRUE((Rect{10, 10, 712, 712}.Contains({int(corner.x), int(corner.y)})));
      // The grid has 6 by 6 cells of 120 pixels. A corner at (250, 130) falls in cell 1 * 6 + 2 =
      // 8.
      ++counts[int(corner.y) / 120 * 6 + int(corner.x) / 120];
    }
    EXPECT_GE(*std::min_element(counts.begin(), counts.end()), 10);
    EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 20);
  }
}

}  // namespace
}  // namespace lumiset
