/*
 * Smooths a map with box filters whose windows are measured in stretched coordinates, so that a
 * large change in the guide pushes pixels out of each other's reach. Coordinates are measured
 * once, from the guide as it was at the start. Each iteration then runs one pass along the rows
 * and one along the columns, with a radius that shrinks from one iteration to the next. Both entry
 * points share the line filter and differ in how they lay columns out for it.
 */
#include "depth_map_estimator/image_process/domain_transform.h"

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kMaxRadius = 100;
constexpr int kMaxStretch = 128;
constexpr int kReciprocalBits = 15;

// Coordinates grow by at least 1 a pixel, so a window holds at most twice its radius.
constexpr auto DomainRecip15 = [] {
  // Indexed by the number of samples in a window, up to 200. Entry 0 is there to fill the table
  // without a division by zero.
  std::array<uint32_t, 2 * kMaxRadius + 1> table = {};
  for (uint32_t n = 0; n < table.size(); ++n) table[n] = (1u << kReciprocalBits) / std::max(n, 1u);
  return table;
}();

int Difference(uint8_t a, uint8_t b) { return std::abs(a - b); }

int Difference(const Pixel3& a, const Pixel3& b) {
  // The largest of the three differences, so an edge in a single channel is enough to stop the
  // smoothing.
  return std::max({Difference(a.channel[0], b.channel[0]), Difference(a.channel[1], b.channel[1]),
                   Difference(a.channel[2], b.channel[2])});
}

// Turns the steps between neighbours into positions, in place.
void DomainTransform_PrefixRows(Plane<int32_t> distances) {
  for (int y : distances.Rows()) {
    std::partial_sum(distances.Row(y), distances.Row(y) + distances.width, distances.Row(y));
  }
}

// Each pixel's place along its row, and along its column.
struct Coordinates {
  template <typename Pixel>
  Status Measure(MemContext context, Plane<const Pixel> guide, float stretch_ratio) {
    RETURN_IF_ERROR(rows.Allocate(context, guide.size()));
    RETURN_IF_ERROR(columns.Allocate(context, guide.size().Transposed()));
    // The cap bounds a step at 1 + 128 * 255 = 32641, so int32 positions hold for lines of up to
    // about 65000 pixels.
    const int stretch = std::clamp(Saturate<int>(stretch_ratio), 0, kMaxStretch);
    for (int y : guide.Rows()) {
      const Pixel* row = guide.Row(y);
      const Pixel* above = guide.ClampedRow(y - 1);
      for (int x = 0; x < guide.width; ++x) {
        // With a stretch of 4, a difference of 10 levels makes a step of 41. The first pixel is
        // compared with itself and gets a step of 1.
        rows.At(x, y) = 1 + stretch * Difference(row[x], row[std::max(x - 1, 0)]);
        // Stored with x and y exchanged, so that a column's positions lie next to each other and
        // the row-wise prefix sum serves them too.
        columns.At(y, x) = 1 + stretch * Difference(row[x], above[x]);
      }
    }
    DomainTransform_PrefixRows(rows);
    DomainTransform_PrefixRows(columns);
    return Status::kOk;
  }

  PlaneBuffer<int32_t> rows;
  PlaneBuffer<int32_t> columns;  // transposed
};

// Each radius is half the last, and together they have the variance of `sigma_space`.
int RadiusOf(int iteration, int iterations, float sigma_space) {
  // A box of half-width r has a variance of r * r / 3. For sigma_space = 10 and 3 iterations the
  // half-widths before rounding are about 15.1, 7.6 and 3.8, whose variances add up to 100.
  const auto sigma = static_cast<float>(sigma_space * std::numbers::sqrt3 *
                                        std::ldexp(1.0, iterations - 1 - iteration) /
                                        std::sqrt(std::pow(4.0, iterations) - 1));
  // The cap keeps the sample count of a window within the reciprocal table.
  return std::min(Saturate<int>(sigma * std::numbers::sqrt3 + 0.5), kMaxRadius);
}

// Gives `put(i, mean)` the mean of the `value(t)` within `radius` of each sample of a line.
template <typename Value, typename Put>
void BoxLine(const int32_t* coordinate, int length, int radius, const Value& value,
             const Put& put) {
  // Both ends move forward alone, because coordinates rise along the line, so the cost does not
  // depend on the radius. The window runs from here - radius up to but not including here +
  // radius. A radius of at least 1 keeps the sample itself inside, so the count is not 0 and what
  // is subtracted was added before.
  int left = 0;
  int right = 0;
  uint32_t sum = 0;
  for (int i = 0; i < length; ++i) {
    const int32_t here = coordinate[i];
    while (coordinate[left] < here - radius) sum -= value(left++);
    while (right < length && coordinate[right] < here + radius) sum += value(right++);
    // The product fits 32 bits even for 16-bit values, as it is at most 65535 * 32768. Coordinates
    // 1, 2, 3, 44 with radius 2 give the third sample the first three; if each is 10, then 30 *
    // 10922 >> 15 is 9, as the reciprocal is truncated.
    put(i, sum * DomainRecip15[right - left] >> kReciprocalBits);
  }
}

// Writes transposed, so that the pass along the columns also reads rows.
void DomainTransform_BoxRows(ConstPlane8 src, Plane8 transposed, Plane<const int32_t> coordinates,
                             int radius, RowRange rows) {
  for (int y : rows) {
    BoxLine(
        coordinates.Row(y), src.width, radius, [in = src.Row(y)](int x) { return in[x]; },
        [=](int x, uint32_t mean) { transposed.At(y, x) = static_cast<uint8_t>(mean); });
  }
}

void DomainTransform_BoxPass(ConstPlane8 src, Plane8 transposed, Plane<const int32_t> coordinates,
                             int radius) {
  DomainTransform_BoxRows(src, transposed, coordinates, radius, src.Rows());
}

// Filters every column of a band with one list of coordinates.
void DomainTransform_BoxColumns(Plane<const uint16_t> src, Plane<uint16_t> dst,
                                const int32_t* coordinates, int radius) {
  // Source and destination must be separate, since BoxLine reads a sample again when it leaves the
  // window, after earlier results have been written.
  for (int x = 0; x < src.width; ++x) {
    BoxLine(
        coordinates, src.height, radius, [=](int y) { return src.At(x, y); },
        [=](int y, uint32_t mean) { dst.At(x, y) = static_cast<uint16_t>(mean); });
  }
}

}  // namespace

Status DomainTransform_SmoothMap(MemContext context, Plane8 map, int iterations, float sigma_space,
                                 float sigma_range) {
  if (map.Empty()) return Status::kOk;
  Coordinates coordinates;
  PlaneBuffer<uint8_t> transposed;
  RETURN_IF_ERROR(coordinates.Measure<uint8_t>(context, map, sigma_space / sigma_range));
  RETURN_IF_ERROR(transposed.Allocate(context, map.size().Transposed()));
  for (int iteration = 0; iteration < iterations; ++iteration) {
    const int radius = RadiusOf(iteration, iterations, sigma_space);
    // Radii do not grow from one iteration to the next, so the remaining ones would be 0 too, and
    // BoxLine needs at least 1.
    if (radius < 1) break;
    DomainTransform_BoxPass(map, transposed, coordinates.rows, radius);
    // The second pass transposes again, so the map is upright after each iteration.
    DomainTransform_BoxPass(transposed, map, coordinates.columns, radius);
  }
  return Status::kOk;
}

Status DomainTransform_SmoothGuided(MemContext context, Plane<const Pixel3> guide,
                                    Plane<uint16_t> map, int channels, int iterations,
                                    float sigma_space, float sigma_range) {
  if (map.Empty()) return Status::kOk;
  Coordinates coordinates;
  PlaneBuffer<uint16_t> halfway;
  RETURN_IF_ERROR(coordinates.Measure(context, guide, sigma_space / sigma_range));
  RETURN_IF_ERROR(halfway.Allocate(context, map.size()));
  for (int iteration = 0; iteration < iterations; ++iteration) {
    const int radius = RadiusOf(iteration, iterations, sigma_space);
    if (radius < 1) break;
    // A row, too, is a band of columns: one for each channel, with a pixel to a line.
    const Size row_as_band = {channels, guide.width};
    for (int y : guide.Rows()) {
      // Viewed this way, value 7 of a row with two channels is channel 1 of pixel 3. The channels
      // are filtered separately but share the guide's positions, so their edges stay together.
      DomainTransform_BoxColumns(Plane<uint16_t>::Packed(map.Row(y), row_as_band),
                                 Plane<uint16_t>::Packed(halfway.Row(y), row_as_band),
                                 coordinates.rows.Row(y), radius);
    }
    for (int x = 0; x < guide.width; ++x) {
      // The map must be guide.width * channels values wide, as the bands are cut at multiples of
      // `channels`.
      const Rect band = Rect::At({x * channels, 0}, {channels, guide.height});
      DomainTransform_BoxColumns(halfway.Crop(band), map.Crop(band), coordinates.columns.Row(x),
                                 radius);
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
