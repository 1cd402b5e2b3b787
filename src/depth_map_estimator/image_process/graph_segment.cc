/*
 * Splits images into regions by taking edges between neighbouring pixels from light to heavy and
 * joining their ends in a union-find structure, with a threshold at each region's root for the
 * heaviest edge it still accepts. The integer path weighs the bend of the colour, sorts in buckets
 * and ends in a mask of the largest regions. The floating-point path smooths up to three planes,
 * sorts exactly, absorbs small regions in a second pass over the same sorted edges and ends in a
 * root for each pixel and a component list.
 */
#include "depth_map_estimator/image_process/graph_segment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "linear_algebra/integer_math.h"

namespace lumiset {
namespace {

// The integer segmentation's weights are Q12: 4096 is the cap, and no edge of it joins.
constexpr int32_t kWeightCap = 4096;
// The scale is 512 squared, so a weight is 512 times the length of the bend: a squared sum of 1
// gives 512, and 64 gives 512 * 8 = 4096, the cap.
constexpr int64_t kDifferenceScale = 262144;
constexpr int kBucketShift = 7;
constexpr int kBuckets = (kWeightCap >> kBucketShift) + 1;
constexpr int kThresholdScale = 4096;
// Below every real count, so that a label once picked ranks under even the labels that no pixel
// has.
constexpr int kChosenCount = -10;

constexpr float kLeastSigma = 0.01f;
constexpr float kKernelReach = 4;
constexpr float kLeastNormalized = 0.001f;
constexpr float kMostNormalized = 0.95f;

struct IntEdge {
  int32_t weight;
  int32_t a;
  int32_t b;
};

// How strongly the colour bends across the step from `at` to `next`, with `before` on the other
// side of `at`.
int32_t BendWeight(const Pixel3& before, const Pixel3& at, const Pixel3& next) {
  int64_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    // An even ramp such as 10, 20, 30 gives 40 - 30 - 10 = 0, so steady shading adds no weight,
    // but a change of slope does.
    const int d = 2 * at.channel[c] - next.channel[c] - before.channel[c];
    sum += d * d;
  }
  // Sums from 64 on already reach the cap; a larger product no longer fits 32 bits.
  const int64_t scaled = std::min<int64_t>(kDifferenceScale * sum, UINT32_MAX);
  return std::min<int32_t>(kWeightCap,
                           static_cast<int32_t>(Math_ISqrt(static_cast<uint32_t>(scaled))));
}

// Along the right and the lower neighbour of each pixel but those of the last row and column.
void GridEdges(Plane<const Pixel3> image, std::span<IntEdge> edges) {
  const int w = image.width;
  size_t count = 0;
  for (int y = 0; y + 1 < image.height; ++y) {
    for (int x = 0; x + 1 < w; ++x) {
      const Pixel3 at = image.At(x, y);
      const int i = y * w + x;
      // In column 0 the pixel stands in for its own left neighbour, which turns the bend into the
      // plain difference to the right. Row 0 does the same for the edge below.
      edges[count++] = {BendWeight(image.At(std::max(x - 1, 0), y), at, image.At(x + 1, y)), i,
                        i + 1};
      edges[count++] = {BendWeight(image.At(x, std::max(y - 1, 0)), at, image.At(x, y + 1)), i,
                        i + w};
    }
  }
}

// A stable bucket sort by the weight's upper bits.
void SortByWeight(std::span<const IntEdge> edges, std::span<IntEdge> sorted) {
  // Counts go in one place late, so that after the running sum starts[b] is the number of edges in
  // the buckets below b, which is where bucket b begins.
  std::array<size_t, kBuckets + 1> starts = {};
  for (const IntEdge& edge : edges) ++starts[(edge.weight >> kBucketShift) + 1];
  for (int b = 0; b < kBuckets; ++b) starts[b + 1] += starts[b];
  // Weights such as 5 and 120 share bucket 0 and keep their input order, so the result ascends by
  // bucket but not strictly by weight.
  for (const IntEdge& edge : edges) sorted[starts[edge.weight >> kBucketShift]++] = edge;
}

// Joins along the sorted edges; `thresholds` is each root's, with `k` in the bias.
void JoinRegions(std::span<const IntEdge> sorted, int k, std::span<int32_t> thresholds,
                 SegUniverse& universe) {
  const int32_t bias = k * kThresholdScale;
  std::fill(thresholds.begin(), thresholds.end(), bias);
  for (const IntEdge& edge : sorted) {
    const int a = SegUniverse_Find(universe, edge.a), b = SegUniverse_Find(universe, edge.b);
    // The cap is tested apart because a large bias lifts thresholds above 4096, where they would
    // let such edges join.
    if (a == b || edge.weight == kWeightCap) continue;
    if (edge.weight > thresholds[a] || edge.weight > thresholds[b]) continue;
    SegUniverse_Join(universe, a, b);
    const int root = SegUniverse_Find(universe, a);
    // With k = 1, two single pixels joined at weight 512 get 512 + 4096 / 2 = 2560. Only the
    // surviving root's entry is read from here on.
    thresholds[root] = edge.weight + bias / SegUniverse_Size(universe, root);
  }
}

// Labels the pixels by root in raster order, with `root_labels` as each root's label, and counts
// the pixels of each label. Returns the next free label.
int LabelRegions(SegUniverse& universe, std::span<int32_t> root_labels, std::span<int32_t> labels,
                 std::vector<int>& sizes) {
  std::fill(root_labels.begin(), root_labels.end(), 0);
  int next = 1;
  for (size_t i = 0; i < labels.size(); ++i) {
    int32_t& label = root_labels[SegUniverse_Find(universe, static_cast<int>(i))];
    if (label == 0) {
      label = next;
      // Stops at the last label, which keeps the index into `sizes` in range. Both 99997 and
      // 200000 regions therefore return kMaxSegmentLabel.
      next = std::min(next + 1, kMaxSegmentLabel);
    }
    labels[i] = label;
    ++sizes[label];
  }
  return next;
}

// Writes 1 to kLargestRegions into the pixels of the largest labels, largest first, and 0
// elsewhere. The labels are in raster order over `width` pixels; `sizes` is used up.
void MarkLargest(std::span<const int32_t> labels, int width, std::vector<int>& sizes, Plane8 mask) {
  std::array<int, kLargestRegions> chosen = {};
  for (int& pick : chosen) {
    // The first of equal counts wins, so ties go to the lower label. With fewer than six regions
    // the later picks have a count of 0 and match no pixel.
    pick = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    sizes[pick] = kChosenCount;
  }
  FillPlane(mask, 0);
  for (int t = 0; t < kLargestRegions; ++t) {
    for (size_t i = 0; i < labels.size(); ++i) {
      uint8_t& out = mask.At(static_cast<int>(i) % width, static_cast<int>(i) / width);
      if (labels[i] == chosen[t] && out == 0) out = static_cast<uint8_t>(t + 1);
    }
  }
}

}  // namespace

int GraphSeg_SegmentLargest(MemContext context, Plane<const Pixel3> image, Plane8 mask, int k) {
  const int w = image.width, h = image.height;
  const int n = w * h;
  Buffer<IntEdge> edges, sorted;
  Buffer<int32_t> thresholds, labels;
  SegUniverse universe;
  // Matches the loops of GridEdges: 4 x 3 pixels give 2 * 3 * 2 = 12 edges. An image one pixel
  // wide or high has none, and each of its pixels stays a region of its own.
  const size_t edge_count = w > 1 && h > 1 ? size_t{2} * (w - 1) * (h - 1) : 0;
  if (edges.Allocate(context, edge_count) != Status::kOk ||
      sorted.Allocate(context, edge_count) != Status::kOk ||
      thresholds.Allocate(context, n) != Status::kOk ||
      labels.AllocateZeroed(context, n) != Status::kOk ||
      SegUniverse_Create(context, n, universe) != Status::kOk) {
    return 0;
  }
  GridEdges(image, edges.Span());
  SortByWeight(edges.Span(), sorted.Span());
  JoinRegions(sorted.Span(), k, thresholds.Span(), universe);
  // The thresholds are done with, and serve again as the roots' labels.
  std::vector<int> sizes(kMaxSegmentLabel + 1);
  const int next = LabelRegions(universe, thresholds.Span(), labels.Span(), sizes);
  MarkLargest(labels.Span(), w, sizes, mask);
  return next;
}

void SegEdge_Sort(std::span<SegEdge> edges) {
  std::sort(edges.begin(), edges.end(),
            [](const SegEdge& a, const SegEdge& b) { return a.weight < b.weight; });
}

// Both ends of each edge must lie in 0 .. vertices - 1. The edges stay sorted for the caller,
// which Seg_SegmentImage relies on for its second pass.
Status Seg_SegmentGraph(MemContext context, int vertices, std::span<SegEdge> edges, float c,
                        SegUniverse& universe) {
  Buffer<float> thresholds;
  RETURN_IF_ERROR(thresholds.Allocate(context, vertices));
  RETURN_IF_ERROR(SegUniverse_Create(context, vertices, universe));
  SegEdge_Sort(edges);
  std::fill(thresholds.begin(), thresholds.end(), c);
  for (const SegEdge& edge : edges) {
    const int a = SegUniverse_Find(universe, edge.a), b = SegUniverse_Find(universe, edge.b);
    // Ascending order makes each accepted edge the heaviest so far in its region, so its weight
    // alone can stand for the variation inside. An edge equal to the threshold still joins.
    if (a == b || edge.weight > thresholds[a] || edge.weight > thresholds[b]) continue;
    SegUniverse_Join(universe, a, b);
    const int root = SegUniverse_Find(universe, a);
    thresholds[root] = edge.weight + c / static_cast<float>(SegUniverse_Size(universe, root));
  }
  return Status::kOk;
}

// Transposing lets one row filter serve both directions: a second call filters the former columns
// and turns the result upright again. `dst` must be src.height wide and src.width high and must
// not overlap `src`, and `kernel` needs at least its centre tap.
void Seg_ConvolveEven(Plane<const float> src, Plane<float> dst, std::span<const float> kernel) {
  const int length = static_cast<int>(kernel.size());
  for (int y : src.Rows()) {
    const float* in = src.Row(y);
    for (int x = 0; x < src.width; ++x) {
      float sum = kernel[0] * in[x];
      for (int i = 1; i < length; ++i) {
        sum += kernel[i] * (in[std::max(x - i, 0)] + in[std::min(x + i, src.width - 1)]);
      }
      dst.At(y, x) = sum;
    }
  }
}

Status Seg_Smooth(MemContext context, Plane<const float> src, Plane<float> dst, float sigma) {
  sigma = std::max(sigma, kLeastSigma);
  // Sigma 1.5 gives 6 + 1 = 7 taps, the centre and six for each side. The least sigma gives 2, the
  // second being exp(-5000), which is 0 in a float, so the plane passes unchanged.
  const int length = static_cast<int>(std::ceil(sigma * kKernelReach)) + 1;
  std::vector<float> kernel(length);
  for (int i = 0; i < length; ++i) {
    const float t = static_cast<float>(i) / sigma;
    kernel[i] = std::exp(-0.5f * t * t);
  }
  // The centre tap is applied once and the others twice. Doubling them all counts the centre once
  // too often, which the negative start takes back.
  float sum = -kernel[0];
  for (float tap : kernel) sum += 2 * tap;
  for (float& tap : kernel) tap /= sum;
  PlaneBuffer<float> transposed;
  RETURN_IF_ERROR(transposed.Allocate(context, src.size().Transposed()));
  Seg_ConvolveEven(src, transposed, kernel);
  Seg_ConvolveEven(transposed, dst, kernel);
  return Status::kOk;
}

// Channels are written back one by one, so a memory failure in a later one leaves the earlier ones
// already smoothed.
Status Seg_SmoothImage8(MemContext context, Plane8 bytes, int channels, float sigma) {
  if (channels != 1 && channels != 3) return Status::kInvalidArgument;
  const Size size = {bytes.width / channels, bytes.height};
  PlaneBuffer<float> channel, smoothed;
  RETURN_IF_ERROR(channel.Allocate(context, size));
  RETURN_IF_ERROR(smoothed.Allocate(context, size));
  for (int c = 0; c < channels; ++c) {
    for (int y : channel.Rows()) {
      for (int x = 0; x < size.width; ++x) channel.At(x, y) = bytes.At(x * channels + c, y);
    }
    RETURN_IF_ERROR(Seg_Smooth(context, channel, smoothed, sigma));
    for (int y : channel.Rows()) {
      for (int x = 0; x < size.width; ++x) {
        bytes.At(x * channels + c, y) =
            static_cast<uint8_t>(std::clamp(smoothed.At(x, y) + 0.5f, 0.0f, 255.0f));
      }
    }
  }
  return Status::kOk;
}

// `scale` must not be 0, as 0 / 0 gives a NaN that the clamp lets through. The map is written only
// once the smoothing has succeeded.
Status Seg_NormalizedSmooth(MemContext context, Plane<float> map, float sigma, float scale) {
  PlaneBuffer<float> smoothed;
  RETURN_IF_ERROR(smoothed.Allocate(context, map.size()));
  RETURN_IF_ERROR(Seg_Smooth(context, map, smoothed, sigma));
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      map.At(x, y) = std::clamp(smoothed.At(x, y) / scale, kLeastNormalized, kMostNormalized);
    }
  }
  return Status::kOk;
}

Status Seg_SegmentImage(MemContext context, std::span<const ConstPlane8> planes, int min_size,
                        float sigma, float c, Segmentation& result) {
  if (planes.empty() || planes.size() > 3) return Status::kInvalidArgument;
  const Size size = planes[0].size();
  std::vector<PlaneBuffer<float>> smoothed(planes.size());
  PlaneBuffer<float> values;
  RETURN_IF_ERROR(values.Allocate(context, size));
  for (size_t p = 0; p < planes.size(); ++p) {
    if (planes[p].size() != size) return Status::kInvalidArgument;
    for (int y : values.Rows()) {
      for (int x = 0; x < size.width; ++x) values.At(x, y) = planes[p].At(x, y);
    }
    RETURN_IF_ERROR(smoothed[p].Allocate(context, size));
    RETURN_IF_ERROR(Seg_Smooth(context, values, smoothed[p], sigma));
  }
  const auto distance = [&](int x0, int y0, int x1, int y1) {
    float sum = 0;
    for (const PlaneBuffer<float>& plane : smoothed) {
      const float d = plane.At(x0, y0) - plane.At(x1, y1);
      sum += d * d;
    }
    return std::sqrt(sum);
  };
  std::vector<SegEdge> edges;
  edges.reserve(size.Area() * 4);
  const int w = size.width;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      if (x + 1 < w) edges.push_back({distance(x, y, x + 1, y), i, i + 1});
      if (y + 1 < size.height) edges.push_back({distance(x, y, x, y + 1), i, i + w});
      if (x + 1 < w && y + 1 < size.height) {
        edges.push_back({distance(x, y, x + 1, y + 1), i, i + w + 1});
      }
      if (x + 1 < w && y > 0) edges.push_back({distance(x, y, x + 1, y - 1), i, i - w + 1});
    }
  }
  SegUniverse universe;
  RETURN_IF_ERROR(Seg_SegmentGraph(context, static_cast<int>(size.Area()), edges, c, universe));
  // The sorted order lets a small region join across its lightest edge first. Sizes are read anew
  // for each edge, so a region that has grown to `min_size` asks for no more joins. None smaller
  // is left at the end, unless it is the whole image.
  for (const SegEdge& edge : edges) {
    const int a = SegUniverse_Find(universe, edge.a), b = SegUniverse_Find(universe, edge.b);
    if (a != b &&
        (SegUniverse_Size(universe, a) < min_size || SegUniverse_Size(universe, b) < min_size)) {
      SegUniverse_Join(universe, a, b);
    }
  }
  RETURN_IF_ERROR(result.roots.Allocate(context, size));
  result.components.clear();
  std::vector<int> index_of_root(size.Area(), -1);
  for (int i = 0; i < static_cast<int>(size.Area()); ++i) {
    const int root = SegUniverse_Find(universe, i);
    result.roots.At(i % w, i / w) = root;
    // -1 marks a root not met before, so a component's index is also its place in the list.
    // `roots` holds the root's pixel number, not that index.
    if (index_of_root[root] < 0) {
      index_of_root[root] = static_cast<int>(result.components.size());
      result.components.push_back({SegUniverse_Size(universe, root), 255, index_of_root[root]});
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
