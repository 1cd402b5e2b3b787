// Rendering, through the exported functions.
#include "lumiset/lumiset.h"
#include "still/disparity_blob.h"
#include "still/render_pass.h"
#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr Size kSize = {160, 96}, kMapSize = {60, 36};
// The map's default edge, column 30 of 60, is image column 80. Both regions keep 30 pixels away
// from it, so the transition between sharp and blurred does not touch them.
constexpr Rect kLeft = {2, 2, 50, 94}, kRight = {110, 2, 158, 94};
constexpr FocusPoint kOnLeft = {20, 40, 60}, kOnRight = {140, 40, 60};
constexpr uint32_t kSources[] = {TD_COLOR_FMT_NV21, TD_COLOR_FMT_NV12, TD_COLOR_FMT_BGR24,
                                 TD_COLOR_FMT_RGB24};

// The map is `near` left of the column `edge`, and `far` from there on.
Bytes BlobOf(int near, int far, int edge = kMapSize.width / 2) {
  const auto map = TestPlane8::Of(kMapSize, [&](int x, int) { return x < edge ? near : far; });
  Bytes blob(DispBlob_Size({map}));
  DispBlob_Write({map}, blob.data());
  return blob;
}

// The bytes that the top left pixels of an orange image have, plane by plane.
std::array<Bytes, 2> Orange(uint32_t format) {
  // Y 134, U 80, V 175 and R 200, G 118, B 50 are the same orange up to rounding. The default is
  // for YUYV, where two pixels share four bytes.
  switch (format) {
    case TD_COLOR_FMT_NV21:
      return {{{134}, {175, 80}}};
    case TD_COLOR_FMT_NV12:
      return {{{134}, {80, 175}}};
    case TD_COLOR_FMT_BGR24:
      return {{{50, 118, 200}}};
    case TD_COLOR_FMT_RGB24:
      return {{{200, 118, 50}}};
    default:
      return {{{134, 80, 134, 175}}};
  }
}

// Filling and checking both go through here. The pattern starts afresh in each row and repeats
// over its bytes, whatever the number of bytes per pixel.
template <typename Visit>
void ForEachOrangeByte(const ImageDescriptor& image, const Visit& visit) {
  for (int index = 0; index < LayoutOf(image.format).plane_count; ++index) {
    const Plane8 plane = PlaneBytes(image, index);
    const Bytes pattern = Orange(image.format)[index];
    for (int y : plane.Rows()) {
      for (int x = 0; x < plane.width; ++x) visit(plane.At(x, y), pattern[x % pattern.size()]);
    }
  }
}

TestImage OrangeImage(uint32_t format, Size size) {
  TestImage image(format, size);
  ForEachOrangeByte(image, [](uint8_t& byte, uint8_t orange) { byte = orange; });
  return image;
}

bool IsOrange(const TestImage& image) {
  bool close = true;
  // Conversions round, so each byte may be off by 4.
  ForEachOrangeByte(image, [&](int byte, int orange) { close &= std::abs(byte - orange) <= 4; });
  return close && image.PaddingIntact();
}

class RenderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QNR_TASO_Init_T(&handle_, LUMISET_STILL_RENDER), 0); }
  void TearDown() override { QNR_TASO_Uninit_T(&handle_); }

  int32_t Render(const ImageDescriptor& src, FocusPoint focus, ImageDescriptor dst) {
    return QNR_TASO_Process_T(handle_, blob_.data(), std::ssize(blob_), &src, &focus, &dst);
  }
  int32_t Render(FocusPoint focus) { return Render(src_, focus, dst_); }

  // The engine keeps the first map it has read, so a new blob has no effect without the reset.
  void UseBlob(Bytes blob) {
    blob_ = std::move(blob);
    EXPECT_EQ(QNR_TASO_Reset_T(handle_), 0);
  }

  // Sharp means that the luma is bit for bit that of the source, not merely similar.
  bool IsSharp(const Rect& region) {
    return SamePlanes(LumaOf(dst_).Crop(region), LumaOf(src_).Crop(region));
  }
  // This needs a source full of detail, which is why src_ is noise: in a flat picture a blur could
  // not be seen.
  bool IsBlurred(const Rect& region) {
    return DetailIn(LumaOf(dst_), region) < DetailIn(LumaOf(src_), region) / 20;
  }

  void* handle_ = nullptr;
  Bytes blob_ = BlobOf(30, 200);
  TestImage src_ = TestImage::Noise(TD_COLOR_FMT_NV21, kSize, 1);
  TestImage dst_{TD_COLOR_FMT_NV21, kSize};
};

TEST_F(RenderTest, RefocusesAndLeavesNoTraceOfEarlierRenders) {
  TestImage first(TD_COLOR_FMT_NV21, kSize);
  ASSERT_EQ(Render(src_, kOnLeft, first), 0);
  // A focus far outside is moved to the nearest corner, here the top right one, so the right half
  // stays sharp. The render after it must still equal the first one.
  ASSERT_EQ(Render({INT32_MAX, INT32_MIN, 100}), 0);
  EXPECT_TRUE(IsBlurred(kLeft) && IsSharp(kRight));
  ASSERT_EQ(Render(kOnLeft), 0);
  EXPECT_TRUE(IsSharp(kLeft) && IsBlurred(kRight));
  EXPECT_TRUE(SameImages(dst_, first));
}

TEST_F(RenderTest, KeepsTheFirstMapUntilAReset) {
  ASSERT_EQ(Render(kOnLeft), 0);
  // Assigned without a reset, the flat map must be ignored, so the right side is still blurred.
  // Only UseBlob below brings it into use, and a flat map gives a plain copy.
  blob_ = BlobOf(30, 30);
  ASSERT_EQ(Render(kOnLeft), 0);
  EXPECT_TRUE(IsBlurred(kRight));
  UseBlob(blob_);
  ASSERT_EQ(Render(kOnLeft), 0);
  EXPECT_TRUE(SameImages(dst_, src_));
}

TEST_F(RenderTest, CopiesTheSourceWhenThereIsNothingToBlur) {
  // The last has a range, but not between the percentiles that depth is normalised by.
  const std::pair<Bytes, FocusPoint> cases[] = {
      {BlobOf(30, 200), {20, 40, 2}}, {BlobOf(100, 104), kOnLeft}, {BlobOf(100, 200, 58), kOnLeft}};
  for (const auto& [blob, focus] : cases) {
    UseBlob(blob);
    // A fresh destination is needed each time, as the copy left by the case before would pass the
    // check by itself.
    dst_ = TestImage(TD_COLOR_FMT_NV21, kSize);
    ASSERT_EQ(Render(focus), 0);
    EXPECT_TRUE(SameImages(dst_, src_));
  }
}

TEST_F(RenderTest, ADamagedBlobGivesACopyAndIsNotKept) {
  blob_.pop_back();
  EXPECT_EQ(Render(kOnLeft), LUMISET_WRONG_STATE);
  EXPECT_TRUE(SameImages(dst_, src_));
  // There is deliberately no reset here: the good blob must be read because the damaged one was
  // not kept.
  blob_ = BlobOf(30, 200);
  EXPECT_EQ(Render(kOnRight), 0);
  EXPECT_TRUE(IsBlurred(kLeft));
}

TEST_F(RenderTest, EveryPairOfFormatsKeepsTheColourOnOneHandle) {
  // The sizes include one with odd sides and one smaller than the 60 x 36 map. As all go through
  // one handle, buffers left from another size or format must do no harm.
  for (Size size : {kSize, Size{162, 98}, Size{77, 45}, Size{40, 24}}) {
    for (uint32_t from : kSources) {
      const TestImage src = OrangeImage(from, size);
      for (uint32_t to :
           {kSources[2], kSources[0], kSources[3], kSources[1], uint32_t{TD_COLOR_FMT_YUYV}}) {
        // Intensity 0 only converts, while 40 goes through the blur.
        for (int intensity : {0, 40}) {
          const TestImage dst(to, size);
          EXPECT_EQ(Render(src, {5, 5, intensity}, dst), 0);
          EXPECT_TRUE(IsOrange(dst))
              << size.width << ' ' << intensity << std::hex << ' ' << from << ' ' << to;
        }
      }
    }
  }
}

TEST_F(RenderTest, ADestinationOfAnotherSizeGetsTheBlurredPictureResized) {
  for (Size from : {kSize, Size{40, 24}}) {
    const TestImage src = OrangeImage(TD_COLOR_FMT_NV21, from);
    // Half, double, an uneven scale with odd sides, and 2 x 2, the smallest destination these
    // tests expect to be served.
    for (Size to : {Size{80, 48}, Size{320, 192}, Size{201, 99}, Size{2, 2}}) {
      for (uint32_t format : {TD_COLOR_FMT_NV12, TD_COLOR_FMT_RGB24}) {
        const TestImage dst(format, to);
        EXPECT_EQ(Render(src, {5, 5, 50}, dst), 0);
        EXPECT_TRUE(IsOrange(dst)) << from.width << ' ' << to.width;
      }
    }
  }
}

TEST_F(RenderTest, RendersInPlace) {
  ASSERT_EQ(Render(kOnLeft), 0);
  // This must come last, as it overwrites the source that the render above needs.
  ASSERT_EQ(Render(src_, kOnLeft, src_), 0);
  EXPECT_TRUE(SameImages(src_, dst_));
}

TEST_F(RenderTest, RefusesWhatItCanNeitherRenderNorConvert) {
  ImageDescriptor no_chroma = dst_;
  no_chroma.plane[1] = nullptr;
  // The same refusals hold whether the call would only copy or also blur.
  for (int intensity : {0, 50}) {
    const FocusPoint focus = {0, 0, intensity};
    EXPECT_EQ(Render(src_, focus, TestImage(TD_COLOR_FMT_I420, kSize)), LUMISET_UNSUPPORTED_FORMAT);
    EXPECT_EQ(Render(TestImage(TD_COLOR_FMT_YUYV, kSize), focus, dst_), LUMISET_UNSUPPORTED_FORMAT);
    EXPECT_EQ(Render(src_, focus, no_chroma), LUMISET_INVALID_ARGUMENT);
    EXPECT_EQ(Render(src_, focus, TestImage(TD_COLOR_FMT_BGR24, {1, 1})), LUMISET_INVALID_ARGUMENT);
  }
  // Resizing comes with the blur alone. At intensity 0 the picture is copied, so the sizes have to
  // agree.
  EXPECT_EQ(Render(src_, {0, 0, 0}, TestImage(TD_COLOR_FMT_NV21, {80, 48})),
            LUMISET_INVALID_ARGUMENT);
}

TEST_F(RenderTest, WithoutMemoryGivesACopyAndThenRecovers) {
  TestImage expected(TD_COLOR_FMT_NV21, kSize);
  ASSERT_EQ(Render(src_, kOnLeft, expected), 0);
  UseBlob(blob_);
  ExpectSurvivesOutOfMemory([&] {
    const auto status = static_cast<Status>(Render(kOnLeft));
    if (status != Status::kOk) {
      EXPECT_TRUE(SameImages(dst_, src_));
      // Only one allocation fails per run, so a second attempt on the same handle must succeed at
      // once.
      EXPECT_EQ(Render(kOnLeft), 0);
    }
    EXPECT_TRUE(SameImages(dst_, expected));
    // Each run has to start and end with a reset engine. Otherwise the next one would find the map
    // already read, and the count of live allocations could differ from that at the start.
    UseBlob(blob_);
    return status;
  });
}

TEST(RenderAfterCapture, ShowsNothingOfAnEarlierCapture) {
  const auto last_picture = [](std::initializer_list<uint32_t> seeds) {
    void* camera = nullptr;
    EXPECT_EQ(QNR_TASO_Init_T(&camera, LUMISET_STILL_CAPTURE), 0);
    TestImage picture(TD_COLOR_FMT_NV21, {320, 240});
    for (uint32_t seed : seeds) {
      const Scene scene =
          MakeScene({.size = SizeOf(picture), .disparities = {2, 8, 14}, .seed = seed});
      const CaliData calibration = scene.Calibration();
      const DisparityParam param = {.field_of_view = 64};
      const Point subject = CentreOf(scene.cards[kNearCard]);
      const FocusPoint focus = {subject.x, subject.y, 80};
      // A capture handle renders by its own last capture, so the container passed to it is a
      // single byte without meaning.
      const uint8_t unused = 0;
      EXPECT_EQ(QNR_TASO_SetCaliData_T(camera, &calibration), 0);
      EXPECT_EQ(QNR_TASO_CalcDisparityData_T(camera, &scene.main, &scene.aux, &param), 0);
      EXPECT_EQ(QNR_TASO_Process_T(camera, &unused, 1, &scene.main, &focus, &picture), 0);
      // Without this, two plain copies of the second scene would satisfy the final comparison.
      EXPECT_FALSE(SameImages(picture, scene.main));
    }
    QNR_TASO_Uninit_T(&camera);
    return picture;
  };
  EXPECT_TRUE(SameImages(last_picture({1, 2}), last_picture({2})));
}

TEST(FocusMedian, TakesThePartOfTheWindowInsideTheMap) {
  // 7 and 25 have no common factor, so each level from 0 to 24 occurs once and the median is 12.
  const auto map = TestPlane8::Of({5, 5}, [](int x, int y) { return (7 * (5 * y + x)) % 25; });
  EXPECT_EQ(FocusMedian5x5(map, {2, 2}), 12);
  const auto small = TestPlane8::Of({3, 2}, [](int x, int y) { return 61 - 11 * (3 * y + x); });
  // Six pixels of the window are inside: 6, 17, 28, 39, 50 and 61. The middle two average 33.5,
  // which is rounded up.
  EXPECT_EQ(FocusMedian5x5(small, {0, 0}), 34);
}

}  // namespace
}  // namespace lumiset
