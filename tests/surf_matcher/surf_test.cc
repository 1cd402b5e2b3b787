/*
 * Checks the blob detector, its descriptor and the matcher on inputs whose answers can be worked
 * out by hand, then on a rendered stereo pair. Two smooth blobs of opposite sign test positions
 * and signs, both for the whole detector and for its single-layer and layered searches. Small
 * hand-made lists pin down the rules for pruning and pairing. The stereo test at last compares
 * matches with the scene's own disparities, and the final one covers images that have nothing to
 * match.
 */
#include <cmath>

#include "support/checks.h"
#include "support/scene.h"
#include "surf_matcher/response_layers.h"
#include "surf_matcher/surf_matcher.h"

namespace lumiset {
namespace {

constexpr Point kDarkBlob = {91, 80};
constexpr Point kBrightBlob = {170, 143};

// The blobs lie about 101 pixels apart, so at these widths they don't disturb each other. Values
// run from about 38 to 218, within a byte, and the extra half makes the conversion round to the
// nearest.
TestPlane8 TwoBlobs(double sigma) {
  return TestPlane8::Of({260, 240}, [=](int x, int y) {
    const auto blob = [&](Point p) {
      return 90 * std::exp(-std::pow(std::hypot(x - p.x, y - p.y) / sigma, 2) / 2);
    };
    return 128.5 - blob(kDarkBlob) + blob(kBrightBlob);
  });
}

// The sign decides which blob a point is held against, so the order of the points doesn't matter.
void ExpectTheBlobs(const SurfPoints& points, float tolerance) {
  ASSERT_EQ(points.count, 2u);
  for (const SurfPoint& point : points.Span()) {
    const Point blob = point.laplacian_sign ? kDarkBlob : kBrightBlob;
    EXPECT_NEAR(point.x, blob.x, tolerance);
    EXPECT_NEAR(point.y, blob.y, tolerance);
  }
}

TEST(SurfDetector, FindsBlobsToThePixelWithTheirSigns) {
  SurfPoints points;
  ASSERT_OK(SurfDetector_Detect(kProcessHeap, TwoBlobs(6), 20'000'000, points));
  ExpectTheBlobs(points, 0);
}

TEST(SurfDetector, FindsThemInLayersToo) {
  PlaneBuffer<uint32_t> integral;
  const TestPlane8 image = TwoBlobs(3);
  const ImageDescriptor record = DescribeImage(TD_COLOR_FMT_GRAY, image);
  ASSERT_OK(IntegralImage_FromImage(kProcessHeap, &record, integral));
  FastHessian hessian = FastHessian_Create(kProcessHeap, integral, 5, 3, 400'000);
  SurfPoints points;
  ASSERT_OK(FastHessian_DetectSingleLayer(hessian, points));
  ExpectTheBlobs(points, 0);

  hessian.step = 1;
  ASSERT_OK(FastHessian_DetectLayered(hessian, points));
  ExpectTheBlobs(points, 0);
  EXPECT_EQ(hessian.layer_count, 11);
  EXPECT_EQ(hessian.layers[10].step, 16);

  // A layer is read at image positions: each cell covers `step` pixels a side.
  const ResponseLayer& coarse = hessian.layers[3];
  const Point cell = {coarse.responses.width / 2, coarse.responses.height / 2};
  // Takes the last column and the first row of the cell, so a lookup that rounds up, or is off by
  // one, lands in a neighbour.
  const Point pixel = {cell.x * coarse.step + coarse.step - 1, cell.y * coarse.step};
  EXPECT_EQ(ResponseLayer_GetResponse(coarse, pixel), coarse.responses.At(cell.x, cell.y));
  EXPECT_EQ(ResponseLayer_GetLaplacian(coarse, pixel), coarse.signs.At(cell.x, cell.y));
  // Integer division by a step above 1 would turn -1 into cell 0, so positions outside need a
  // check of their own. The next line tries the first row below the layer.
  EXPECT_EQ(ResponseLayer_GetResponse(coarse, {-1, 0}), 0);
  EXPECT_EQ(ResponseLayer_GetResponse(coarse, {0, coarse.responses.height * coarse.step}), 0);
  ResponseLayer_Release(hessian.layers[3]);
  EXPECT_TRUE(hessian.layers[3].responses.Empty());
  // The released layer still answers, with 0, instead of reading its empty plane.
  EXPECT_EQ(ResponseLayer_GetResponse(hessian.layers[3], pixel), 0);
}

TEST(SurfDetector, PrunesByDoublingAndAlwaysEnds) {
  std::vector<SurfCandidate> candidates;
  for (int response : {500, 150, 401, 400, 900}) candidates.push_back({.response = response});
  EXPECT_EQ(SurfCandidates_Prune(candidates, 100, 5), 5u);
  // Doubling 100 to 200 drops 150 and leaves four; doubling again to 400 drops 400 too, as a
  // response must exceed the threshold. 500, 401 and 900 remain, in their old order.
  ASSERT_EQ(SurfCandidates_Prune(candidates, 100, 3), 3u);
  EXPECT_EQ(candidates[1].response, 401);

  candidates.assign(9, {.response = INT32_MAX});
  // No threshold can thin out nine responses at the maximum, 0 stays 0 when doubled, and 3 would
  // overflow in the end. The count must still come down to the limit.
  for (int threshold : {0, 3}) EXPECT_EQ(SurfCandidates_Prune(candidates, threshold, 4), 4u);
}

TEST(SurfDescriptor, SumsTheWeightedSlopesOfEachRegion) {
  // Falls by 2 a column left of x = 22, which is the first column of regions; rises by 1 a row.
  const auto image =
      TestPlane8::Of({64, 64}, [](int x, int y) { return 2 * std::max(22 - x, 0) + y; });
  PlaneBuffer<uint32_t> integral;
  ASSERT_OK(IntegralImage_FromGray(kProcessHeap, image, integral));
  const SurfDescriptor descriptor = SurfDescriptor_Compute(integral, {40, 40, 4});
  for (int region = 0; region < 9; ++region) {
    const int32_t* sums = &descriptor[4 * region];
    // Regions 0 to 2 form the left column, the one place where the image falls. Its signed sum is
    // negative and its sum of magnitudes positive.
    EXPECT_EQ(sums[0] < -100, region < 3) << region;
    EXPECT_EQ(sums[2] > 100, region < 3) << region;
    // 32 pixels, each 4 rows from its counterpart, and weights that add up to 1908 / 4096.
    EXPECT_EQ(sums[1], 32 * 4 * 1908 / 4096);
    // The rise down the rows is positive throughout, so the signed sum and the magnitudes agree,
    // at 59 after the division.
    EXPECT_EQ(sums[3], sums[1]);
  }
}

TEST(SurfMatcher, PairsOnlyMutualNearPointsOfOneSign) {
  const auto point = [](float x, bool sign, int look) {
    return SurfPoint{.x = x, .laplacian_sign = sign, .descriptor = {look}};
  };
  const SurfPoint second[] = {point(0, true, 10), point(0, true, 100), point(0, false, 200),
                              point(500, true, 300)};
  // The limit lies between 191 and 192 pixels: the first point is 191 from its partner, while 308
  // is 192 away from 500. The rivals differ from 100 by 5 each, so neither wins.
  const SurfPoint first[] = {
      point(191, true, 12),                             // just near enough
      point(0, true, 95),     point(0, true, 105),      // rivals
      point(900, false, 200),                           // too far
      point(308, true, 300),  point(500, false, 300)};  // just too far, and of the other sign
  std::vector<int> partners(6);
  EXPECT_EQ(SurfMatcher_MatchRange(first, second, {0, 6}, partners.data()), 1);
  EXPECT_EQ(partners, (std::vector<int>{0, -1, -1, -1, -1, -1}));
}

TEST(SurfMatcher, MatchesAStereoPairAtItsDisparities) {
  const Scene scene = MakeScene({.size = {400, 300}, .disparities = {2, 7, 12}});
  Buffer<SurfMatch> matches;
  ExpectSurvivesOutOfMemory([&] {
    Buffer<SurfMatch> dropped;
    return SurfMatcher_MatchImages(kProcessHeap, LumaOf(scene.main), LumaOf(scene.aux), dropped);
  });
  ASSERT_OK(SurfMatcher_MatchImages(kProcessHeap, LumaOf(scene.main), LumaOf(scene.aux), matches));
  const size_t right = std::count_if(matches.begin(), matches.end(), [&](const SurfMatch& m) {
    // The true disparity is looked up at the main image's point; a match counts if it is within a
    // pixel of that and of the same row.
    const float disparity = scene.disparity.At(static_cast<int>(m.x0), static_cast<int>(m.y0));
    return std::abs(m.x0 - m.x1 - disparity) <= 1 && std::abs(m.y0 - m.y1) <= 1;
  });
  EXPECT_GT(right, 50u);
  EXPECT_GT(right, matches.size() * 3 / 4);
}

TEST(SurfMatcher, FindsNothingInSmallOrFlatImages) {
  Buffer<SurfMatch> matches;
  for (Size size : {Size{1, 1}, {125, 300}, {300, 140}, {121, 121}}) {
    const auto noise = TestPlane8::Noise(size, 1);
    ASSERT_OK(SurfMatcher_MatchImages(kProcessHeap, noise, noise, matches));
    EXPECT_TRUE(matches.empty());
  }
  // A new plane holds one and the same byte throughout, which makes it flat.
  const TestPlane8 flat({200, 200});
  ASSERT_OK(SurfMatcher_MatchImages(kProcessHeap, flat, flat, matches));
  EXPECT_TRUE(matches.empty());
}

}  // namespace
}  // namespace lumiset
