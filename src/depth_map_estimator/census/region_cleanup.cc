/*
 * Repairs a disparity map in three independent ways. The cleanup labels the map's connected
 * regions, gathers statistics and neighbour lists for them, marks the implausible ones as
 * distrusted and gives these the levels of trusted neighbours, before it writes every pixel back
 * from its region's record. The blend draws each pixel toward the previous map where the colours
 * agree, and the slope mask clears pixels below which the map rises steeply. Only the cleanup
 * allocates memory, and it changes the map in its last step alone, so a failure leaves the map as
 * it was.
 */
#include "depth_map_estimator/census/region_cleanup.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "depth_map_estimator/image_process/disjoint_set.h"

namespace lumiset {
namespace {

// Added to every colour distance, so that equal colours give a weight of 1/15 and not a division
// by zero.
constexpr int kColorGuard = 15;
constexpr float kLeastBlendTotal = 0.00001f;
constexpr int kSlopeReach = 9;

// One region of the map, as the cleanup judges it.
struct RegionRecord {
  int32_t level;
  int32_t count;
  uint32_t confidence_sum;
  uint32_t intensity_sum;
  uint64_t square_sum;  // wider than the others: a large bright region would overflow 32 bits
  int32_t distrusted;
  int32_t min_x, max_x, min_y, max_y;
};

// The regions and, for each, the labels of those that it touches in increasing order: the lists
// of all regions one after another, region k's from neighbour_start[k] to neighbour_start[k + 1].
struct Regions {
  std::span<const uint32_t> NeighboursOf(size_t k) const {
    return {neighbours.data() + neighbour_start[k], neighbours.data() + neighbour_start[k + 1]};
  }

  Buffer<RegionRecord> records;
  Buffer<uint32_t> neighbour_start;
  Buffer<uint32_t> neighbours;
  size_t count = 0;
};

void Measure(ConstPlane8 intensity, ConstPlane8 map, ConstPlane8 confidence,
             Plane<const uint32_t> labels, Regions& regions) {
  const auto [width, height] = map.size();
  for (size_t i = 0; i < regions.count; ++i) {
    // The minima start beyond any coordinate and the other fields at zero, so the first pixel sets
    // the box.
    regions.records[i] = {.min_x = width + height, .min_y = width + height};
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      RegionRecord& r = regions.records[labels.At(x, y)];
      const uint32_t value = intensity.At(x, y);
      r.level = map.At(x, y);
      r.count += 1;
      r.confidence_sum += confidence.At(x, y);
      r.intensity_sum += value;
      r.square_sum += uint64_t{value} * value;
      r.min_x = std::min(r.min_x, x);
      r.max_x = std::max(r.max_x, x);
      r.min_y = std::min(r.min_y, y);
      r.max_y = std::max(r.max_y, y);
    }
  }
}

// Fills the lists of neighbours from the pairs of labels that meet to the right or below.
Status FindNeighbours(MemContext context, Plane<const uint32_t> labels, Regions& regions) {
  const auto [width, height] = labels.size();
  Buffer<uint64_t> pairs;
  // Each pixel links to at most two others, and each link is stored in both directions.
  RETURN_IF_ERROR(pairs.Allocate(context, 4 * labels.size().Area()));
  size_t count = 0;
  const auto link = [&](uint64_t a, uint64_t b) {
    if (a == b) return;
    // With the owning region in the high half, sorting groups the pairs by region and orders the
    // neighbours within each; the repeats along a shared border become adjacent for std::unique.
    pairs[count++] = a << 32 | b;
    pairs[count++] = b << 32 | a;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x + 1 < width) link(labels.At(x, y), labels.At(x + 1, y));
      if (y + 1 < height) link(labels.At(x, y), labels.At(x, y + 1));
    }
  }
  std::sort(pairs.begin(), pairs.begin() + count);
  count = std::unique(pairs.begin(), pairs.begin() + count) - pairs.begin();

  RETURN_IF_ERROR(regions.neighbour_start.AllocateZeroed(context, regions.count + 1));
  // At least one entry, as a map of a single region has no pairs.
  RETURN_IF_ERROR(regions.neighbours.Allocate(context, std::max<size_t>(count, 1)));
  for (size_t i = 0; i < count; ++i) {
    // Counts go one slot late, so that the running sum below turns them into starts. For four
    // labels and the pairs 1-2, 1-3, 2-1, 3-1 the counts 0, 0, 2, 1, 1 become 0, 0, 2, 3, 4, and
    // region 1 owns entries 0 and 1.
    ++regions.neighbour_start[(pairs[i] >> 32) + 1];
    regions.neighbours[i] = static_cast<uint32_t>(pairs[i]);
  }
  for (size_t k = 0; k < regions.count; ++k) {
    regions.neighbour_start[k + 1] += regions.neighbour_start[k];
  }
  return Status::kOk;
}

// A region is distrusted if it is small with at most one neighbour, lies near either end of the
// level range, is small, even in brightness and fills over 80% of its bounding box, or is tiny.
// For 64 levels the ends are 9 and below, 55 and above; in a map of 640 x 480 small means under
// 3072 pixels and tiny under 768.
bool IsDistrusted(const Regions& regions, size_t k, int levels, int64_t pixels) {
  const RegionRecord& r = regions.records[k];
  const size_t neighbours = regions.NeighboursOf(k).size();
  const int64_t n = r.count;
  // Dividing by n + 1 rules out a zero divisor but lifts the variance of small regions: 99 pixels
  // all at 200 give a mean of 198 and a variance of 39600 - 39204 = 396.
  const int64_t mean = r.intensity_sum / (n + 1);
  const int64_t variance = static_cast<int64_t>(r.square_sum / (n + 1)) - mean * mean;
  const int64_t box = int64_t{r.max_x - r.min_x + 1} * (r.max_y - r.min_y + 1);
  const int end_margin = levels / 10 + 3;
  const bool small = n < pixels / 100;
  return (neighbours <= 1 && small) || r.level <= end_margin || r.level >= levels - end_margin ||
         (variance <= 1999 && 10 * n > 8 * box && small) || n < pixels / 400;
}

// Gives distrusted regions the level of their trusted neighbours until nothing changes. A
// neighbour counts only when its weight exceeds that of all taken before it.
void Mend(Regions& regions) {
  // Ends because each further round needs a region that has just become trusted, and none loses
  // that state here.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t k = 0; k < regions.count; ++k) {
      RegionRecord& region = regions.records[k];
      if (!region.distrusted) continue;
      float total = 0, sum = 0;
      for (uint32_t j : regions.NeighboursOf(k)) {
        const RegionRecord& other = regions.records[j];
        if (other.distrusted) continue;
        const float weight = std::sqrt(static_cast<float>(other.confidence_sum));
        // The outcome depends on label order. Levels 20, 40 and 30 with weights 10, 20 and 30 take
        // the first two, for a total of 30; the third does not exceed that, and the level becomes
        // 1000 / 30 = 33.
        if (weight > total) {
          total += weight;
          sum += static_cast<float>(other.level) * weight;
        }
      }
      // No trusted neighbour with any confidence yet: the region waits for a later round, and
      // keeps its level if none comes.
      if (total == 0) continue;
      region.level = static_cast<int32_t>(sum / total);
      // Trusted from here on, so it can pass its new level to later regions in this same round.
      region.distrusted = 0;
      changed = true;
    }
  }
}

}  // namespace

Status DisparityMap_RegionCleanup(MemContext context, ConstPlane8 intensity, Plane8 map,
                                  ConstPlane8 confidence, int levels) {
  if (map.Empty()) return Status::kOk;
  PlaneBuffer<uint32_t> labels;
  RETURN_IF_ERROR(labels.Allocate(context, map.size()));
  uint32_t next_label = 0;
  RETURN_IF_ERROR(ConnectedRegions_Label(context, map, labels, next_label));
  // A map in too many pieces stays as it is, and this counts as success.
  if (next_label > kMaxCleanedRegions) return Status::kOk;

  Regions regions;
  regions.count = next_label;
  RETURN_IF_ERROR(regions.records.Allocate(context, regions.count));
  Measure(intensity, map, confidence, labels, regions);
  RETURN_IF_ERROR(FindNeighbours(context, labels, regions));
  const int64_t pixels = static_cast<int64_t>(map.size().Area());
  // Label 0 has no pixels and stays trusted.
  for (size_t k = 1; regions.count > 1 && k < regions.count; ++k) {
    regions.records[k].distrusted = IsDistrusted(regions, k, levels, pixels);
  }
  Mend(regions);
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      map.At(x, y) = static_cast<uint8_t>(regions.records[labels.At(x, y)].level);
    }
  }
  return Status::kOk;
}

void DisparityMap_TemporalBlend(float shift_x, float shift_y, float weight, Plane8 map,
                                Plane<const Pixel3> color, const MapHistory& history) {
  // Converting a float beyond the range of int is undefined, hence the clamp; the fraction of the
  // shift is dropped.
  const int sx = static_cast<int>(std::clamp(shift_x, -1e6f, 1e6f));
  const int sy = static_cast<int>(std::clamp(shift_y, -1e6f, 1e6f));
  const auto [width, height] = map.size();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel3 here = color.At(x, y);
      float sum = 0, total = 0;
      // The window is the 3 x 3 pixels around the place this pixel had before the shift.
      for (int hy = y - sy - 1; hy <= y - sy + 1; ++hy) {
        if (hy < 0 || hy >= height) continue;
        for (int hx = x - sx - 1; hx <= x - sx + 1; ++hx) {
          if (hx < 0 || hx >= width) continue;
          const Pixel3 past = history.color.At(hx, hy);
          int distance = kColorGuard;
          for (int c = 0; c < 3; ++c) distance += std::abs(here.channel[c] - past.channel[c]);
          const float w = 1.0f / static_cast<float>(distance);
          sum += w * history.map.At(hx, hy);
          total += w;
        }
      }
      // For channels of 0 to 255 a single past pixel weighs at least 1/780, so this skips just
      // those pixels whose whole window lies off the grid.
      if (total < kLeastBlendTotal) continue;
      const float current = map.At(x, y);
      // `weight` is the share of the current level: at 0.75, a level of 40 and a past mean of 60
      // give 40 + 5 + 0.5, stored as 45. The 0.5 rounds to the nearest level.
      const float blended = current + (1 - weight) * (sum / total - current) + 0.5f;
      map.At(x, y) = static_cast<uint8_t>(std::clamp(blended, 0.0f, 255.0f));
    }
  }
}

// Only ever clears mask entries, so the caller has to fill the mask beforehand; other rotations or
// a step of 0 leave it alone.
void DisparityMap_SlopeMask(ConstPlane8 map, Plane8 mask, int step, int rotation) {
  if ((rotation != 1 && rotation != 3) || step == 0) return;
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      for (int k = 1; k <= kSlopeReach && y + k < map.height; ++k) {
        // A rise of at least `step` per row on average: for a step of 2, the pixel 3 rows down
        // must be 6 higher. A negative step looks for falls instead.
        if ((map.At(x, y + k) - map.At(x, y)) / step >= k) {
          mask.At(x, y) = 0;
          break;
        }
      }
    }
  }
}

}  // namespace lumiset
