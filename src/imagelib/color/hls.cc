/*
 * Turns pixels of several formats into hue, saturation and lightness in integer arithmetic. One
 * template checks the planes, walks the destination's rows and converts eight pixels at a time,
 * then the rest singly; each public function supplies a way to fetch a pixel's B, G, R. Groups and
 * single pixels end in the same formula, so a pixel's result does not depend on which of the two
 * it falls in.
 */
#include "imagelib/color/hls.h"

#include <array>

#include "base/saturate.h"
#include "imagelib/color/yuv_q14.h"

namespace lumiset {
namespace {

constexpr int kLeastSide = 3;

constexpr int kRedHue = 0;
constexpr int kGreenHue = 85;
constexpr int kBlueHue = 170;
constexpr int kSixthOfTurn = 42;

constexpr int kReciprocalBits = 16;
constexpr auto kReciprocals = [] {
  // Entries 0 and 1 are set by hand: 0 has no reciprocal, but gray pixels still look it up before
  // their result is dropped, and 1 is held just below 65536.
  std::array<int32_t, 256> table = {65535, 65535};
  for (int k = 2; k < 256; ++k) table[k] = (1 << kReciprocalBits) / k;
  return table;
}();

// Both rounded and a little low, since the reciprocal is truncated.
int Quotient(int dividend, int divisor) {
  return ((dividend + divisor / 2) * kReciprocals[divisor]) >> kReciprocalBits;
}

// The rule for one pixel, without branches, so that a loop over pixels vectorises.
inline Pixel3 HlsOf(int blue, int green, int red) {
  const int greatest = std::max({blue, green, red});
  const int least = std::min({blue, green, red});
  const int lightness = RoundShift(greatest + least, 1);
  const int chroma = greatest - least;

  // Ties matter: blue leads only if strictly greatest, red wins over an equal blue, and green over
  // an equal red. Yellow, with green and red at 255, therefore starts from 85 with a lean of 255,
  // which takes off 42 and gives a hue of 43.
  const bool blue_leads = blue > std::max(green, red);
  const bool red_leads = red > green;
  const int primary = blue_leads ? kBlueHue : red_leads ? kRedHue : kGreenHue;
  const int lean = blue_leads ? green - red : red_leads ? blue - green : red - blue;
  const int hue = std::clamp(primary - Quotient(kSixthOfTurn * lean, chroma), 0, 255);
  // At most 255 in either case, so it stays within the reciprocal table. It is 0 only for black
  // and white, whose chroma is 0 too.
  const int full_chroma = lightness < 128 ? greatest + least : 510 - (greatest + least);
  const int saturation = std::clamp(Quotient(255 * chroma, full_chroma), 0, 255);
  return chroma == 0 ? Pixel3{{kBlueHue, 0, static_cast<uint8_t>(lightness)}}
                     : Pixel3{{static_cast<uint8_t>(hue), static_cast<uint8_t>(saturation),
                               static_cast<uint8_t>(lightness)}};
}

// `bgr_at(x, y)` gives the source's pixels, `convert_group(x, y, out)` converts kHlsGroup of them.
template <typename BgrAt, typename ConvertGroup>
Status ConvertToHls(bool has_source, Plane<Pixel3> dst, BgrAt bgr_at, ConvertGroup convert_group) {
  if (!has_source || !dst.data) return Status::kNullArgument;
  if (dst.width < kLeastSide || dst.height < kLeastSide) return Status::kUnsupportedImage;
  for (int y : dst.Rows()) {
    Pixel3* out = dst.Row(y);
    int x = 0;
    for (; x + kHlsGroup <= dst.width; x += kHlsGroup) convert_group(x, y, out + x);
    for (; x < dst.width; ++x) {
      const Pixel3 bgr = bgr_at(x, y);
      out[x] = Hls_Pixel(bgr.channel[0], bgr.channel[1], bgr.channel[2]);
    }
  }
  return Status::kOk;
}

// Converts a group by gathering its channels.
template <typename BgrAt>
Status ConvertToHls(bool has_source, Plane<Pixel3> dst, BgrAt bgr_at) {
  return ConvertToHls(has_source, dst, bgr_at, [&](int x, int y, Pixel3* out) {
    std::array<uint8_t, kHlsGroup> blue, green, red;
    for (int i = 0; i < kHlsGroup; ++i) {
      const Pixel3 bgr = bgr_at(x + i, y);
      blue[i] = bgr.channel[0];
      green[i] = bgr.channel[1];
      red[i] = bgr.channel[2];
    }
    Hls_Planes8(out, blue.data(), green.data(), red.data());
  });
}

template <bool kRedOnTop>
Status Convert565ToHls(Plane<const uint16_t> src, Plane<Pixel3> dst) {
  return ConvertToHls(src.data != nullptr, dst, [bytes = AsBytes(src)](int x, int y) {
    // The two bytes are joined low byte first, whatever the processor's order. A word of 0xF800
    // has a top field of 31, which widens to 248.
    const int word = bytes.At(2 * x, y) | bytes.At(2 * x + 1, y) << 8;
    const uint8_t top = word >> 11 << 3;
    const uint8_t green = (word >> 5 & 0x3F) << 2;
    const uint8_t bottom = (word & 0x1F) << 3;
    return kRedOnTop ? Pixel3{{bottom, green, top}} : Pixel3{{top, green, bottom}};
  });
}

}  // namespace

Pixel3 Hls_Pixel(uint8_t blue, uint8_t green, uint8_t red) { return HlsOf(blue, green, red); }

void Hls_Planes8(Pixel3* out, const uint8_t* blue, const uint8_t* green, const uint8_t* red) {
  for (int i = 0; i < kHlsGroup; ++i) out[i] = HlsOf(blue[i], green[i], red[i]);
}

// All eight pixels are gathered before any is written, so `out` may be the same as `src`.
void Hls_Bgr24x8(const Pixel3* src, Pixel3* out) {
  std::array<uint8_t, kHlsGroup> blue, green, red;
  for (int i = 0; i < kHlsGroup; ++i) {
    blue[i] = src[i].channel[0];
    green[i] = src[i].channel[1];
    red[i] = src[i].channel[2];
  }
  Hls_Planes8(out, blue.data(), green.data(), red.data());
}

Status Bgr24ToHls(Plane<const Pixel3> src, Plane<Pixel3> dst) {
  return ConvertToHls(
      src.data != nullptr, dst, [=](int x, int y) { return src.At(x, y); },
      [=](int x, int y, Pixel3* out) { Hls_Bgr24x8(src.Row(y) + x, out); });
}

Status Rgb565ToHls(Plane<const uint16_t> src, Plane<Pixel3> dst) {
  return Convert565ToHls<true>(src, dst);
}

Status Bgr565ToHls(Plane<const uint16_t> src, Plane<Pixel3> dst) {
  return Convert565ToHls<false>(src, dst);
}

Status I420ToHls(ConstPlane8 luma, ConstPlane8 u, ConstPlane8 v, Plane<Pixel3> dst) {
  const Size chroma = dst.size().Halved();
  return ConvertToHls(luma.data && u.data && v.data, dst, [=](int x, int y) {
    // Chroma has half the columns, rounded down: in a width of 5 the last column, x = 4, would ask
    // for chroma column 2 where only 0 and 1 exist, and takes 1. The least side of 3 ensures that
    // there is a sample to fall back on.
    const Point at = {std::min(x / 2, chroma.width - 1), std::min(y / 2, chroma.height - 1)};
    return YuvToBgrQ14(luma.At(x, y), u.At(at.x, at.y), v.At(at.x, at.y));
  });
}

}  // namespace lumiset
