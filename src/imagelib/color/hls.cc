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
  std::array<int32_t, 256> table = {65535, 65535};
  for (int k = 2; k < 256; ++k) table[k] = (1 << kReciprocalBits) / k;
  return table;
}();

// Both rounded and a little low, since the reciprocal is truncated.
int Quotient(int dividend, int divisor) {
  return ((dividend + divisor / 2) * kReciprocals[divisor]) >> kReciprocalBits;
}

// `bgr_at(x, y)` gives the source's pixels.
template <typename BgrAt>
Status ConvertToHls(bool has_source, Plane<Pixel3> dst, BgrAt bgr_at) {
  if (!has_source || !dst.data) return Status::kNullArgument;
  if (dst.width < kLeastSide || dst.height < kLeastSide) return Status::kUnsupportedImage;
  for (int y : dst.Rows()) {
    Pixel3* out = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) {
      const Pixel3 bgr = bgr_at(x, y);
      out[x] = Hls_Pixel(bgr.channel[0], bgr.channel[1], bgr.channel[2]);
    }
  }
  return Status::kOk;
}

template <bool kRedOnTop>
Status Convert565ToHls(Plane<const uint16_t> src, Plane<Pixel3> dst) {
  return ConvertToHls(src.data != nullptr, dst, [bytes = AsBytes(src)](int x, int y) {
    const int word = bytes.At(2 * x, y) | bytes.At(2 * x + 1, y) << 8;
    const uint8_t top = word >> 11 << 3;
    const uint8_t green = (word >> 5 & 0x3F) << 2;
    const uint8_t bottom = (word & 0x1F) << 3;
    return kRedOnTop ? Pixel3{{bottom, green, top}} : Pixel3{{top, green, bottom}};
  });
}

}  // namespace

Pixel3 Hls_Pixel(uint8_t blue, uint8_t green, uint8_t red) {
  const int greatest = std::max({blue, green, red});
  const int least = std::min({blue, green, red});
  const uint8_t lightness = RoundShift(greatest + least, 1);
  const int chroma = greatest - least;
  if (chroma == 0) return {{kBlueHue, 0, lightness}};

  const auto hue_near = [chroma](int primary, int lean) {
    return ClampToByte(primary - Quotient(kSixthOfTurn * lean, chroma));
  };
  const uint8_t hue = blue > std::max(green, red) ? hue_near(kBlueHue, green - red)
                      : red > green               ? hue_near(kRedHue, blue - green)
                                                  : hue_near(kGreenHue, red - blue);
  const int full_chroma = lightness < 128 ? greatest + least : 510 - (greatest + least);
  return {{hue, ClampToByte(Quotient(255 * chroma, full_chroma)), lightness}};
}

Status Bgr24ToHls(Plane<const Pixel3> src, Plane<Pixel3> dst) {
  return ConvertToHls(src.data != nullptr, dst, [=](int x, int y) { return src.At(x, y); });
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
    const Point at = {std::min(x / 2, chroma.width - 1), std::min(y / 2, chroma.height - 1)};
    return YuvToBgrQ14(luma.At(x, y), u.At(at.x, at.y), v.At(at.x, at.y));
  });
}

}  // namespace lumiset
