/*
 * Allocates, copies and validates multi-plane images and checks the layout rules that the rest of
 * the library relies on. Expected pixels are built independently with plane crops, so a copy is
 * compared with something other than itself. Rectangles are left, top, right, bottom with the last
 * two exclusive. Refusals are told apart by status: a mismatch between the two images is an
 * invalid argument, a format the operation cannot handle is an unsupported format.
 */
#include "imagelib/image.h"

#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

TEST(ImageAlloc, PadsRowsAndPacksPlanes) {
  ImageBuffer image;
  ASSERT_OK(ImageAlloc(kProcessHeap, {13, 7}, TD_COLOR_FMT_NV21, image));
  EXPECT_EQ(image.block.size(), 16u * (7 + 3));
  EXPECT_EQ(image.pitch[1], 16);
  // Chroma follows the luma without a gap: 7 rows of 16 bytes put it at byte 112. The odd height
  // rounds down, giving 7 / 2 = 3 chroma rows.
  EXPECT_EQ(image.plane[1] - image.plane[0], 112);

  ASSERT_OK(ImageAlloc(kProcessHeap, {10, 4}, TD_COLOR_FMT_YV12, image));
  EXPECT_EQ(image.pitch[2], 6);
  EXPECT_EQ(image.plane[2] - image.plane[1], 12);

  // The buffer still holds the YV12 image here, so a refused format must also leave it empty.
  EXPECT_EQ(ImageAlloc(kProcessHeap, {8, 8}, TD_COLOR_FMT_BGR24, image),
            Status::kUnsupportedFormat);
  EXPECT_TRUE(image.Empty());
}

TEST(ImageCopy, CopiesEveryPlaneWithinItsRows) {
  for (const uint32_t format :
       {0x201, 0x204, 0x501, 0x503, 0x601, 0x603, 0x701, 0x710, 0x801, 0x802, 0x803, 0x804}) {
    for (const Size size : kAwkwardSizes) {
      const TestImage src = TestImage::Noise(format, size, 1);
      const TestImage dst(format, size, 5);
      ASSERT_OK(ImageCopy(dst, src));
      EXPECT_TRUE(SameImages(dst, src) && dst.PaddingIntact()) << std::hex << format;
    }
  }
}

TEST(ImageCopyRect, TakesChromaFromTheEvenColumn) {
  const TestImage src = TestImage::Noise(TD_COLOR_FMT_NV21, {16, 12}, 1);
  const TestImage dst(TD_COLOR_FMT_NV21, {16, 12});
  ASSERT_OK(ImageCopyRect(dst, {4, 2, 12, 6}, src, {3, 5, 11, 9}));

  const TestImage expected(TD_COLOR_FMT_NV21, {16, 12});
  CopyPlane(LumaOf(src).Crop({3, 5, 11, 9}), LumaOf(expected).Crop({4, 2, 12, 6}));
  // The odd left edge 3 rounds down to chroma column 1, so the colour is taken from luma column 2.
  // Halving the rest gives 4 pairs by 2 rows.
  CopyPlane(ChromaOf(src).Crop({1, 2, 5, 4}), ChromaOf(expected).Crop({2, 1, 6, 3}));
  EXPECT_TRUE(SameImages(dst, expected));
}

TEST(ImageCopy, RefusesWhatDoesNotMatch) {
  const TestImage bgr(TD_COLOR_FMT_BGR24, {8, 8});
  const TestImage words(TD_COLOR_FMT_BGR565, {8, 8});
  const TestImage gray(TD_COLOR_FMT_GRAY, {8, 8});
  EXPECT_EQ(ImageCopy(bgr, TestImage(TD_COLOR_FMT_BGR24, {9, 8})), Status::kInvalidArgument);
  EXPECT_EQ(ImageCopy(bgr, gray), Status::kInvalidArgument);
  // Both arguments are the same image, so size and format agree and the format itself must be the
  // reason.
  EXPECT_EQ(ImageCopy(words, words), Status::kUnsupportedFormat);
  EXPECT_EQ(ImageCopyRect(bgr, {0, 0, 2, 2}, bgr, {2, 2, 4, 4}), Status::kUnsupportedFormat);
  EXPECT_EQ(ImageCopyRect(gray, {0, 0, 2, 2}, gray, {2, 2, 5, 4}), Status::kInvalidArgument);
}

TEST(IsWellFormed, NeedsEveryPlaneAndRoomForARow) {
  const TestImage image(TD_COLOR_FMT_YV12, {8, 8});
  EXPECT_TRUE(IsWellFormed(image));
  ImageDescriptor broken[3] = {image, image, image};
  broken[0].plane[2] = nullptr;
  // A chroma row of an image 8 wide needs 4 bytes, so a pitch of 3 is too short.
  broken[1].pitch[1] = 3;
  broken[2].height = 0;
  for (const ImageDescriptor& record : broken) EXPECT_FALSE(IsWellFormed(record));
}

}  // namespace
}  // namespace lumiset
