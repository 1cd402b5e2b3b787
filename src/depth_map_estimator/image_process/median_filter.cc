/*
 * Replaces the inner pixels of a plane by the median of the square around them, in place. The
 * entry function copies the plane first, so that results written to a row do not enter the windows
 * of later pixels, and hands the copy and the inner rows to a worker. That worker sorts 3 x 3
 * windows with a fixed set of comparisons, and selects from a gathered window for larger ones. Its
 * buffers are allocated before the first pixel is written, so a failed allocation leaves the plane
 * as it was.
 */
#include "depth_map_estimator/image_process/median_filter.h"

#include <algorithm>
#include <span>

namespace lumiset {
namespace {

// By value, unlike std::min and std::max, whose references keep the row from vectorising.
constexpr uint8_t Lower(uint8_t a, uint8_t b) { return a < b ? a : b; }
constexpr uint8_t Higher(uint8_t a, uint8_t b) { return a < b ? b : a; }

struct SortedThree {
  uint8_t low, middle, high;
};

// Orders the last two first and then places `a` among them. For 9, 4, 7 the pair gives 4 and 7,
// and then 4, min(max(9, 4), 7) = 7, and 9.
constexpr SortedThree Sort(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t low = Lower(b, c);
  const uint8_t high = Higher(b, c);
  return {Lower(a, low), Lower(Higher(a, low), high), Higher(a, high)};
}

void Median3x3Row(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                  uint8_t* __restrict out, int width) {
  for (int x = 1; x < width - 1; ++x) {
    const SortedThree a = Sort(above[x - 1], above[x], above[x + 1]);
    const SortedThree b = Sort(centre[x - 1], centre[x], centre[x + 1]);
    const SortedThree c = Sort(below[x - 1], below[x], below[x + 1]);
    // With each row sorted, the median of all nine is the median of three values: the largest low,
    // the middle one of the middles and the smallest high. Rows 1 2 3, 4 5 6 and 7 8 9 give 7, 5
    // and 3, whose middle is 5.
    out[x] = Sort(Sort(a.low, b.low, c.low).high, Sort(a.middle, b.middle, c.middle).middle,
                  Sort(a.high, b.high, c.high).low)
                 .middle;
  }
}

uint8_t MedianFilter_SelectMiddle(std::span<uint8_t> bytes) {
  const auto middle = bytes.begin() + bytes.size() / 2;
  std::nth_element(bytes.begin(), middle, bytes.end());
  return *middle;
}

Status MedianFilter_Rows(MemContext context, ConstPlane8 src, Plane8 dst, int radius,
                         RowRange rows) {
  if (radius == 1) {
    for (int y : rows) {
      Median3x3Row(src.Row(y - 1), src.Row(y), src.Row(y + 1), dst.Row(y), src.width);
    }
    return Status::kOk;
  }
  PlaneBuffer<uint8_t> window;
  RETURN_IF_ERROR(window.Allocate(context, {2 * radius + 1, 2 * radius + 1}));
  for (int y : rows) {
    for (int x = radius; x < src.width - radius; ++x) {
      CopyPlane(src.Crop(Rect::At({x - radius, y - radius}, window.size())), window.View());
      // The selection reorders the window, so it is gathered anew for each pixel. A 5 x 5 window
      // has 25 bytes and the value at index 12 is taken. The span needs the buffer's rows to
      // follow one another without gaps.
      dst.At(x, y) = MedianFilter_SelectMiddle({window.data, window.size().Area()});
    }
  }
  return Status::kOk;
}

}  // namespace

Status MedianFilter_InPlace(MemContext context, Plane8 plane, int window) {
  if (window < 3 || plane.width < window || plane.height < window) return Status::kOk;
  // An even window acts as the next smaller odd one: 4 gives a radius of 1, as 3 does.
  const int radius = (window - 1) / 2;
  PlaneBuffer<uint8_t> copy;
  RETURN_IF_ERROR(copy.Allocate(context, plane.size()));
  CopyPlane(plane, copy.View());
  return MedianFilter_Rows(context, copy, plane, radius, {radius, plane.height - radius});
}

}  // namespace lumiset
