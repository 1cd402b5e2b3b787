/*
 * Turns a feature of the unscaled window into the pixel boxes of one scale step, keeping the added
 * and subtracted areas in proportion despite rounding. ScaleBoxFeature builds a Scaler for the
 * step, ScaleBoxes picks the routine for the feature's kind, and the boxes are then shifted into
 * the window and narrowed to bytes. Row kinds are transposed, handled as columns and transposed
 * back. Where a feature has equal parts, their size is rounded once and reused, because edges
 * rounded separately would give unequal areas and a flat window would no longer score 0.
 */
#include "facedetect/cascade/box_feature.h"

#include <algorithm>

#include "base/saturate.h"
#include "facedetect/cascade/cascade.h"

namespace lumiset {
namespace {

// Lengths of the unscaled window in a scaled one. Equal parts of a length are rounded alike, and
// so that all of them together still fit.
class Scaler {
 public:
  // The factor is cut to a multiple of 1/1024, so 1.2 becomes 1228. The side comes from the exact
  // scale: 24 at step 3 and 41 at step 0.
  explicit Scaler(int step)
      : factor_q10_(static_cast<int>(ScaleOfStep(step) * 1024)),
        side_(ScaledLength(kWindowSide, ScaleOfStep(step))) {}

  int operator()(int length) const { return RoundShift(factor_q10_ * length, 10); }
  // Rounds as Half does for a whole of twice this length, but is capped by the full side.
  int Finely(int length) const { return std::min(((*this)(2 * length) + 1) >> 1, side_); }
  // The cap matters at step 0: 20 scales to 41, whose half rounds up to 21, and two of those would
  // need 42 pixels in a side of 41. The result is 20.
  int Half(int length) const { return std::min(((*this)(length) + 1) >> 1, side_ / 2); }
  int Third(int length) const {
    return std::min(RoundShift((*this)(length)*kThirdQ12, 12), side_ / 3);
  }
  // Rounds the scaled length to whole pixels, then divides by four rounding down: 12 at step 3
  // gives 14, then 3.
  int Quarter(int length) const { return std::min((factor_q10_ * length + 512) >> 12, side_ / 4); }
  int side() const { return side_; }

 private:
  static constexpr int kThirdQ12 = 1365;

  int factor_q10_;
  int side_;
};

// Added, subtracted, added, subtracted; the last two are empty except in a chequer.
using Boxes = std::array<Rect, 4>;

Rect Box(int x, int y, int width, int height) { return Rect::At({x, y}, {width, height}); }

Rect Transposed(const Rect& box) { return {box.top, box.left, box.bottom, box.right}; }
WindowBox Transposed(WindowBox box) { return {box.y, box.x, box.height, box.width}; }

// Only the line between the halves is scaled as a position; both halves are hung from it with one
// width. A feature 6 wide at x 0 in step 2 has its split at 4 and halves of 5, so the left one
// starts at -1 until ScaleBoxFeature moves it.
Boxes ScaleHalves(const Scaler& scale, WindowBox whole, WindowBox left) {
  const int half = scale.Half(whole.width);
  const int split = scale(whole.x + left.width);
  return {Box(split - half, scale(whole.y), half, scale(left.height)),
          Box(split, scale(whole.y), half, scale(left.height))};
}

// The whole is rebuilt around the middle as exactly three thirds, which the weight of 3 on the
// middle then cancels.
Boxes ScaleMiddleThird(const Scaler& scale, WindowBox whole, WindowBox middle) {
  const int third = scale.Third(whole.width);
  return {Box(scale(middle.x), scale(middle.y), third, scale(middle.height)),
          Box(scale(middle.x) - third, scale(middle.y), 3 * third, scale(middle.height))};
}

// One of the `parts` columns against all of them.
Boxes ScaleEndPart(const Scaler& scale, WindowBox whole, WindowBox end, int parts) {
  // The end keeps its own scaled left edge, so it can sit a pixel off the last part of the whole;
  // the areas still balance.
  const int part = parts == 3 ? scale.Third(whole.width) : scale.Quarter(whole.width);
  return {Box(scale(end.x), scale(whole.y), part, scale(end.height)),
          Box(scale(whole.x), scale(whole.y), parts * part, scale(end.height))};
}

Boxes ScaleQuarterAgainstRest(const Scaler& scale, WindowBox whole, WindowBox end) {
  Boxes boxes = ScaleEndPart(scale, whole, end, 4);
  const int quarter = boxes[0].Width();
  // Leaves three quarters to subtract, matching the weight of 3 for this kind. The row kind keeps
  // the whole and has a weight of 4.
  if (end.x == whole.x) {
    boxes[1].left += quarter;
  } else {
    boxes[1].right -= quarter;
  }
  return boxes;
}

Boxes ScaleChequer(const Scaler& scale, WindowBox whole, WindowBox bottom_right) {
  const int w = scale.Half(whole.width), h = scale.Half(whole.height);
  // The top left corner of the bottom right quarter is the centre, where all four boxes meet.
  const int x = scale(bottom_right.x), y = scale(bottom_right.y);
  return {Box(x - w, y - h, w, h), Box(x, y - h, w, h), Box(x, y, w, h), Box(x - w, y, w, h)};
}

// Two rectangles that touch at a corner, and still do when scaled to the given sizes.
Boxes ScaleTouching(const Scaler& scale, WindowBox upper, Size upper_size, WindowBox lower,
                    Size lower_size) {
  // The shared corner is scaled once and both boxes are hung from it, so rounding can neither part
  // them nor make them overlap.
  const int y = scale(lower.y);
  if (lower.x > upper.x) {
    const int x = scale(lower.x);
    return {Rect::At({x, y}, lower_size),
            Rect::At({x - upper_size.width, y - upper_size.height}, upper_size)};
  }
  const int x = scale(lower.x + lower.width);
  return {Rect::At({x - lower_size.width, y}, lower_size),
          Rect::At({x, y - upper_size.height}, upper_size)};
}

Boxes ScaleTwins(const Scaler& scale, WindowBox first, WindowBox second) {
  const Size size = {scale.Finely(first.width), scale.Finely(first.height)};
  // Twins that meet diagonally must go on meeting; others are placed by their own scaled corners.
  if (second.y == first.y + first.height && std::abs(second.x - first.x) == first.width) {
    return ScaleTouching(scale, first, size, second, size);
  }
  return {Rect::At({scale(second.x), scale(second.y)}, size),
          Rect::At({scale(first.x), scale(first.y)}, size)};
}

Boxes ScaleBoxes(const Scaler& scale, const BoxFeature& feature) {
  const auto [first, second, third] = feature.rectangles;
  // Transposes the two boxes back. Row kinds have one pair, so the other two stay empty.
  const auto across = [](const Boxes& boxes) {
    return Boxes{Transposed(boxes[0]), Transposed(boxes[1])};
  };
  switch (feature.kind) {
    case BoxKind::kLeftAndRight:
      return ScaleHalves(scale, first, second);
    case BoxKind::kTopAndBottom:
      return across(ScaleHalves(scale, Transposed(first), Transposed(second)));
    case BoxKind::kMiddleColumn:
      return ScaleMiddleThird(scale, first, second);
    case BoxKind::kMiddleRow:
      return across(ScaleMiddleThird(scale, Transposed(first), Transposed(second)));
    case BoxKind::kChequer:
      return ScaleChequer(scale, first, third);
    case BoxKind::kTwins:
      return ScaleTwins(scale, first, second);
    case BoxKind::kTransposed:
      return ScaleTouching(scale, first, {scale(first.width), scale(first.height)}, second,
                           {scale(second.width), scale(second.height)});
    case BoxKind::kEndThirdColumn:
      return ScaleEndPart(scale, first, second, 3);
    case BoxKind::kEndThirdRow:
      return across(ScaleEndPart(scale, Transposed(first), Transposed(second), 3));
    case BoxKind::kEndQuarterColumn:
      return ScaleQuarterAgainstRest(scale, first, second);
    case BoxKind::kEndQuarterRow:
      return across(ScaleEndPart(scale, Transposed(first), Transposed(second), 4));
  }
  return {};
}

// `box` moved as far as it takes to bring `bounds` into the window.
Rect MovedInside(const Rect& box, const Rect& bounds, int side) {
  // With a side of 24, bounds of 3 to 25 shift by -1. If the bounds are longer than the side, the
  // lower edge wins and lands on 0.
  const auto shift = [&](int low, int high) { return std::max(-low, std::min(side - high, 0)); };
  return Rect::At(
      {box.left + shift(bounds.left, bounds.right), box.top + shift(bounds.top, bounds.bottom)},
      box.size());
}

}  // namespace

std::array<BoxPair, 2> ScaleBoxFeature(const BoxFeature& feature, int scale_step) {
  const Scaler scale(scale_step);
  const Boxes boxes = ScaleBoxes(scale, feature);
  Rect bounds = boxes[0];
  // Stops at the boxes in use, so that empty ones cannot stretch the bounds.
  for (int i = 1; i < 2 * PairCount(feature.kind); ++i) {
    bounds = {std::min(bounds.left, boxes[i].left), std::min(bounds.top, boxes[i].top),
              std::max(bounds.right, boxes[i].right), std::max(bounds.bottom, boxes[i].bottom)};
  }
  // Rounding can push a feature over the window's edge. It moves back as a whole, and if it has
  // grown too large for that, box by box.
  const auto inside = [&](int i) {
    const Rect moved = MovedInside(boxes[i], bounds, scale.side());
    return WindowBox::Of(MovedInside(moved, moved, scale.side()));
  };
  return {BoxPair{inside(0), inside(1)}, BoxPair{inside(2), inside(3)}};
}

}  // namespace lumiset
