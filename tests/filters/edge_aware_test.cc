/*
 * Holds two edge-preserving filters against slow references that are built here on OpenCV. The
 * domain transform must match an integer box search byte for byte, while the guided filter may
 * differ from a double-precision solution by little more than rounding. The guided tests go
 * through create, prepare and apply in that order, since the guide's statistics and the channel
 * count are fixed before an input is filtered. Other tests hold the filters to refusing bad
 * arguments and to leaving the destination untouched when memory runs out.
 */
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "filter_cases.h"
#include "filters/domain_transform.h"
#include "filters/guided_filter.h"

namespace lumiset {
namespace {

// Filters the rows of `image` by searching each whole line for the members of each box.
cv::Mat_<uint8_t> BoxesAlongRows(const cv::Mat_<uint8_t>& image, const cv::Mat_<uint8_t>& guide,
                                 int ratio, int radius) {
  cv::Mat_<uint8_t> out(image.size());
  // The first position stays 0 and each later one grows by at least 1, more across an edge of the
  // guide. With a ratio of 2, a step of 5 levels puts two neighbours 1 + 2 * 5 = 11 apart, out of
  // reach of a box of radius 6.
  std::vector<int> at(image.cols);
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 1; x < image.cols; ++x) {
      at[x] = at[x - 1] + 1 + ratio * std::abs(guide(y, x) - guide(y, x - 1));
    }
    for (int x = 0; x < image.cols; ++x) {
      int sum = 0;
      int n = 0;
      for (int i = 0; i < image.cols; ++i) {
        // The box is half open: on a flat guide, radius 6 takes the pixels from x - 6 to x + 5.
        // Any radius from 1 up includes the pixel itself, so n is not zero below. Radius 0 would
        // give an empty box and a division by zero, so the caller must skip it.
        if (at[i] < at[x] - radius || at[i] >= at[x] + radius) continue;
        sum += image(y, i);
        ++n;
      }
      // Up to 100 samples, the mean goes through a truncated 15-bit reciprocal, which can fall
      // below true rounding. Six samples that add up to 3 give 5461 * 3 + 16384 = 32767, hence 0,
      // where the rounded division used for larger boxes would give 1. Exact equality depends on
      // keeping both forms.
      out(y, x) = n <= 100 ? (32768 / n * sum + 16384) >> 15 : (sum + n / 2) / n;
    }
  }
  return out;
}

TEST(DomainTransform, AveragesBoxesInTheTransformedDomain) {
  const struct {
    Size size;
    int grain;
    float sigma_spatial;
    int ratio;
    // The box radius of each pass, widest first; the length of the list is the iteration count
    // given to the filter. Pass i of N has 3 * sigma_spatial * 2^(N - i) / sqrt(4^N - 1), rounded:
    // 16 over three passes gives 24.2, 12.1 and 6.0.
    std::vector<int> radii;
  } cases[] = {
      {{150, 41}, 3, 16, 2, {28}},
      {{40, 70}, 0, 16, 2, {24, 12, 6}},
      {{1, 9}, 3, 16, 2, {28}},
      {{300, 1}, 1, 100, 1, {173}},       // boxes of more than 100 samples
      {{300, 2}, 90, 2000, 200, {3464}},  // coordinates beyond 16 bits
      {{30, 30}, 3, 1, 1, {2, 1, 0}},     // an empty box is skipped
      {{9, 9}, 3, 16, 2, {}},
  };
  for (const auto& c : cases) {
    const TestPlane8 src = Terraces(c.size, c.grain);
    // The clone keeps the source intact, as it still serves as the guide and as the start of each
    // run below. With no radii, this copy is itself the expected result.
    cv::Mat expected = MatOf(src).clone();
    for (int radius : c.radii) {
      if (radius == 0) continue;
      // The guide stays the unfiltered source in each pass, so the distances between pixels don't
      // change as the image gets smoother.
      const cv::Mat across = BoxesAlongRows(expected, MatOf(src), c.ratio, radius);
      // Columns are filtered as the rows of the transposed image, which needs the guide transposed
      // with it.
      expected = BoxesAlongRows(across.t(), MatOf(src).t(), c.ratio, radius).t();
    }
    ForEachThreading([&](Threading t) {
      // Runs that fail must leave the image for the one that succeeds.
      const TestPlane8 image = TestPlane8::CopyOf(src);
      ExpectSurvivesOutOfMemory([&] {
        // The range sigma is derived from the ratio, so that dividing the two sigmas gives the
        // whole number the reference uses: 16 / (16 / 2) = 2.
        return DomainTransformFilter(t.pool, image, c.radii.size(), kProcessHeap, c.sigma_spatial,
                                     c.sigma_spatial / c.ratio);
      });
      EXPECT_TRUE(SamePlanes(image, PlaneOf<uint8_t>(expected)));
      EXPECT_TRUE(image.PaddingIntact());
    });
  }
}

TEST(DomainTransform, RefusesARatioThatIsNotAWholeByte) {
  const TestPlane8 image({4, 4});
  // Against a spatial sigma of 16 these give ratios of 2.5, infinity, -2, 512 and NaN: a fraction,
  // values out of a byte's range and no number at all.
  for (float sigma_range : {6.4f, 0.0f, -8.0f, 0.03125f, NAN}) {
    EXPECT_EQ(DomainTransformFilter(nullptr, image, 1, kProcessHeap, 16, sigma_range),
              Status::kInvalidArgument);
  }
}

// Reshaping turns a row of 57 bytes into 19 pixels of three channels without copying. Picture
// relies on this view to change the image through it.
cv::Mat MatOfImage(const ImageDescriptor& image) {
  return MatOf(PlaneBytes(image, 0)).reshape(image.format == TD_COLOR_FMT_GRAY ? 1 : 3);
}

TestImage Picture(uint32_t format, Size size, uint32_t seed) {
  TestImage image = TestImage::Noise(format, size, seed);
  cv::Mat pixels = MatOfImage(image);
  // Dividing the left half by 4 leaves it with values of at most 64, so the halves differ in
  // contrast.
  pixels.colRange(0, size.width / 2) /= 4;
  return image;
}

std::vector<cv::Mat> ChannelsInDoubles(const cv::Mat& image) {
  cv::Mat doubles;
  image.convertTo(doubles, CV_64F);
  std::vector<cv::Mat> channels;
  cv::split(doubles, channels);
  return channels;
}

cv::Mat ResizedTo(const cv::Mat& src, cv::Size size) {
  cv::Mat dst;
  cv::resize(src, dst, size);
  return dst;
}

// The textbook form in double precision, with a linear solver at each pixel.
cv::Mat GuidedReference(const cv::Mat& guide, const cv::Mat& input,
                        const GuidedFilterParams& params) {
  const cv::Size small = guide.size() / params.subsample;
  // Both divisions truncate: radius 7 at subsample 2 becomes 3, a box 7 pixels wide on the small
  // image.
  const int side = 2 * (params.radius / params.subsample) + 1;
  const auto mean = [&](const cv::Mat& plane) {
    cv::Mat out;
    cv::blur(plane, out, {side, side}, {-1, -1}, cv::BORDER_REPLICATE);
    return out;
  };
  // The guide's channels, then the input.
  std::vector<cv::Mat> planes = ChannelsInDoubles(ResizedTo(guide, small));
  const int n = guide.channels();
  // Resizing comes before the conversion to doubles, so the small planes hold whole levels.
  // Converting first would keep fractions and change the statistics.
  planes.push_back(ChannelsInDoubles(ResizedTo(input, small))[0]);
  std::vector<cv::Mat> covariances;
  for (int i = 0; i < n; ++i) {
    for (const cv::Mat& other : planes) {
      // The order of the pushes lays out one row per guide channel: its covariances with the
      // guide's channels, then with the input. A colour guide gives 3 rows of 4.
      covariances.push_back(mean(planes[i].mul(other)) - mean(planes[i]).mul(mean(other)));
    }
  }
  cv::Mat systems;
  cv::merge(covariances, systems);
  cv::Mat slopes(small, CV_64FC(n));
  for (int i = 0; i < small.area(); ++i) {
    // Merging puts the n * (n + 1) numbers of a pixel side by side, so its system can be viewed in
    // place. For n = 3, pixel 2 starts at double 24.
    const cv::Mat system(n, n + 1, CV_64F, systems.ptr<double>() + i * n * (n + 1));
    // Adding eps to the diagonal keeps the system solvable where the guide is flat. With one
    // channel the slope is covariance / (variance + eps), so a gray guide that equals the input
    // gets 0.5 where its variance equals eps. The solution lands in slopes, because the target
    // already has the right size and type.
    cv::solve(system.colRange(0, n) + params.eps * cv::Mat::eye(n, n, CV_64F), system.col(n),
              cv::Mat(n, 1, CV_64F, slopes.ptr<double>() + i * n));
  }
  const std::vector<cv::Mat> a = ChannelsInDoubles(slopes);
  cv::Mat b = mean(planes[n]);
  cv::Mat out = cv::Mat::zeros(guide.size(), CV_64F);
  for (int c = 0; c < n; ++c) {
    // The offset uses the slopes before they are averaged; averaging them first would give another
    // filter.
    b -= a[c].mul(mean(planes[c]));
    out += ResizedTo(mean(a[c]), guide.size()).mul(ChannelsInDoubles(guide)[c]);
  }
  // The result is clamped but not rounded, which leaves rounding to the caller's tolerance.
  return cv::min(cv::max(out + ResizedTo(mean(b), guide.size()), 0), 255);
}

TEST(GuidedFilter, IsTheTextbookFilterRounded) {
  const struct {
    uint32_t guide;
    uint32_t input;
    Size size;
    GuidedFilterParams params;
  } cases[] = {{TD_COLOR_FMT_BGR24, TD_COLOR_FMT_GRAY, {38, 26}, {7, 6.5025f, 2}},
               {TD_COLOR_FMT_BGR24, TD_COLOR_FMT_BGR24, {19, 11}, {2, 100, 1}},
               {TD_COLOR_FMT_GRAY, TD_COLOR_FMT_BGR24, {20, 12}, {1, 650.25f, 2}},
               {TD_COLOR_FMT_GRAY, TD_COLOR_FMT_GRAY, {33, 1}, {5, 650.25f, 1}}};
  ForEachThreading([&](Threading t) {
    for (const auto& c : cases) {
      const TestImage guide = Picture(c.guide, c.size, 1);
      const TestImage src = Picture(c.input, c.size, 2);
      const TestImage dst(c.input, c.size);
      GuidedFilterParams params = c.params;
      const bool full = params.subsample == 1;
      if (full) params.subsample = 4;  // which that mode ignores
      GuidedFilterOwner filter;
      ASSERT_OK(GuidedFilter_Create(
          filter, full ? GuidedFilterMode::kFull : GuidedFilterMode::kSubsampled));
      ASSERT_OK(GuidedFilter_Prepare(t.pool, *filter, guide, params, MatOfImage(src).channels()));
      ASSERT_OK(GuidedFilter_Apply(t.pool, *filter, src, dst));
      EXPECT_TRUE(dst.PaddingIntact());

      std::vector<cv::Mat> inputs;
      cv::split(MatOfImage(src), inputs);
      const std::vector<cv::Mat> outputs = ChannelsInDoubles(MatOfImage(dst));
      for (size_t k = 0; k < inputs.size(); ++k) {
        const cv::Mat expected = GuidedReference(MatOfImage(guide), inputs[k], c.params);
        // Rounding to a byte accounts for 0.5, and the other 0.01 leaves room for less precise
        // arithmetic in the filter.
        EXPECT_LT(cv::norm(outputs[k], expected, cv::NORM_INF), 0.51) << "width " << c.size.width;
      }
    }
  });
}

TEST(GuidedFilter, SubsamplingByOneIsTheFullMode) {
  ForEachThreading([](Threading t) {
    const TestImage guide = Picture(TD_COLOR_FMT_BGR24, {23, 17}, 1);
    const TestImage src = Picture(TD_COLOR_FMT_BGR24, {23, 17}, 2);
    const TestImage full(TD_COLOR_FMT_BGR24, {23, 17});
    const TestImage subsampled(TD_COLOR_FMT_BGR24, {23, 17});
    for (const auto& [mode, dst] : {std::pair{GuidedFilterMode::kFull, &full},
                                    std::pair{GuidedFilterMode::kSubsampled, &subsampled}}) {
      GuidedFilterOwner filter;
      ASSERT_OK(GuidedFilter_Create(filter, mode));
      ASSERT_OK(GuidedFilter_Prepare(t.pool, *filter, guide, {3, 40, 1}, 3));
      ASSERT_OK(GuidedFilter_Apply(t.pool, *filter, src, *dst));
    }
    EXPECT_TRUE(SameImages(full, subsampled));
    // Two modes that merely copied the input would agree as well, so the result must also differ
    // from it.
    EXPECT_FALSE(SameImages(full, src));
  });
}

TEST(GuidedFilter, RefusesWhatItCannotFilter) {
  const TestImage gray = TestImage::Noise(TD_COLOR_FMT_GRAY, {8, 6}, 1);
  const TestImage colour(TD_COLOR_FMT_BGR24, {8, 6});
  const TestImage nv21(TD_COLOR_FMT_NV21, {8, 6});
  const TestImage wider(TD_COLOR_FMT_GRAY, {9, 6});
  GuidedFilterOwner filter;
  EXPECT_EQ(GuidedFilter_Create(filter, GuidedFilterMode{3}), Status::kInvalidArgument);
  ASSERT_OK(GuidedFilter_Create(filter, GuidedFilterMode::kSubsampled));
  // The filter exists but has not been prepared yet, so there is nothing to apply.
  EXPECT_EQ(GuidedFilter_Apply(nullptr, *filter, gray, gray), Status::kInvalidArgument);

  // Each set spoils one value: radius 0, eps 0, subsample 0, and a subsample of 7 that would
  // shrink 6 rows to none.
  for (const GuidedFilterParams params :
       {GuidedFilterParams{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 7}}) {
    EXPECT_EQ(GuidedFilter_Prepare(nullptr, *filter, gray, params, 1), Status::kInvalidArgument);
  }
  const GuidedFilterParams defaults = GuidedFilter_DefaultParams();
  EXPECT_EQ(GuidedFilter_Prepare(nullptr, *filter, gray, defaults, 4), Status::kInvalidArgument);
  EXPECT_EQ(GuidedFilter_Prepare(nullptr, *filter, nv21, defaults, 1), Status::kUnsupportedFormat);

  // From here on the filter is ready for one channel, so the refusals below come from the images
  // passed to it.
  ASSERT_OK(GuidedFilter_Prepare(nullptr, *filter, gray, defaults, 1));
  EXPECT_EQ(GuidedFilter_Apply(nullptr, *filter, nv21, nv21), Status::kUnsupportedFormat);
  EXPECT_EQ(GuidedFilter_Apply(nullptr, *filter, colour, colour), Status::kInvalidArgument);
  EXPECT_EQ(GuidedFilter_Apply(nullptr, *filter, gray, wider), Status::kInvalidArgument);
}

TEST(GuidedFilter, WritesNothingWhenMemoryRunsOut) {
  const TestImage guide = Picture(TD_COLOR_FMT_BGR24, {12, 10}, 1);
  const TestImage src = Picture(TD_COLOR_FMT_GRAY, {12, 10}, 2);
  const TestImage dst(TD_COLOR_FMT_GRAY, {12, 10});
  ExpectSurvivesOutOfMemory([&] {
    // Runs at the start of each attempt, and so shows that the failed one before it left the
    // destination as new. The filter is created inside the attempt too, so no state carries over.
    EXPECT_TRUE(SameImages(dst, TestImage(TD_COLOR_FMT_GRAY, {12, 10})));
    GuidedFilterOwner filter;
    RETURN_IF_ERROR(GuidedFilter_Create(filter, GuidedFilterMode::kSubsampled));
    RETURN_IF_ERROR(GuidedFilter_Prepare(nullptr, *filter, guide, {4, 10, 2}, 1));
    return GuidedFilter_Apply(nullptr, *filter, src, dst);
  });
}

}  // namespace
}  // namespace lumiset
