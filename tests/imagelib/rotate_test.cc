/*
 * Turns, mirrors and flips planes and NV21 images, with cv::rotate as the reference for the turns.
 * Planes are compared as typed elements, so a chroma pair has to travel as a unit with its two
 * bytes in order. Destinations start out with a known fill, and comparing with a fresh plane or a
 * partly filled image shows which pixels were left alone.
 */
#include "imagelib/rotate.h"

#include "base/mat_plane.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

template <typename T>
cv::Mat TurnedByOpenCv(Plane<T> plane, int degrees) {
  cv::Mat turned;
  // OpenCV numbers its clockwise turns 0, 1 and 2 for 90, 180 and 270 degrees, hence 270 / 90 - 1
  // = 2.
  cv::rotate(MatOf(plane), turned, degrees / 90 - 1);
  return turned;
}

template <typename T>
void ExpectTurnsLikeOpenCv() {
  for (const Size size : kAwkwardSizes) {
    for (const int degrees : {90, 180, 270}) {
      const auto src = TestPlane<T>::Noise(size, degrees);
      // A quarter turn swaps width and height, so the destination must be sized for the angle.
      const TestPlane<T> dst(RotatedSize(size, degrees));
      RotatePlane(degrees, src, dst);
      EXPECT_TRUE(SamePlanes(dst, PlaneOf<T>(TurnedByOpenCv(src, degrees))));
      EXPECT_TRUE(dst.PaddingIntact());
    }
  }
}

TEST(RotatePlane, TurnsLikeOpenCv) {
  // The four types cover elements of 1, 2, 3 and 4 bytes.
  ExpectTurnsLikeOpenCv<uint8_t>();
  ExpectTurnsLikeOpenCv<ChromaPair>();
  ExpectTurnsLikeOpenCv<Pixel3>();
  ExpectTurnsLikeOpenCv<uint32_t>();
}

TEST(RotateImage, OtherAnglesWriteNothing) {
  const TestPlane8 dst({4, 4});
  // An angle of 0 is not treated as a copy: the destination keeps its fill, just as for angles
  // that are no multiple of 90.
  for (const int degrees : {0, 45, -90}) RotateImage(degrees, TestPlane8::Noise({4, 4}, 1), dst);
  EXPECT_TRUE(SamePlanes(dst, TestPlane8({4, 4})));
}

TEST(RotateNv21, TurnsWholeTilesOnly) {
  for (const int mode : {1, 2, 3}) {
    const Size size = {20, 12};
    const TestImage src = TestImage::Noise(TD_COLOR_FMT_NV21, size, 1);
    const TestImage dst(TD_COLOR_FMT_NV21, RotatedSize(size, 90 * mode));
    RotateNv21(src, dst, mode);

    const TestImage tiles(TD_COLOR_FMT_NV21, size);
    // Of the 20 columns 16 are turned. Of the 12 rows a half turn takes all and a quarter turn
    // takes 8.
    const Rect covered = {0, 0, 16, mode == 2 ? 12 : 8};
    ASSERT_OK(ImageCopyRect(tiles, covered, src, covered));
    // The reference turns an image that is filled only where the tiles lie, so its untouched
    // border must match what the call left unwritten in the destination.
    EXPECT_TRUE(
        SamePlanes(LumaOf(dst), PlaneOf<uint8_t>(TurnedByOpenCv(LumaOf(tiles), 90 * mode))));
    EXPECT_TRUE(
        SamePlanes(ChromaOf(dst), PlaneOf<ChromaPair>(TurnedByOpenCv(ChromaOf(tiles), 90 * mode))));
  }
}

// Either operation could be swapped for the other without changing the combined half turn, so one
// chroma pair is also checked after the mirroring alone: of 9 pairs the first must land in column
// 8.
TEST(MirrorNv21, WithAFlipMakesAHalfTurnAtAnOddHeightToo) {
  const Size size = {18, 7};
  const TestImage src = TestImage::Noise(TD_COLOR_FMT_NV21, size, 1);
  const TestImage mirrored(TD_COLOR_FMT_NV21, size);
  const TestImage both(TD_COLOR_FMT_NV21, size);
  ASSERT_OK(MirrorNv21(src, mirrored));
  ASSERT_OK(FlipNv21(mirrored, both));
  EXPECT_EQ(ChromaOf(mirrored).At(8, 0), ChromaOf(src).At(0, 0));
  EXPECT_TRUE(SamePlanes(LumaOf(both), PlaneOf<uint8_t>(TurnedByOpenCv(LumaOf(src), 180))));
  EXPECT_TRUE(SamePlanes(ChromaOf(both), PlaneOf<ChromaPair>(TurnedByOpenCv(ChromaOf(src), 180))));
  EXPECT_EQ(MirrorNv21(TestImage(TD_COLOR_FMT_NV12, size), both), Status::kUnsupportedImage);
}

}  // namespace
}  // namespace lumiset
