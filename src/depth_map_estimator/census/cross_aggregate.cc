/*
 * Smooths matching costs in place, level by level, over a region around each grid pixel. The cross
 * forms grow four arms from each pixel while the colours stay similar; a horizontal pass then
 * replaces costs by sums along the row arms, and a vertical pass adds those sums along the column
 * arms and divides by the region's pixel count. The passes share the spans and a line of prefix
 * sums, and the horizontal one has to finish first. The box forms use square windows instead and
 * ignore colour.
 */
#include "depth_map_estimator/census/cross_aggregate.h"

#include "base/saturate.h"
#include "depth_map_estimator/image_process/area_downscale.h"

namespace lumiset {
namespace {

constexpr int kOldArmColorThreshold = 21;
constexpr int kReciprocalBits = 16;
constexpr uint32_t kLargestTabled = 65535;

// Round(2^16 / n), with which a sum over n pixels is divided.
constexpr uint64_t Reciprocal16(uint32_t n) {
  // Adding n before dividing by 2n rounds to the nearest: n = 6 gives 131078 / 12 = 10923, where
  // 65536 / 6 is 10922.67. For n = 0 the factor is 1, so that nothing is divided by 0.
  return n == 0 ? uint64_t{1} << kReciprocalBits
                : ((uint64_t{1} << (kReciprocalBits + 1)) + n) / (2 * uint64_t{n});
}

// A sum over n pixels divided by n: by the rounded reciprocal as far as 16 bits reach, and
// beyond them by a true division, which the reciprocal could not stand in for.
uint32_t MeanOf(uint64_t sum, uint32_t n) {
  if (n > kLargestTabled) return static_cast<uint32_t>(sum / n);
  // A sum of 600 over 6 pixels gives 600 * 10923 >> 16 = 100. The result can lie just under a true
  // division: 300 over 3 uses 21845 and gives 99.
  return static_cast<uint32_t>(sum * Reciprocal16(n) >> kReciprocalBits);
}

template <typename T>
void GrowArms(Plane<const Pixel3> image, Plane<ArmsOf<T>> arms, int limit, int threshold,
              RowRange rows) {
  const auto [width, height] = image.size();
  for (int y : rows) {
    for (int x = 0; x < width; ++x) {
      const Pixel3 anchor = image.At(x, y);
      const auto reach = [&](int dx, int dy, int most) {
        int n = 0;
        // Each pixel is compared with the anchor and not with its neighbour, so a slow drift of
        // colour ends the arm too. The arm stops at the first pixel over the threshold, even if
        // similar ones follow.
        while (n < most && Color_MaxChannelDiff(
                               anchor, image.At(x + (n + 1) * dx, y + (n + 1) * dy)) <= threshold) {
          ++n;
        }
        return static_cast<T>(n);
      };
      arms.At(x, y) = {
          reach(-1, 0, std::min(limit, x)), reach(1, 0, std::min(limit, width - 1 - x)),
          reach(0, -1, std::min(limit, y)), reach(0, 1, std::min(limit, height - 1 - y))};
    }
  }
}

size_t PrefixCount(Size grid, int levels) {
  // Each position holds a sum for every level, and there is one position more than pixels for the
  // leading zeros. The extra 1 beside `levels` is room for the pixel counts of SumColumnsOver.
  return (size_t(levels) + 1) * (std::max(grid.width, grid.height) + 1);
}

// The work of one aggregation: arms, spans and a line of prefix sums.
struct CrossWork {
  Status Allocate(MemContext context, Size grid, int levels) {
    RETURN_IF_ERROR(arms.Allocate(context, grid));
    RETURN_IF_ERROR(spans.Allocate(context, grid));
    return prefix.Allocate(context, PrefixCount(grid, levels));
  }

  PlaneBuffer<Arms> arms;
  PlaneBuffer<uint32_t> spans;
  Buffer<uint32_t> prefix;
};

// The horizontal pass of SumRows, for arms of any width.
template <typename T>
void SumRowsOver(uint32_t* prefix, CostVolume costs, Plane<const ArmsOf<T>> arms,
                 Plane<uint32_t> spans, RowRange rows) {
  const int width = costs.grid.width;
  const int levels = costs.levels;
  for (int y : rows) {
    std::fill_n(prefix, levels, 0u);
    for (int x = 0; x < width; ++x) {
      const uint16_t* cost = costs.At(x, y);
      for (int k = 0; k < levels; ++k) {
        prefix[(x + 1) * levels + k] = prefix[x * levels + k] + cost[k];
      }
    }
    // This needs a loop of its own because it overwrites the row's costs: the prefix sums must
    // cover the whole row before the first cost is replaced.
    for (int x = 0; x < width; ++x) {
      const ArmsOf<T>& arm = arms.At(x, y);
      spans.At(x, y) = arm.left + arm.right + 1;
      // With arms of 2 and 3 at x = 10 the span is 6 pixels, columns 8 to 13, and the sum is entry
      // 14 minus entry 8.
      const uint32_t* left = prefix + (x - arm.left) * levels;
      const uint32_t* right = prefix + (x + arm.right + 1) * levels;
      uint16_t* out = costs.At(x, y);
      // Costs of at most 150 over a row of the largest grid stay within 16 bits.
      for (int k = 0; k < levels; ++k) out[k] = Saturate<uint16_t>(right[k] - left[k]);
    }
  }
}

// The vertical pass of SumColumns, each region sum turned into `normalise(sum, pixel count)`.
template <typename T, typename Normalise>
void SumColumnsOver(uint32_t* prefix, CostVolume costs, Plane<const ArmsOf<T>> arms,
                    Plane<const uint32_t> spans, RowRange columns, const Normalise& normalise) {
  const int height = costs.grid.height;
  const int levels = costs.levels;
  // The counts lie behind the height + 1 entries of level sums in the same buffer.
  uint32_t* counts = prefix + size_t(levels) * (height + 1);
  for (int x : columns) {
    std::fill_n(prefix, levels, 0u);
    counts[0] = 0;
    for (int y = 0; y < height; ++y) {
      // These are already row sums, so the horizontal pass must be done for every row that a
      // vertical arm can reach.
      const uint16_t* cost = costs.At(x, y);
      for (int k = 0; k < levels; ++k) {
        prefix[(y + 1) * levels + k] = prefix[y * levels + k] + cost[k];
      }
      counts[y + 1] = counts[y] + spans.At(x, y);
    }
    for (int y = 0; y < height; ++y) {
      const ArmsOf<T>& arm = arms.At(x, y);
      const uint32_t* top = prefix + (y - arm.up) * levels;
      const uint32_t* bottom = prefix + (y + arm.down + 1) * levels;
      // The region's pixels are the spans of the rows that the vertical arms cover. Spans of 6, 4
      // and 6 give n = 16, and a sum of 320 then has the mean 20. The pixel's own span counts, so
      // n is at least 1.
      const uint32_t n = counts[y + arm.down + 1] - counts[y - arm.up];
      uint16_t* out = costs.At(x, y);
      for (int k = 0; k < levels; ++k)
        out[k] = Saturate<uint16_t>(normalise(bottom[k] - top[k], n));
    }
  }
}

// Scratch for the means of one level over square windows whose reach past the grid repeats its
// edge.
struct BoxScratch {
  Status Allocate(MemContext context, Size grid, int radius) {
    const size_t longest = std::max(grid.width, grid.height);
    RETURN_IF_ERROR(line.Allocate(context, longest));
    // Holds a line with `radius` repeated values at either end, and a leading zero.
    RETURN_IF_ERROR(prefix.Allocate(context, longest + 2 * radius + 1));
    RETURN_IF_ERROR(row_sums.Allocate(context, grid.Area()));
    return means.Allocate(context, grid.Area());
  }

  // Sums of the first `length` values of `line` over windows of 2 * radius + 1, into `out` at
  // `step` apart.
  void WindowSums(int length, int radius, uint32_t* out, size_t step) {
    prefix[0] = 0;
    for (int i = 0; i < length + 2 * radius; ++i) {
      // The clamp repeats the end values: with length 5 and radius 1, the first window adds
      // line[0] twice and line[1] once.
      prefix[i + 1] = prefix[i] + line[std::clamp(i - radius, 0, length - 1)];
    }
    for (int i = 0; i < length; ++i) {
      out[i * step] = static_cast<uint32_t>(prefix[i + 2 * radius + 1] - prefix[i]);
    }
  }

  // `means` of level `level` of the volume.
  void Means(ConstCostVolume costs, int level, int radius) {
    const auto [width, height] = costs.grid;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) line[x] = costs.At(x, y)[level];
      WindowSums(width, radius, row_sums.data() + size_t(y) * width, 1);
    }
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) line[y] = row_sums[size_t(y) * width + x];
      // A step of `width` writes the results down column x of `means`.
      WindowSums(height, radius, means.data() + x, width);
    }
    // Repeating the edge gives border windows their full number of values, so one area serves all
    // pixels.
    const uint32_t area = (2 * radius + 1) * (2 * radius + 1);
    for (uint32_t& mean : means) mean = MeanOf(mean, area);
  }

  Buffer<uint32_t> line;
  Buffer<uint64_t> prefix;
  Buffer<uint32_t> row_sums;
  Buffer<uint32_t> means;
};

// The grid's size of the cost volume as memory.
Status CheckGrid(ConstCostVolume costs) {
  // On an empty grid WindowSums would have no end value to repeat.
  return costs.data && !costs.grid.Empty() && costs.levels > 0 ? Status::kOk
                                                               : Status::kInvalidArgument;
}

}  // namespace

void CrossAggregate_Arms(Plane<const Pixel3> image, Plane<Arms> arms, int limit, int threshold,
                         RowRange rows) {
  // GrowArms casts each length to the arms' own type, so the limit is capped here. The wide form
  // passes its limit on as it is.
  GrowArms(image, arms, std::min(limit, kMaxArmLength), threshold, rows);
}

void CrossAggregate_ArmsWide(Plane<const Pixel3> image, Plane<WideArms> arms, int limit,
                             int threshold) {
  GrowArms(image, arms, limit, threshold, image.Rows());
}

void CrossAggregate_SumRows(uint32_t* prefix, CostVolume costs, Plane<const Arms> arms,
                            Plane<uint32_t> spans, RowRange rows) {
  SumRowsOver(prefix, costs, arms, spans, rows);
}

void CrossAggregate_SumColumns(uint32_t* prefix, CostVolume costs, Plane<const Arms> arms,
                               Plane<const uint32_t> spans, RowRange columns) {
  SumColumnsOver(prefix, costs, arms, spans, columns, MeanOf);
}

Status CrossAggregate_Costs(CostVolume costs, Plane<const Pixel3> image, int arm_base, int scale) {
  RETURN_IF_ERROR(CheckGrid(costs));
  CrossWork work;
  // All buffers are taken before the first cost changes, so a failure leaves the volume as it was.
  RETURN_IF_ERROR(work.Allocate(kProcessHeap, costs.grid, costs.levels));
  // A base of 501 gives arms of up to 250 cells at scale 2 and 167 at scale 3, before the cap in
  // CrossAggregate_Arms.
  CrossAggregate_Arms(image, work.arms, arm_base / std::max(scale, 1), kArmColorThreshold,
                      image.Rows());
  CrossAggregate_SumRows(work.prefix.data(), costs, work.arms, work.spans, {0, costs.grid.height});
  CrossAggregate_SumColumns(work.prefix.data(), costs, work.arms, work.spans,
                            {0, costs.grid.width});
  return Status::kOk;
}

Status CrossAggregate_CostsOld(MemContext context, CostVolume costs,
                               const ImageDescriptor& full_image, int arm_base, int scale) {
  RETURN_IF_ERROR(CheckGrid(costs));
  scale = std::max(scale, 1);
  PlaneBuffer<Pixel3> image;
  RETURN_IF_ERROR(image.Allocate(context, costs.grid));
  const Plane<const Pixel3> source = PixelsOf(full_image);
  // The source, once scaled down, has to cover the whole grid. The costs are still unchanged at
  // this point.
  if (source.width / scale < costs.grid.width || source.height / scale < costs.grid.height) {
    return Status::kInvalidArgument;
  }
  DownScale_Area(AsBytes(source), AsBytes(image.View()), scale, 3);
  PlaneBuffer<WideArms> arms;
  PlaneBuffer<uint32_t> spans;
  Buffer<uint32_t> prefix;
  RETURN_IF_ERROR(arms.Allocate(context, costs.grid));
  RETURN_IF_ERROR(spans.Allocate(context, costs.grid));
  RETURN_IF_ERROR(prefix.Allocate(context, PrefixCount(costs.grid, costs.levels)));
  CrossAggregate_ArmsWide(image, arms, arm_base / scale, kOldArmColorThreshold);
  SumRowsOver<uint32_t>(prefix.data(), costs, arms, spans, {0, costs.grid.height});
  // Twice the mean, by a reciprocal rounded down; beyond 16 bits, where the reciprocal would be 0,
  // by a true division.
  SumColumnsOver<uint32_t>(prefix.data(), costs, arms, spans, {0, costs.grid.width},
                           [](uint64_t sum, uint32_t n) {
                             if (n > kLargestTabled) return static_cast<uint32_t>(2 * sum / n);
                             // A sum of 320 over 16 pixels gives 320 * 4096 >> 15 = 40, twice the
                             // mean of 20.
                             return static_cast<uint32_t>(sum * (65536 / n) >> 15);
                           });
  return Status::kOk;
}

Status BoxAggregate_Costs(MemContext context, CostVolume costs, int size, int scale) {
  RETURN_IF_ERROR(CheckGrid(costs));
  // `size` counts only at scale 1, where 9 gives a radius of 4. At any other scale the window is 3
  // x 3 cells.
  const int radius = scale == 1 ? std::max(size, 0) / 2 : 1;
  BoxScratch scratch;
  RETURN_IF_ERROR(scratch.Allocate(context, costs.grid, radius));
  for (int k = 0; k < costs.levels; ++k) {
    scratch.Means(costs, k, radius);
    for (size_t i = 0; i < costs.grid.Area(); ++i) {
      // The means lie in the scratch, so writing a level back disturbs neither its own windows nor
      // the levels still to come.
      costs.data[i * costs.levels + k] = Saturate<uint16_t>(scratch.means[i]);
    }
  }
  return Status::kOk;
}

Status BoxAggregate_MultiWindow(MemContext context, CostVolume costs) {
  RETURN_IF_ERROR(CheckGrid(costs));
  BoxScratch scratch;
  Buffer<uint32_t> total;
  // The scratch is sized for the last side in the list, which therefore has to be the largest.
  RETURN_IF_ERROR(scratch.Allocate(context, costs.grid, *std::rbegin(kMultiWindowSides) / 2));
  RETURN_IF_ERROR(total.Allocate(context, costs.grid.Area()));
  for (int k = 0; k < costs.levels; ++k) {
    std::fill(total.begin(), total.end(), 0u);
    for (int side : kMultiWindowSides) {
      // Every side reads the level's original costs, which are replaced only after the last side
      // has been added.
      scratch.Means(costs, k, side / 2);
      for (size_t i = 0; i < total.size(); ++i) total[i] += scratch.means[i];
    }
    for (size_t i = 0; i < total.size(); ++i) {
      // The windows' means weigh the same whatever their size, so pixels near the centre, which
      // lie in more of the windows, count for more.
      costs.data[i * costs.levels + k] =
          Saturate<uint16_t>(total[i] / std::size(kMultiWindowSides));
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
