#include "filters/domain_transform.h"

#include <array>
#include <cmath>
#include <limits>

#include "imagelib/rotate.h"

namespace lumiset {
namespace {

constexpr float kSqrt3 = 1.7320508f;
constexpr float kMaxRatio = 255;

// Columns are filtered as rows, this many of them transposed at a time.
constexpr int kColumnsPerBatch = 64;

// Windows of up to this many samples are divided by a table.
constexpr uint32_t kMaxTabulatedCount = 100;
constexpr int kReciprocalBits = 15;
constexpr auto kReciprocals = [] {
  std::array<uint16_t, kMaxTabulatedCount + 1> table = {};
  for (uint32_t n = 1; n <= kMaxTabulatedCount; ++n) table[n] = (1 << kReciprocalBits) / n;
  return table;
}();

uint8_t MeanOf(uint32_t sum, uint32_t count) {
  if (count <= kMaxTabulatedCount) return RoundShift(kReciprocals[count] * sum, kReciprocalBits);
  return (sum + count / 2) / count;
}

// In the transformed domain neighbours lie 1 + ratio * |their difference| apart.
struct Box {
  int ratio;
  int radius;
};

// The radii halve from one iteration to the next, and their variances add up to sigma squared.
int RadiusOfIteration(int iteration, int iterations, float sigma_spatial) {
  const float sigma = sigma_spatial * kSqrt3 * std::ldexp(1.0f, iterations - iteration) /
                      std::sqrt(std::pow(4.0f, static_cast<float>(iterations)) - 1);
  return Saturate<int>(sigma * kSqrt3 + 0.5f);
}

// A sample's place in the transformed domain, and the sum of the samples before it.
struct LinePoint {
  int64_t coordinate;
  uint32_t sum_before;
};

// Replaces each sample by the mean of those at [its coordinate - radius, its coordinate + radius).
// `points` has room for length + 1.
void FilterLine(const uint8_t* guide, uint8_t* line, int length, Box box, LinePoint* points) {
  LinePoint point = {0, 0};
  for (int i = 0, previous = guide[0]; i < length; previous = guide[i++]) {
    point.coordinate += 1 + box.ratio * std::abs(guide[i] - previous);
    points[i] = point;
    point.sum_before += line[i];
  }
  points[length] = {std::numeric_limits<int64_t>::max(), point.sum_before};

  const LinePoint* left = points;
  const LinePoint* right = points;
  for (int i = 0; i < length; ++i) {
    const int64_t centre = points[i].coordinate;
    while (left->coordinate < centre - box.radius) ++left;
    while (right->coordinate < centre + box.radius) ++right;
    line[i] = MeanOf(right->sum_before - left->sum_before, right - left);
  }
}

void Transpose(ConstPlane8 src, Plane8 dst) { RotateImage(90, src.UpsideDown(), dst); }

// The transform is that of the image as it came, and is worked out anew for each line: cheaper
// than planes of coordinates. All memory is taken before the first pixel changes.
class LineFilters {
 public:
  LineFilters(ParallelEngine* pool, Plane8 image) : pool_(pool), image_(image) {}

  Status Init(MemContext context) {
    const int strips = pool_ ? kMaxStrips : 1;
    RETURN_IF_ERROR(guide_.Allocate(context, image_.size()));
    RETURN_IF_ERROR(points_.Allocate(context, {std::max(image_.width, image_.height) + 1, strips}));
    RETURN_IF_ERROR(batches_.Allocate(context, {image_.height, 2 * BatchWidth() * strips}));
    CopyPlane(image_, guide_);
    return Status::kOk;
  }

  Status FilterRows(Box box) const {
    return ForEachBand(pool_, kMaxStrips, image_.height, [&](RowRange rows, int strip) {
      FilterLines(guide_.CropRows(rows), image_.CropRows(rows), box, strip);
    });
  }

  Status FilterColumns(Box box) const {
    return ForEachBand(pool_, kMaxStrips, image_.width, [&](RowRange columns, int strip) {
      for (int x = columns.first; x < columns.last; x += BatchWidth()) {
        const Rect batch = {x, 0, std::min(x + BatchWidth(), columns.last), image_.height};
        const int top = 2 * BatchWidth() * strip;
        const int middle = top + batch.Width();
        const Plane8 guide = batches_.CropRows({top, middle});
        const Plane8 lines = batches_.CropRows({middle, middle + batch.Width()});
        Transpose(guide_.Crop(batch), guide);
        Transpose(image_.Crop(batch), lines);
        FilterLines(guide, lines, box, strip);
        Transpose(lines, image_.Crop(batch));
      }
    });
  }

 private:
  int BatchWidth() const { return std::min(kColumnsPerBatch, image_.width); }

  void FilterLines(ConstPlane8 guide, Plane8 lines, Box box, int strip) const {
    for (int y : lines.Rows()) {
      FilterLine(guide.Row(y), lines.Row(y), lines.width, box, points_.Row(strip));
    }
  }

  ParallelEngine* const pool_;
  const Plane8 image_;
  PlaneBuffer<uint8_t> guide_;
  PlaneBuffer<LinePoint> points_;  // a row for each strip
  PlaneBuffer<uint8_t> batches_;   // for each strip, transposed columns of the guide and the image
};

}  // namespace

Status DomainTransformFilter(ParallelEngine* pool, Plane8 image, int iterations, MemContext context,
                             float sigma_spatial, float sigma_range) {
  const float ratio = sigma_spatial / sigma_range;
  if (!(ratio >= 0 && ratio <= kMaxRatio) || ratio != std::trunc(ratio)) {
    return Status::kInvalidArgument;
  }
  if (image.Empty() || iterations < 1) return Status::kOk;

  LineFilters filters(pool, image);
  RETURN_IF_ERROR(filters.Init(context));
  for (int iteration = 1; iteration <= iterations; ++iteration) {
    const Box box = {static_cast<int>(ratio),
                     RadiusOfIteration(iteration, iterations, sigma_spatial)};
    if (box.radius < 1) break;  // such a box holds no sample, and the later ones are smaller still
    RETURN_IF_ERROR(filters.FilterRows(box));
    RETURN_IF_ERROR(filters.FilterColumns(box));
  }
  return Status::kOk;
}

}  // namespace lumiset
