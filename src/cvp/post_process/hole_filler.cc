#include "cvp/post_process/hole_filler.h"

#include <algorithm>
#include <limits>

namespace lumiset {
namespace {

constexpr int kUnlimited = std::numeric_limits<int>::max();

struct RunLimits {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
  int gap = kUnlimited;
};

RunLimits LimitsOf(FillMode mode) {
  switch (mode) {
    case FillMode::kAllBorders:
      return {kUnlimited, kUnlimited, kUnlimited, kUnlimited};
    case FillMode::kNoBorder:
      return {};
    case FillMode::kBottomBorder:
      return {.bottom = kUnlimited};
    case FillMode::kTopBorder:
      return {.top = kUnlimited};
    case FillMode::kLeftBorder:
      return {.left = kUnlimited};
    case FillMode::kRightBorder:
      return {.right = kUnlimited};
    default:
      return {15, 15, 15, 15, 30};
  }
}

// A row or a column of the map and of the distances, in either direction.
class Line {
 public:
  static Line Row(Plane8 map, Plane8 distance, int y) {
    return {map.Row(y), 1, distance.Row(y), 1, map.width};
  }
  static Line Column(Plane8 map, Plane8 distance, int x) {
    return {map.data + x, map.stride, distance.data + x, distance.stride, map.height};
  }
  Line Reversed() const {
    return {&Value(length_ - 1), -value_step_, &Distance(length_ - 1), -distance_step_, length_};
  }

  // Fills each run of at most `limit` pixels between two sources from its nearer end. A source is
  // a pixel whose distance is at most `source_distance`.
  void FillGaps(int limit, int source_distance) const {
    int before = NextSource(0, length_, source_distance);
    while (before < length_) {
      const int after = NextSource(before + 1, length_, source_distance);
      if (after < length_ && after - before - 1 <= limit) {
        for (int i = before + 1; i < after; ++i) Offer(i, i - before < after - i ? before : after);
      }
      before = after;
    }
  }

  // Fills the start from the first valid pixel below `limit` or, failing that, the first filled.
  void FillStart(int limit) const {
    const int end = std::min(limit, length_);
    int source = NextSource(0, end, 0);
    if (source == end) source = NextSource(0, end, kNotFilled - 1);
    if (source == end) return;
    for (int i = 0; i < source; ++i) Offer(i, source);
  }

  void FillFromValid(int start_limit, int end_limit, int gap_limit) const {
    FillGaps(gap_limit, 0);
    FillStart(start_limit);
    Reversed().FillStart(end_limit);
  }

 private:
  Line(uint8_t* values, ptrdiff_t value_step, uint8_t* distances, ptrdiff_t distance_step,
       int length)
      : values_(values),
        value_step_(value_step),
        distances_(distances),
        distance_step_(distance_step),
        length_(length) {}

  uint8_t& Value(int i) const { return values_[i * value_step_]; }
  uint8_t& Distance(int i) const { return distances_[i * distance_step_]; }

  int NextSource(int from, int end, int source_distance) const {
    while (from < end && Distance(from) > source_distance) ++from;
    return from;
  }

  // Pixel `i` takes the value of `source` unless it has one from as near.
  void Offer(int i, int source) const {
    const int distance = std::min(std::abs(source - i), kNotFilled - 1);
    if (distance >= Distance(i)) return;
    Value(i) = Value(source);
    Distance(i) = distance;
  }

  uint8_t* values_;
  ptrdiff_t value_step_;
  uint8_t* distances_;
  ptrdiff_t distance_step_;
  int length_;
};

}  // namespace

void CvpMap_FillHoles(Plane8 map, ConstPlane8 validity, Plane8 distance, uint8_t valid,
                      FillMode mode) {
  if (map.Empty()) return;
  for (int y : map.Rows()) {
    std::transform(validity.Row(y), validity.Row(y) + map.width, distance.Row(y),
                   [valid](uint8_t v) { return v == valid ? 0 : kNotFilled; });
  }
  const RunLimits limits = LimitsOf(mode);
  for (int x = 0; x < map.width; ++x) {
    Line::Column(map, distance, x).FillFromValid(limits.top, limits.bottom, limits.gap);
  }
  for (int y : map.Rows()) {
    const Line row = Line::Row(map, distance, y);
    row.FillFromValid(limits.left, limits.right, limits.gap);
    row.FillGaps(limits.gap, kNotFilled - 1);
  }
}

}  // namespace lumiset
