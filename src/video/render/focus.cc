/*
 * Finds the depth level to keep sharp, either around a point or within a rectangle. Both routes
 * first convert frame positions to map positions; the point then yields a median, which a few
 * stray levels hardly move, and the rectangle its smallest level, the nearest one.
 */
#include "video/render/focus.h"

#include <algorithm>

#include "base/histogram.h"
#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kWindowRadius = 2;
constexpr int kWindowSide = 2 * kWindowRadius + 1;

int ToMap(int position, float scale) { return Saturate<int>(position / scale + 0.5); }

// The rows, or columns, of a map of `length` under [first, last) of a frame of `frame_length`.
RowRange SpanInMap(int first, int last, int frame_length, int length) {
  const float scale = static_cast<float>(frame_length) / length;
  const RowRange span = {std::max(ToMap(first, scale), 0),
                         std::min(ToMap(last, scale), length - 1)};
  // An empty span is widened to one row or column: {10, 10} becomes {9, 10}, and {0, 0} becomes
  // {0, 1}.
  if (span.first != span.last) return span;
  const int single = std::max(span.first - 1, 0);
  return {single, single + 1};
}

}  // namespace

int VideoEngine_FocusAtPoint(ConstPlane8 map, Point point, float scale) {
  // The centre is clamped into the map first, so the cropped window keeps at least that one pixel.
  const Point corner = {std::clamp(ToMap(point.x, scale), 0, map.width - 1) - kWindowRadius,
                        std::clamp(ToMap(point.y, scale), 0, map.height - 1) - kWindowRadius};
  const ConstPlane8 window =
      map.Crop(Rect::At(corner, {kWindowSide, kWindowSide}).Intersect(Rect::Of(map.size())));
  const Histogram histogram = Histogram::Of(window);
  const uint32_t count = window.size().Area();
  // Gives the level at a rank counted from 0. A full window of 25 uses rank 12 twice; one cut to
  // 20 averages ranks 9 and 10.
  const auto sorted = [&](uint32_t rank) {
    return histogram.FirstExceeding(rank, 0, 255).value_or(0);
  };
  return RoundShift(sorted((count - 1) / 2) + sorted(count / 2), 1);
}

int VideoEngine_FocusInRect(ConstPlane8 map, Size frame, const FocusRect& rect) {
  const RowRange columns = SpanInMap(rect.left, rect.right, frame.width, map.width);
  uint8_t nearest = 255;
  for (int y : SpanInMap(rect.top, rect.bottom, frame.height, map.height)) {
    const uint8_t* row = map.Row(y);
    for (int x : columns) nearest = std::min(nearest, row[x]);
  }
  return nearest;
}

}  // namespace lumiset
