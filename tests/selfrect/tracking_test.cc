/*
 * Checks the pyramid filters against OpenCV's own, then follows points through synthetic images
 * whose true motion is known. Waves draws one smooth pattern at a chosen shift, so a track from
 * GridOfTracks must end at its start plus that shift. The other tests cover the pyramid's depth
 * and borders, tracks that must be lost, and the error values measured on pyramids built
 * beforehand.
 */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "selfrect/tracking/tracker.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

constexpr Size kSize = {240, 200};

// Waves of several lengths, moved by `shift`.
TestPlane8 Waves(cv::Point2f shift) {
  // The amplitudes add up to 120, so values stay between 8.5 and 248.5 and fit 8 bits without
  // clipping. The two short waves are about 11 and 12 pixels long.
  return TestPlane8::Of(kSize, [&](int column, int row) {
    const double x = column - shift.x, y = row - shift.y;
    return 128.5 + 35 * std::sin(0.045 * x + 0.01 * y) + 35 * std::sin(0.05 * y - 0.012 * x) +
           25 * std::sin(0.5 * x + 0.2 * y) + 25 * std::sin(0.55 * y - 0.15 * x);
  });
}

std::vector<Track> GridOfTracks() {
  std::vector<Track> tracks;
  for (float y = 50.25f; y < 160; y += 25) {
    for (float x = 50.5f; x < 200; x += 35) tracks.push_back({.from = {x, y}});
  }
  return tracks;
}

TEST(PyramidTest, FiltersAgreeWithOpenCv) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 2));
  for (Size size : kAwkwardSizes) {
    const auto image = TestPlane8::Noise(size, 3);
    cv::Mat expected;
    cv::pyrDown(MatOf<uint8_t>(image), expected);
    TestPlane8 half({expected.cols, expected.rows});
    ASSERT_OK(PyrDown_Parallel(pool.get(), image, half));
    EXPECT_TRUE(SamePlanes(half, PlaneOf<uint8_t>(expected)));

    TestPlane<int16_t> dx(size), dy(size);
    ASSERT_OK(ScharrDeriv(pool.get(), image, dx, dy));
    cv::Scharr(MatOf<uint8_t>(image), expected, CV_16S, 1, 0);
    EXPECT_TRUE(SamePlanes(dx, PlaneOf<int16_t>(expected)));
    cv::Scharr(MatOf<uint8_t>(image), expected, CV_16S, 0, 1);
    EXPECT_TRUE(SamePlanes(dy, PlaneOf<int16_t>(expected)));
  }
}

TEST(PyramidTest, EndsAboveTheWindowAndHasBorders) {
  const auto image = TestPlane8::Noise({100, 85}, 4);
  TrackerPyramid pyramid;
  ASSERT_OK(PyrLK_BuildPyramid(nullptr, kProcessHeap, image, {.with_derivatives = true}, pyramid));
  // The sizes run 100x85, 50x43, 25x22; a further level of 13x11 would be smaller than the
  // 21-pixel window.
  ASSERT_EQ(pyramid.size(), 3u);
  const TrackerLevel& top = pyramid.back();
  EXPECT_EQ(top.image.size(), (Size{25, 22}));
  // The border mirrors about the edge pixel without repeating it, so -21 reads 21. Derivatives are
  // zero beyond the edge instead.
  EXPECT_EQ(top.image.At(-21, -21), top.image.At(21, 21));
  EXPECT_EQ(top.derivatives->dx.At(25, 3), 0);

  // At least 24 columns and 21 rows of real pixels surround this crop. With that margin declared,
  // the level borrows the caller's pixels, so the image has to outlive the pyramid.
  const ConstPlane8 inner = image.Crop(Rect::At({24, 21}, {41, 41}));
  ASSERT_OK(PyrLK_BuildPyramid(nullptr, kProcessHeap, inner, {.image_margin = {24, 21}}, pyramid));
  ASSERT_EQ(pyramid.size(), 1u);
  EXPECT_EQ(pyramid[0].image.data, inner.data);
}

TEST(TrackerTest, FindsKnownShifts) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 2));
  const struct {
    cv::Point2f shift;
    TrackOptions options;
  } cases[] = {
      {{0.3f, -0.6f}, {}},
      {{-23.4f, 9.7f}, {}},  // several of the short waves: only the pyramid can find it
      {{1.2f, 0.7f}, {.window = {16, 9}, .max_level = 0}},
      {{30.5f, 0}, {.max_level = 1, .use_initial_flow = true}},
  };
  const TestPlane8 first = Waves({});
  for (const auto& [shift, options] : cases) {
    std::vector<Track> tracks = GridOfTracks();
    // One pixel off the truth in each direction. The last case starts from here: its 30.5 pixels
    // are still 15 at level 1, more than a short wave.
    for (Track& track : tracks) track.to = track.from + shift + cv::Point2f(1, 1);
    ASSERT_OK(PyrLK_Track(pool.get(), kProcessHeap, first, Waves(shift), tracks, options));
    for (const Track& track : tracks) {
      ASSERT_TRUE(track.found);
      ASSERT_LT(cv::norm(track.to - track.from - shift), 0.05) << shift << track.from;
    }
  }
}

TEST(TrackerTest, LosesFlatAndOutlyingWindows) {
  TestPlane8 image = Waves({});
  FillPlane(image.Crop({100, 100, 140, 140}), 77);
  // The window around (120, 120) spans 110 to 130, inside the flat square, and the next two lie
  // wholly outside the image. The corner pixels are found although their windows hang over the
  // edge.
  Track tracks[] = {{{120, 120}}, {{-12, 50}}, {{50, 210}}, {{NAN, 5}}, {{0, 0}}, {{239, 199}}};
  ASSERT_OK(PyrLK_Track(nullptr, kProcessHeap, image, image, tracks));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tracks[i].found, i >= 4) << i;
}

TEST(TrackerTest, ReportsErrorsFromReadyPyramids) {
  // The slopes are symmetric about (25, 25), so the constant lift pulls the track to neither side
  // and remains as the mean difference.
  const auto bowl = [](int lift) {
    return TestPlane8::Of(
        {50, 50}, [=](int x, int y) { return lift + 2 * std::abs(x - 25) + 4 * std::abs(y - 25); });
  };
  TrackerPyramid first, second;
  ASSERT_OK(PyrLK_BuildPyramid(nullptr, kProcessHeap, bowl(0), {.with_derivatives = true}, first));
  ASSERT_OK(PyrLK_BuildPyramid(nullptr, kProcessHeap, bowl(7), {}, second));
  const auto error = [&](TrackError kind) {
    Track track = {{25, 25}};
    EXPECT_OK(PyrLK_Track(nullptr, kProcessHeap, first, second, {&track, 1}, {.error = kind}));
    return track.error;
  };
  EXPECT_FLOAT_EQ(error(TrackError::kMeanDifference), 7);
  // A slope of 2, as 64 in the derivative's units, in 20 of 21 columns.
  EXPECT_FLOAT_EQ(error(TrackError::kMinEigenvalue), 64 * 64 * 0x1p-20f * 20 / 21);
}

}  // namespace
}  // namespace lumiset
