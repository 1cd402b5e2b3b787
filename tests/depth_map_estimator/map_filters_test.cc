/*
 * Checks three image filters against independent references: the median against OpenCV, the domain
 * transform against a slow version written from its definition, and the contrast verdict against a
 * table of cases. The filters work in place, so the expected planes are computed before they run.
 * Both forms of the domain transform are held to one expected map and so must also agree with each
 * other.
 */
#include <opencv2/imgproc.hpp>

#include "base/mat_plane.h"
#include "depth_map_estimator/image_process/domain_transform.h"
#include "depth_map_estimator/image_process/median_filter.h"
#include "depth_map_estimator/image_process/pair_contrast.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

TEST(MedianFilter, AgreesWithOpenCvAndKeepsTheBorder) {
  for (Size size : kAwkwardSizes) {
    for (int window : {3, 5}) {
      const auto plane = TestPlane8::Noise(size, window);
      cv::Mat median;
      cv::medianBlur(MatOf<uint8_t>(plane), median, window);
      // OpenCV filters the border too, by repeating edge pixels, while this filter leaves it
      // alone. Border pixels are therefore expected from the source. In a plane narrower than the
      // window this rectangle is empty and nothing may change.
      const Rect inner = {window / 2, window / 2, size.width - window / 2,
                          size.height - window / 2};
      const auto expected = TestPlane8::Of(size, [&](int x, int y) {
        return inner.Contains({x, y}) ? median.at<uint8_t>(y, x) : plane.At(x, y);
      });
      ASSERT_OK(MedianFilter_InPlace(kProcessHeap, plane, window));
      EXPECT_TRUE(SamePlanes(plane, expected));
      EXPECT_TRUE(plane.PaddingIntact());
    }
  }
}

// One box pass along the rows, by the definition; gives the transposed result.
TestPlane8 NaiveBoxPass(ConstPlane8 values, ConstPlane8 guide, int radius) {
  // The parameters are named (y, x) because a column of the result is a row of the source. A
  // second pass thus runs along the original columns and turns the map back.
  return TestPlane8::Of(values.size().Transposed(), [&](int y, int x) {
    std::vector<int> place(values.width);
    for (int i = 1; i < values.width; ++i) {
      // Distance along the row grows by 1 a pixel plus 12 times the guide's step, 12 being 60 / 5
      // from the arguments below. A guide step of 10 adds 121, more than the larger radius, and so
      // stops the averaging.
      place[i] = place[i - 1] + 1 + 12 * std::abs(guide.At(i, y) - guide.At(i - 1, y));
    }
    int sum = 0, count = 0;
    for (int i = 0; i < values.width; ++i) {
      // The window includes its left end and excludes its right one. The pixel itself is inside
      // for a positive radius, so the count cannot be zero.
      if (place[i] < place[x] - radius || place[i] >= place[x] + radius) continue;
      sum += values.At(i, y);
      ++count;
    }
    // The division is a truncated 15-bit reciprocal: a sum of 300 over 3 pixels gives 300 * 10922
    // >> 15 = 99, not 100.
    return sum * (32768 / count) >> 15;
  });
}

TEST(DomainTransform, BothFormsAgreeWithTheDefinition) {
  for (Size size : {Size{1, 1}, {3, 7}, {31, 33}, {230, 9}}) {
    const auto map = TestPlane8::Of(
        size, [](int x, int y) { return 100 + (x < 25 ? (x * 7 + y * y) % 4 : 60) + y / 5; });
    const auto turned =
        TestPlane8::Of(size.Transposed(), [&](int y, int x) { return map.At(x, y); });
    auto expected = TestPlane8::CopyOf(map);
    // The radii are 60 * 3 * 2 / sqrt(15) = 92.95 and half of that, rounded. The guide stays the
    // unfiltered map in both rounds.
    for (int radius : {93, 46}) {
      expected = NaiveBoxPass(NaiveBoxPass(expected, map, radius), turned, radius);
    }

    // The map is the middle channel and the others are constant, so this guide has the same steps
    // as the map guiding itself.
    const auto guide = TestPlane<Pixel3>::Of(size, [&](int x, int y) {
      return Pixel3{{7, map.At(x, y), 9}};
    });
    const auto pairs = TestPlane<uint16_t>::Of(
        {2 * size.width, size.height}, [&](int x, int y) { return x % 2 ? map.At(x / 2, y) : 0; });
    ASSERT_OK(DomainTransform_SmoothGuided(kProcessHeap, guide, pairs, 2, 2, 60, 5));
    const auto second = TestPlane8::Of(size, [&](int x, int y) { return pairs.At(2 * x + 1, y); });
    EXPECT_TRUE(SamePlanes(second, expected));

    // The failed runs must leave the map as it was.
    ExpectSurvivesOutOfMemory(
        [&] { return DomainTransform_SmoothMap(kProcessHeap, map, 2, 60, 5); });
    EXPECT_TRUE(SamePlanes(map, expected));
    EXPECT_TRUE(map.PaddingIntact());
  }
}

TEST(PairContrast, IsFlatOnlyForADarkAndUnlikePair) {
  struct Image {
    int mean, deviation;
    TestPlane8 Draw() const {
      // Half the columns lie above the mean and half below by the same amount, so the image has
      // exactly the given mean and deviation.
      return TestPlane8::Of({8, 4},
                            [&](int x, int) { return mean + (x % 2 ? 1 : -1) * deviation; });
    }
  };
  // Neighbouring cases close in on a limit: beside {60, 19}, a deviation of 30 is still textured
  // and 31 is flat; beside {89, 5}, 15 is flat and 14 doubtful.
  const struct {
    Image a, b;
    PairContrast expected;
  } cases[] = {{{100, 20}, {100, 40}, PairContrast::kTextured},
               {{0, 0}, {0, 0}, PairContrast::kTextured},
               {{60, 19}, {60, 30}, PairContrast::kTextured},
               {{60, 19}, {60, 31}, PairContrast::kFlat},
               {{50, 0}, {100, 25}, PairContrast::kFlat},
               {{89, 5}, {120, 15}, PairContrast::kFlat},
               {{89, 5}, {120, 14}, PairContrast::kDoubtful},
               {{90, 5}, {120, 40}, PairContrast::kDoubtful}};
  for (const auto& c : cases) {
    EXPECT_EQ(JudgePairContrast(c.a.Draw(), c.b.Draw()), c.expected) << &c - cases;
    // The verdict must not depend on the order of the two images.
    EXPECT_EQ(JudgePairContrast(c.b.Draw(), c.a.Draw()), c.expected) << &c - cases;
  }
}

}  // namespace
}  // namespace lumiset
