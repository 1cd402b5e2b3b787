/*
 * Checks the colour kernels against ConvertNaively, which finds a pixel's bytes with BytesOf,
 * converts them with ToYuv or ToRgb if the colour family changes, and stores them clamped.
 * OfferedPairs drives both the comparison with that reference and the comparison of pooled with
 * unpooled runs. The remaining tests pin odd edges, refusals, raw buffers and quarter-size chroma
 * to numbers worked out by hand.
 */
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "imagelib/color/banded.h"
#include "imagelib/color/kernels.h"
#include "imagelib/color/quarter_chroma.h"
#include "imagelib/color/raw.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using Color = std::array<int, 3>;  // R, G, B or Y, U, V

bool IsRgb(uint32_t format) { return format < 0x400; }
// These formats keep two pixels in four bytes, which share one U and one V.
bool IsPairs(uint32_t format) { return format >> 8 == 5; }

// The bytes that hold a pixel's three channels, by the formats' definitions.
std::array<uint8_t*, 3> BytesOf(const ImageDescriptor& image, int x, int y) {
  const auto at = [&](int k, int column, int row) {
    return image.plane[k] + row * image.pitch[k] + column;
  };
  // `a`, `b` and `c` are the offsets of R, G, B or Y, U, V from `start`. Pixel 2 of 0x201 starts
  // at byte 6 and has R at 8, G at 7 and B at 6.
  const auto packed = [&](int start, int a, int b, int c) {
    return std::array{at(0, start + a, y), at(0, start + b, y), at(0, start + c, y)};
  };
  // For x = 5 the pair starts at byte 8 and `odd` is 2, so 0x501 finds Y at 10, U at 9 and V at
  // 11.
  const int pair = x / 2 * 4;
  const int odd = x % 2 * 2;
  uint8_t* luma = at(0, x, y);
  // clang-format off
  switch (image.format) {
    case 0x201: return packed(3 * x, 2, 1, 0);
    case 0x204:
    case 0x401: return packed(3 * x, 0, 1, 2);
    case 0x302: return packed(4 * x, 2, 1, 0);
    case 0x304: return packed(4 * x, 1, 2, 3);
    case 0x305: return packed(4 * x, 0, 1, 2);
    case 0x501: return packed(pair, odd, 1, 3);
    case 0x502: return packed(pair, odd, 3, 1);
    case 0x503: return packed(pair, odd + 1, 0, 2);
    case 0x504: return packed(pair, odd + 1, 2, 0);
    case 0x601: return {luma, at(1, x / 2, y / 2), at(2, x / 2, y / 2)};
    case 0x602: return {luma, at(1, x, y / 2), at(2, x, y / 2)};
    case 0x603: return {luma, at(1, x / 2, y), at(2, x / 2, y)};
    case 0x604: return {luma, at(1, x, y), at(2, x, y)};
    case 0x605: return {luma, at(2, x / 2, y / 2), at(1, x / 2, y / 2)};
    case 0x608: return {luma, at(2, x, y), at(1, x, y)};
    // Clearing or setting the lowest bit gives both pixels of a pair the same two chroma bytes:
    // columns 4 and 5 both use bytes 4 and 5. 0x801 has U first, 0x802 has V first.
    case 0x801: return {luma, at(1, x & ~1, y / 2), at(1, x | 1, y / 2)};
    case 0x802: return {luma, at(1, x | 1, y / 2), at(1, x & ~1, y / 2)};
    default:    return {luma, at(1, x & ~1, y), at(1, x | 1, y)};
  }
  // clang-format on
}

Color ToYuv(uint32_t from, uint32_t to, Color rgb) {
  const auto [r, g, b] = rgb;
  // The conversion to int cuts toward zero before 128 is added: -2.7 becomes -2 and then 126.
  // Adding 128 first would give 125.
  if (to == 0x802 && from >> 8 == 3) {
    return {int(0.299f * r + 0.587f * g + 0.114f * b),
            int(-0.1678f * r - 0.3313f * g + 0.5f * b) + 128,
            int(0.5f * r - 0.4187f * g - 0.0813f * b) + 128};
  }
  // The weights add up to 64, so a grey keeps its value as luma and gets neutral chroma.
  const int y = (19 * r + 38 * g + 7 * b) >> 6;
  // This pair has coarser factors of its own, 1/2 and 7/8. The shifts round negative differences
  // down, not toward zero.
  if (to == 0x803 && from == 0x302) return {y, ((b - y) >> 1) + 128, ((r - y) * 7 >> 3) + 128};
  return {y, ((b - y) * 9 >> 4) + 128, (to == 0x803 ? (r - y) * 23 >> 5 : (r - y) * 91 >> 7) + 128};
}

Color ToRgb(uint32_t from, uint32_t to, Color yuv) {
  const int y = yuv[0], u = yuv[1] - 128, v = yuv[2] - 128;
  if (from == 0x802 && to == 0x302) {
    return {int(y + 1.402f * v), int(y - 0.344f * u - 0.714f * v), int(y + 1.772f * u)};
  }
  // Same factors as the last form, but summed before one rounded shift, so results can differ by
  // one: y = 75 and v = 127 give red 254 here and 253 below.
  if ((IsSemiPlanar420(from) && to == 0x201) || (from == 0x802 && to == 0x305)) {
    return {(32 * y + 45 * v + 16) >> 5, (32 * y - 11 * u - 23 * v + 16) >> 5,
            (32 * y + 57 * u + 16) >> 5};
  }
  // Each product is shifted on its own and loses its fraction. The result may leave 0 to 255;
  // ConvertNaively clamps it.
  return {y + v + (13 * v >> 5), y - (23 * v >> 5) - (11 * u >> 5), y + u + (25 * u >> 5)};
}

// One pixel at a time, from the bottom right, so that a block's top-left pixel writes last.
void ConvertNaively(const ImageDescriptor& src, const ImageDescriptor& dst, uint8_t alpha) {
  for (int y = dst.height - 1; y >= 0; --y) {
    for (int x = dst.width - 1; x >= 0; --x) {
      const auto in = BytesOf(src, x, y);
      // Paired formats have chroma on each row, yet from 0x604 the odd rows take theirs from the
      // even row above: row 3 reads row 2.
      const auto chroma = src.format == 0x604 && IsPairs(dst.format) ? BytesOf(src, x, y & ~1) : in;
      Color color = {*in[0], *chroma[1], *chroma[2]};
      if (IsRgb(src.format) && !IsRgb(dst.format)) color = ToYuv(src.format, dst.format, color);
      if (!IsRgb(src.format) && IsRgb(dst.format)) color = ToRgb(src.format, dst.format, color);

      uint8_t* row = PlaneBytes(dst, 0).Row(y);
      if (dst.format >> 8 == 1) {
        // The packing below puts color[2] in the low five bits, which is blue unless the swap puts
        // red there.
        if (dst.format == 0x101) std::swap(color[0], color[2]);
        // The six green bits straddle the two bytes: 0xB4 leaves 0xA0 in the first and 5 in the
        // second. No clamp is needed, as the offered sources for these formats are RGB bytes.
        row[2 * x] = uint8_t((color[1] & 0x1C) << 3 | color[2] >> 3);
        row[2 * x + 1] = uint8_t((color[0] & 0xF8) | color[1] >> 5);
        // BytesOf has no case for 16-bit pixels, so the code below must not be reached for them.
        continue;
      }
      // The fill byte of 0x304 comes first and is 255 whatever `alpha` says.
      if (dst.format == 0x304) row[4 * x] = 255;
      if (dst.format == 0x302 || dst.format == 0x305) row[4 * x + 3] = alpha;
      for (int k = 0; k < 3; ++k) *BytesOf(dst, x, y)[k] = uint8_t(std::clamp(color[k], 0, 255));
    }
  }
}

std::map<uint32_t, std::vector<uint32_t>> OfferedPairs() {
  const std::vector<uint32_t> from_planar = {0x501, 0x601, 0x801, 0x802, 0x803};
  return {
      {0x201, {0x101, 0x105, 0x304, 0x501, 0x502, 0x503, 0x504, 0x601, 0x603, 0x801, 0x802}},
      {0x204,
       {0x101, 0x105, 0x201, 0x304, 0x501, 0x502, 0x503, 0x504, 0x601, 0x603, 0x608, 0x801, 0x802}},
      {0x302, {0x601, 0x801, 0x802, 0x803}},
      {0x305, {0x201, 0x501, 0x601, 0x801, 0x802, 0x803}},
      {0x401, {0x802}},
      {0x501, {0x201, 0x204, 0x305, 0x601, 0x801, 0x802}},
      {0x601, {0x201, 0x204, 0x302, 0x305, 0x501, 0x802}},
      {0x602, from_planar},
      {0x603, from_planar},
      {0x604, from_planar},
      {0x605, {0x201, 0x204, 0x802}},
      {0x801, {0x201, 0x302, 0x305, 0x501, 0x601, 0x802}},
      {0x802, {0x201, 0x204, 0x302, 0x305, 0x401, 0x501, 0x601}},
      {0x803, {0x302, 0x305}},
  };
}

TEST(ColorKernels, EveryPairMatchesTheNaiveConversion) {
  for (const auto& [from, targets] : OfferedPairs()) {
    for (const uint32_t to : targets) {
      // Even sizes only: at an odd edge ConvertNaively would write chroma that the kernels leave
      // out.
      for (const Size size : {Size{2, 2}, Size{34, 6}, Size{1090, 4}}) {
        const TestImage src = TestImage::Noise(from, size, to);
        const TestImage dst(to, size);
        const TestImage expected(to, size);
        ASSERT_OK(ColorCvt_Convert(&src, &dst, 77));
        ConvertNaively(src, expected, 77);
        EXPECT_TRUE(SameImages(dst, expected) && dst.PaddingIntact())
            << std::hex << from << " to " << to;
      }
    }
  }
}

TEST(ColorKernels, OddSizesStayInsideThePlanesWithAndWithoutAPool) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 4));
  for (const auto& [from, targets] : OfferedPairs()) {
    for (const uint32_t to : targets) {
      for (const Size size : {Size{13, 7}, Size{5, 37}}) {
        const TestImage src = TestImage::Noise(from, size, to);
        const TestImage whole(to, size);
        const TestImage banded(to, size);
        // The unpooled result is the reference here, so this shows agreement and intact padding,
        // not correct colours.
        ASSERT_OK(ColorCvt_Convert(&src, &whole));
        ASSERT_OK(ColorCvt_Convert_Parallel(pool.get(), 8, src, banded));
        EXPECT_TRUE(SameImages(banded, whole) && banded.PaddingIntact())
            << std::hex << from << " to " << to;
      }
    }
  }
}

TEST(ColorKernels, AnOddEdgeGetsLumaButNoColour) {
  const TestImage bgr(TD_COLOR_FMT_BGR24, {5, 3});
  const TestImage nv21(TD_COLOR_FMT_NV21, {5, 3});
  FillPlane(PlaneCast<Pixel3>(PlaneBytes(bgr, 0)), {0, 0, 255});
  ASSERT_OK(Bgr24ToNv21_Parallel(nullptr, 8, bgr, nv21));
  // Pure red: 19 * 255 >> 6 = 75.
  EXPECT_EQ(LumaOf(nv21).At(4, 2), 75);
  // V comes first: (180 * 91 >> 7) + 128 = 255, and U is (-75 * 9 >> 4) + 128 = 85.
  EXPECT_EQ(ChromaOf(nv21).At(1, 0), (ChromaPair{255, 85}));

  const TestImage back(TD_COLOR_FMT_RGB24, {5, 3});
  ASSERT_OK(Nv21ToRgb24_Parallel(nullptr, 8, nv21, back));
  const Plane8 bytes = PlaneBytes(back, 0);
  // Red of column 3: v is 127, so 127 + (13 * 127 >> 5) = 178 is added to the luma.
  EXPECT_EQ(bytes.At(3 * 3, 1), 75 + 178);
  // Column 4 and row 2 have no chroma, so the way back leaves them unwritten.
  EXPECT_EQ(bytes.At(3 * 4, 1), kUnwritten);
  EXPECT_EQ(bytes.At(0, 2), kUnwritten);
}

TEST(ColorKernels, RefusalsAreReported) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 2));
  const TestImage bgr(TD_COLOR_FMT_BGR24, {8, 20});
  const TestImage row(TD_COLOR_FMT_BGR24, {8, 1});
  const TestImage yv24(TD_COLOR_FMT_YV24, {8, 20});
  EXPECT_EQ(ColorCvt_Convert(&bgr, nullptr), Status::kNullArgument);
  EXPECT_EQ(ColorCvt_Convert(&bgr, &yv24), Status::kUnsupportedImage);
  // The source is BGR24, which the conversion from RGB24 must refuse.
  EXPECT_EQ(Rgb24ToNv21_Parallel(pool.get(), 8, bgr, TestImage(TD_COLOR_FMT_NV21, {8, 20})),
            Status::kUnsupportedImage);
  // A single row holds no whole 2 x 2 block for NV21; YUYV carries chroma on each row, so it
  // accepts the same source.
  EXPECT_EQ(Bgr24ToNv21_Parallel(pool.get(), 8, row, TestImage(TD_COLOR_FMT_NV21, {8, 1})),
            Status::kUnsupportedImage);
  EXPECT_OK(Bgr24ToYuyv_Parallel(pool.get(), 8, row, TestImage(TD_COLOR_FMT_YUYV, {8, 1})));
}

TEST(RawConversions, RearrangePackedBuffers) {
  using Bytes = std::vector<uint8_t>;
  const Bytes src = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Twelve bytes fit both uses exactly: four pixels of three bytes, or 4 x 2 luma plus four chroma
  // bytes.
  Bytes dst(12);
  ASSERT_OK(ColorCvt_RawSwapRB(src.data(), dst.data(), {2, 2}));
  EXPECT_EQ(dst, (Bytes{2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9}));
  ASSERT_OK(ColorCvt_RawYuyvToI420(src.data(), dst.data(), {4, 2}));
  // Chroma comes from the first row alone: U is 1 and 5, V is 3 and 7, and bytes 9, 11, 13 and 15
  // are dropped.
  EXPECT_EQ(dst, (Bytes{0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 3, 7}));
  ASSERT_OK(ColorCvt_RawI420ToNv12(src.data(), dst.data(), {4, 2}));
  // U is 8 and 9, V is 10 and 11, and they are interleaved with U first.
  EXPECT_EQ(dst, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11}));
  EXPECT_EQ(ColorCvt_RawI420ToNv12(src.data(), dst.data(), {4, 1}), Status::kUnsupportedImage);
}

// Relabels a copy of the descriptor; the planes and pitches stay those of the NV21 image, so both
// names share memory.
ImageDescriptor AsQuarterChroma(ImageDescriptor nv21) {
  nv21.format = TD_COLOR_FMT_YVU410SP;
  return nv21;
}

TEST(QuarterChroma, AveragesDownAndInterpolatesUp) {
  for (const Size size : {Size{16, 12}, Size{15, 11}}) {
    const TestImage ramp = TestImage::Noise(TD_COLOR_FMT_NV21, size, 1);
    // The ramp is linear, which keeps the averages easy to work out by hand.
    const auto chroma = TestPlane<ChromaPair>::Of(size.Halved(), [](int x, int y) {
      return ChromaPair{uint8_t(10 + x + 2 * y), uint8_t(200 - 10 * y)};
    });
    CopyPlane(chroma, ChromaOf(ramp));
    const TestImage storage(TD_COLOR_FMT_NV21, size, 5);
    const ImageDescriptor quarter = AsQuarterChroma(storage);

    ASSERT_OK(ColorCvt_Nv21ToYvu410spNoClear(&ramp, &quarter));
    // The first 2 x 2 block holds 10, 11, 12 and 13, whose mean of 11.5 rounds up to 12; the
    // second channel averages 200 and 190.
    EXPECT_EQ(ChromaOf(storage).At(0, 0), (ChromaPair{12, 195}));
    // At 16 x 12 the averaged chroma is 4 x 3, so (4, 0) lies beyond it. This call leaves the rest
    // alone, while ColorCvt_Convert below zeroes it.
    EXPECT_EQ(ChromaOf(storage).At(4, 0).first, kUnwritten);
    ASSERT_OK(ColorCvt_Convert(&ramp, &quarter));
    EXPECT_EQ(ChromaOf(storage).At(4, 0), ChromaPair{});
    EXPECT_EQ(ChromaOf(storage).At(0, 4), ChromaPair{});

    const TestImage top_down(TD_COLOR_FMT_NV21, size);
    ASSERT_OK(ColorCvt_Yvu410spToNv21TopDown(&quarter, &top_down));
    EXPECT_TRUE(SamePlanes(LumaOf(top_down), LumaOf(ramp)));
    // Between two averaged samples lies their midpoint: 12 and 14 give 13. One row down, 195 and
    // 175 give 185.
    EXPECT_EQ(ChromaOf(top_down).At(1, 0), (ChromaPair{13, 195}));
    EXPECT_EQ(ChromaOf(top_down).At(1, 1), (ChromaPair{15, 185}));
    // Source and target are the same memory, so `top_down` had to be made first, while the quarter
    // chroma was still there.
    ExpectSurvivesOutOfMemory([&] { return ColorCvt_Convert(&quarter, &storage); });  // in place
    EXPECT_TRUE(SameImages(storage, top_down) && storage.PaddingIntact());
  }
}

}  // namespace
}  // namespace lumiset
