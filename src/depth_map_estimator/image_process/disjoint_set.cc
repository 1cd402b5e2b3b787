/*
 * Keeps sets as trees of parent links in one array and uses them to number the flat regions of a
 * map. The labelling makes one set per pixel, joins equal neighbours in a first pass and hands out
 * numbers in a second, when the sets are final.
 */
#include "depth_map_estimator/image_process/disjoint_set.h"

#include "linear_algebra/integer_math.h"

namespace lumiset {

Status DisjointSet_Create(MemContext context, DisjointSet& set, int n) {
  RETURN_IF_ERROR(set.elements.Allocate(context, n));
  // An element that is its own parent is a root, which is where the search in DisjointSet_Find
  // ends.
  for (int i = 0; i < n; ++i) set.elements[i] = {0, i, 1};
  set.count = n;
  return Status::kOk;
}

void DisjointSet_Free(DisjointSet& set) { set.elements.Release(); }

int DisjointSet_Find(DisjointSet& set, int x) {
  int root = x;
  while (set.elements[root].parent != root) root = set.elements[root].parent;
  set.elements[x].parent = root;
  return root;
}

// Both arguments must be roots and must differ: the same root twice would double its size and
// lower the count for no merge. The rank grows just on a tie, so two single elements give a root
// of rank 1.
void DisjointSet_Union(DisjointSet& set, int a, int b) {
  DisjointSetElement& first = set.elements[a];
  DisjointSetElement& second = set.elements[b];
  if (first.rank > second.rank) {
    second.parent = a;
    first.size += second.size;
  } else {
    first.parent = b;
    second.size += first.size;
    if (first.rank == second.rank) ++second.rank;
  }
  --set.count;
}

Status ConnectedRegions_Label(MemContext context, ConstPlane8 map, Plane<uint32_t> labels,
                              uint32_t& next_label) {
  // Cleared before the allocations, so that a failure leaves zeros and not old labels.
  FillPlane(labels, 0);
  next_label = 1;
  const auto [width, height] = map.size();
  if (map.Empty()) return Status::kOk;
  Buffer<uint32_t> root_labels;
  DisjointSet set;
  RETURN_IF_ERROR(root_labels.AllocateZeroed(context, map.size().Area()));
  RETURN_IF_ERROR(DisjointSet_Create(context, set, static_cast<int>(map.size().Area())));

  const auto join = [&](int a, int b) {
    const int root_a = DisjointSet_Find(set, a);
    const int root_b = DisjointSet_Find(set, b);
    if (root_a != root_b) DisjointSet_Union(set, root_a, root_b);
  };
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = map.Row(y);
    const uint8_t* below = y + 1 < height ? map.Row(y + 1) : nullptr;
    for (int x = 0; x < width; ++x) {
      // Looking right and down is enough, as the left and upper pairs were met from the other
      // pixel.
      const int i = y * width + x;
      if (x + 1 < width && row[x] == row[x + 1]) join(i, i + 1);
      if (below && row[x] == below[x]) join(i, i + width);
    }
  }
  for (int y = 0; y < height; ++y) {
    uint32_t* out = labels.Row(y);
    for (int x = 0; x < width; ++x) {
      // The number is kept at the root's index, with 0 for a region not met yet. A one-row map of
      // 5 5 7 5 gets 1 1 2 3, and the next label is 4.
      uint32_t& label = root_labels[DisjointSet_Find(set, y * width + x)];
      if (label == 0) {
        label = next_label;
        if (next_label < kMaxRegionLabel) ++next_label;
      }
      out[x] = label;
    }
  }
  return Status::kOk;
}

uint32_t GraphSeg_ISqrt(uint32_t x) { return Math_ISqrt(x); }

}  // namespace lumiset
