// Sizes, rectangles and runs of rows, in whole pixels.
#pragma once

#include <algorithm>
#include <cstddef>

namespace lumiset {

struct Size {
  int width = 0;
  int height = 0;

  constexpr bool Empty() const { return width <= 0 || height <= 0; }
  constexpr size_t Area() const { return Empty() ? 0 : size_t(width) * size_t(height); }
  constexpr Size Halved() const { return {width / 2, height / 2}; }
  constexpr Size Transposed() const { return {height, width}; }
  constexpr bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;

  constexpr bool operator==(const Point&) const = default;
};

// Right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr Rect At(Point corner, Size size) {
    return {corner.x, corner.y, corner.x + size.width, corner.y + size.height};
  }
  static constexpr Rect Of(Size size) { return At({}, size); }

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr Size size() const { return {Width(), Height()}; }
  constexpr bool Empty() const { return right <= left || bottom <= top; }
  constexpr bool Contains(Point p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  // On every side; a negative margin shrinks it.
  constexpr Rect Grown(int margin) const {
    return {left - margin, top - margin, right + margin, bottom + margin};
  }
  // Empty() where the two do not meet.
  constexpr Rect Intersect(const Rect& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }
  constexpr bool operator==(const Rect&) const = default;
};

// The rows (or columns, or items) [first, last), to be walked with `for (int y : rows)`.
struct RowRange {
  int first = 0;
  int last = 0;

  struct Iterator {
    int row;
    constexpr int operator*() const { return row; }
    constexpr void operator++() { ++row; }
    constexpr bool operator!=(Iterator end) const { return row < end.row; }
  };

  constexpr Iterator begin() const { return {first}; }
  constexpr Iterator end() const { return {last}; }
  constexpr int Count() const { return last - first; }
  constexpr bool Empty() const { return last <= first; }
  constexpr bool operator==(const RowRange&) const = default;
};

}  // namespace lumiset
