/*
 * Checks that cutting a colour conversion into bands changes neither the picture nor the status,
 * and that conversions to NV21 write no chroma for an odd last row or column. One table of
 * conversions drives both tests. The first compares pooled runs with a run that has no pool; the
 * second fills the source with white and looks at which chroma bytes were written.
 */
#include "imagelib/color/banded.h"

#include <algorithm>

#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using BandedConversion = Status (*)(ParallelEngine*, int, const ImageDescriptor&,
                                    const ImageDescriptor&);

struct Conversion {
  BandedConversion convert;
  uint32_t from;
  uint32_t to;
};

// The chroma test below picks entries 0 and 1 as the ones that write NV21, so they must stay in
// front.
constexpr Conversion kConversions[] = {
    {Bgr24ToNv21_Parallel, TD_COLOR_FMT_BGR24, TD_COLOR_FMT_NV21},
    {Rgb24ToNv21_Parallel, TD_COLOR_FMT_RGB24, TD_COLOR_FMT_NV21},
    {Nv21ToBgr24_Parallel, TD_COLOR_FMT_NV21, TD_COLOR_FMT_BGR24},
    {Nv21ToRgb24_Parallel, TD_COLOR_FMT_NV21, TD_COLOR_FMT_RGB24},
    {Bgr24ToYuyv_Parallel, TD_COLOR_FMT_BGR24, TD_COLOR_FMT_YUYV},
};

TEST(BandedConversions, GiveThePicturesAndStatusesOfOneBand) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 4));
  for (const Conversion& conversion : kConversions) {
    for (const Size size : kAwkwardSizes) {
      const TestImage src = TestImage::Noise(conversion.from, size, 7);
      const TestImage whole(conversion.to, size);
      // Not asserted to be OK: where a size is refused, the banded run must refuse it with the
      // same status and leave the same picture.
      const Status expected = conversion.convert(nullptr, 8, src, whole);
      for (const int bands : {2, 8, 32}) {
        const TestImage banded(conversion.to, size);
        EXPECT_EQ(conversion.convert(pool.get(), bands, src, banded), expected);
        EXPECT_TRUE(SameImages(banded, whole) && banded.PaddingIntact())
            << std::hex << conversion.from << " to " << conversion.to << std::dec << " at "
            << testing::PrintToString(size) << " in " << bands << " bands";
      }
    }
  }
}

// Chroma planes of 4:2:0 hold the rows and pairs of whole 2 x 2 blocks; an odd last row or column
// has no chroma of its own.
TEST(BandedConversions, WriteChromaOnlyForWholeBlocks) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 4));
  constexpr Size kSize = {13, 7};
  for (const Conversion& conversion : {kConversions[0], kConversions[1]}) {
    for (ParallelEngine* on : {pool.get(), static_cast<ParallelEngine*>(nullptr)}) {
      const TestImage src(conversion.from, kSize);
      FillPlane(PlaneCast<Pixel3>(PlaneBytes(src, 0)), {255, 255, 255});
      // One chroma row more than the image has, to show whether it is written.
      const TestImage room(TD_COLOR_FMT_NV21, {kSize.width, kSize.height + 1});
      // The copy points at the planes of `room` but claims one row less, so a stray chroma row
      // lands in memory the test owns.
      ImageDescriptor dst = room;
      dst.height = kSize.height;

      ASSERT_OK(conversion.convert(on, 8, src, dst));
      const Plane8 chroma = PlaneBytes(room, 1);
      for (int y = 0; y < chroma.height; ++y) {
        const uint8_t* row = chroma.Row(y);
        // 13 x 7 has three chroma rows of 12 bytes. White has neutral chroma, so those bytes are
        // 128.
        const int written = y < kSize.height / 2 ? kSize.width / 2 * 2 : 0;
        EXPECT_TRUE(std::all_of(row, row + written, [](uint8_t v) { return v == 128; })) << y;
        EXPECT_TRUE(std::all_of(row + written, row + chroma.width, [](uint8_t v) {
          return v == kUnwritten;
        })) << y;
      }
      EXPECT_TRUE(room.PaddingIntact());
      // The odd corner, at column 12 and row 6, still gets its luma.
      EXPECT_EQ(LumaOf(dst).At(kSize.width - 1, kSize.height - 1), 255);
    }
  }
}

}  // namespace
}  // namespace lumiset
