/*
 * Measures a window's contrast from integral images and turns it into the norm that feature values
 * are multiplied by. Integrals must be attached and a scale set before a norm is asked for;
 * SetScale fixes the inner box that the later calls move to each window's corner.
 */
#include "facedetect/cascade/cascade.h"

#include <limits>

#include "facedetect/cascade/square_root.h"
#include "facedetect/pyramid/integrals.h"

namespace lumiset {

void WindowContrast::SetScale(Size window, double scale) {
  // Written so that NaN is rejected too; the previous inner box then stays.
  if (!(scale > 0)) return;
  const int border = ScaledLength(1, scale);
  inner_ = Rect::At({border, border}, {ScaledLength(window.width - 2, scale),
                                       ScaledLength(window.height - 2, scale)});
}

int32_t WindowContrast::NormInPatch(Point corner) const {
  const Rect box = InnerBox(corner);
  return NormOfSpread(Spread(box, BoxSum(integrals_.patch, box)));
}

int32_t WindowContrast::NormInLevel(Point corner) const {
  return NormOfSpread(SpreadInLevel(corner));
}

void WindowContrast::NormalizeInLevel(std::span<FaceWindowEntry> windows, int pitch) const {
  for (FaceWindowEntry& window : windows) window.norm = NormInLevel(window.Corner(pitch));
}

int64_t WindowContrast::SpreadInLevel(Point corner) const {
  // The whole box could outgrow the 16-bit integral; neither part can.
  const Rect box = InnerBox(corner);
  // At 255 a pixel, 10 rows of 18 sum to 45900, which fits 16 bits; all 18 rows would reach 82620.
  const int split = box.top + kWindowSide / 2;
  return Spread(box, BoxSum(integrals_.level, {box.left, box.top, box.right, split}) +
                         BoxSum(integrals_.level, {box.left, split, box.right, box.bottom}));
}

Rect WindowContrast::InnerBox(Point corner) const {
  return Rect::At({corner.x + inner_.left, corner.y + inner_.top}, inner_.size());
}

int64_t WindowContrast::Spread(const Rect& box, int64_t sum) const {
  const int64_t squares = BoxSum(integrals_.squares, box);
  // This is area squared times variance, so its root is area times standard deviation. It needs 64
  // bits in larger windows.
  return squares * box.Width() * box.Height() - sum * sum;
}

int32_t WindowContrast::NormOfSpread(int64_t spread) {
  // Must precede the divisions, as a flat window has a spread of 0.
  if (spread <= 0) return 0;
  if (spread > std::numeric_limits<int32_t>::max()) {
    return kNormNumerator / static_cast<int32_t>(FaceDetect_ISqrt64(spread));
  }
  return kNormNumerator / FaceDetect_ISqrtTable(static_cast<int32_t>(spread));
}

}  // namespace lumiset
