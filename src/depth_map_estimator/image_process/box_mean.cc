/*
 * Replaces each element by the mean of the square window around it, at a cost that does not grow
 * with the radius. A running sum passes along the rows into a temporary plane, then down that
 * plane's columns, and a final function turns each window sum into a mean. Positions outside the
 * plane repeat the nearest edge element. The entry points differ in the types of their sums, in
 * how they divide, and in the radius they accept.
 */
#include "depth_map_estimator/image_process/box_mean.h"

#include <algorithm>

namespace lumiset {
namespace {

constexpr int kReciprocalBits = 16;

// Gives `write` the sum of the window around each element of a line of `length`.
template <typename Sum, typename Read, typename Write>
void RunningSums(int length, int radius, const Read& read, const Write& write) {
  Sum sum = static_cast<Sum>(radius + 1) * static_cast<Sum>(read(0));
  for (int i = 1; i <= radius; ++i) sum += static_cast<Sum>(read(std::min(i, length - 1)));
  for (int i = 0; i < length; ++i) {
    write(i, sum);
    sum += static_cast<Sum>(read(std::min(i + radius + 1, length - 1)));
    sum -= static_cast<Sum>(read(std::max(i - radius, 0)));
  }
}

// Sums along the rows in RowSum, then down the columns in ColumnSum, and gives each window's sum
// to `finish`. The source is read whole before the destination is written.
template <typename RowSum, typename ColumnSum, typename T, typename Out, typename Finish>
Status BoxSums(MemContext context, Plane<const T> src, Plane<Out> dst, int radius,
               const Finish& finish) {
  PlaneBuffer<RowSum> rows;
  RETURN_IF_ERROR(rows.Allocate(context, src.size()));
  for (int y : src.Rows()) {
    const T* in = src.Row(y);
    RowSum* out = rows.Row(y);
    RunningSums<RowSum>(
        src.width, radius, [&](int x) { return in[x]; }, [&](int x, RowSum sum) { out[x] = sum; });
  }
  // Columns are summed from the temporary, never from `dst`, which is what allows source and
  // destination to be the same plane.
  for (int x = 0; x < src.width; ++x) {
    RunningSums<ColumnSum>(
        src.height, radius, [&](int y) { return rows.At(x, y); },
        [&](int y, ColumnSum sum) { dst.At(x, y) = finish(sum); });
  }
  return Status::kOk;
}

bool IsNarrowerThan(Size size, int side) { return side < size.width && side < size.height; }

}  // namespace

Status BoxMean_F32(MemContext context, Plane<const float> src, Plane<float> dst, int radius) {
  // Only the radius must be below both sides, so the window itself may be wider than the plane.
  // The other two require this of the full window side, strictly: radius 2 needs at least 6 by 6.
  if (radius < 0 || !IsNarrowerThan(src.size(), radius)) return Status::kInvalidArgument;
  const float area = static_cast<float>((2 * radius + 1) * (2 * radius + 1));
  return BoxSums<float, float>(context, src, dst, radius, [=](float sum) { return sum / area; });
}

Status BoxMean_F64(MemContext context, Plane<const double> src, Plane<double> dst, int radius) {
  if (radius < 0 || !IsNarrowerThan(src.size(), 2 * radius + 1)) return Status::kInvalidArgument;
  const double area = (2.0 * radius + 1) * (2.0 * radius + 1);
  return BoxSums<float, double>(context, src, dst, radius, [=](double sum) { return sum / area; });
}

Status BoxMean_U8InPlace(MemContext context, Plane8 plane, int radius) {
  if (radius < 0 || !IsNarrowerThan(plane.size(), 2 * radius + 1)) {
    return Status::kInvalidArgument;
  }
  // The quotient is rounded down: for radius 1 it is 7281, so a flat 90 gives 810 * 7281 >> 16 =
  // 89. The product stays within 255 * 65536 and fits in 32 bits.
  const int32_t reciprocal = (1 << kReciprocalBits) / ((2 * radius + 1) * (2 * radius + 1));
  return BoxSums<int32_t, int32_t>(context, ConstPlane8(plane), plane, radius, [=](int32_t sum) {
    return static_cast<uint8_t>((sum * reciprocal) >> kReciprocalBits);
  });
}

}  // namespace lumiset
