/*
 * Turns a face into a box cut to the map and a larger one around it, whose extra border gives
 * filters real neighbours. Both functions bound the face with RectOfFace before multiplying its
 * sides, and shift the box by orientation; other orientations than 1 to 4 centre it.
 */
#include "depth/subject/face_boxes.h"

#include "depth/subject/face_list.h"

namespace lumiset {
namespace {

constexpr int kBodyMargin = 20;

// Cut to the map, and to even sides.
Rect EvenWithin(const Rect& rect, Size map) {
  const Rect cut = rect.Intersect(Rect::Of(map));
  return Rect::At({cut.left, cut.top}, {cut.Width() & ~1, cut.Height() & ~1});
}

}  // namespace

FaceBoxes FaceRegionBox(const FaceRect& face, uint32_t orientation, Size map, int margin) {
  const Rect rect = RectOfFace(face);
  const auto [width, height] = rect.size();
  // The box is two faces wide, so 2 quarters leave half a face on either side, while 3 leave three
  // quarters before the face and one after it.
  const int quarters_left = orientation == 2 ? 3 : orientation == 3 ? 1 : 2;
  const int quarters_above = orientation == 1 ? 3 : orientation == 4 ? 1 : 2;
  const Point corner = {rect.left - quarters_left * width / 4,
                        rect.top - quarters_above * height / 4};
  const Rect box = EvenWithin(Rect::At(corner, {2 * width, 2 * height}), map);
  if (box.Empty()) return {};

  // An odd left edge moves right by one and the right edge by three, which keeps the width even:
  // 10 to 30 with margin 5 becomes 6 to 38.
  const int odd_x = (box.left - margin) & 1;
  const int odd_y = (box.top - margin) & 1;
  const Rect padded = EvenWithin({box.left - margin + odd_x, box.top - margin + odd_y,
                                  box.right + margin + 3 * odd_x, box.bottom + margin + 3 * odd_y},
                                 map);
  return {box.Intersect(padded), padded};  // a map with an odd side can cost the box its last line
}

FaceBoxes BodyBoxFromFace(const FaceRect& face, uint32_t orientation, Size map) {
  const Rect rect = RectOfFace(face);
  const auto [width, height] = rect.size();
  const bool upright = orientation == 1 || orientation == 4;
  const bool sideways = orientation == 2 || orientation == 3;
  const Point corner = {rect.left - (orientation == 2 ? width : width / 2),
                        rect.top - (orientation == 1 ? height : height / 2)};
  const Size size = {sideways ? 5 * width / 2 : 2 * width, upright ? 5 * height / 2 : 2 * height};
  const Rect box = Rect::At(corner, size).Intersect(Rect::Of(map));
  if (box.Empty()) return {};
  return {box, box.Grown(kBodyMargin).Intersect(Rect::Of(map))};
}

}  // namespace lumiset
