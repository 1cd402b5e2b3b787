/*
 * Keeps a partition of the numbers below n as a forest of parent links, where a root is its own
 * parent. Sizes and ranks are current only at roots, so callers look up roots with Find before
 * they join.
 */
#include "depth_map_estimator/image_process/seg_universe.h"

namespace lumiset {

Status SegUniverse_Create(MemContext context, int n, SegUniverse& universe) {
  RETURN_IF_ERROR(universe.elements.Allocate(context, n));
  for (int i = 0; i < n; ++i) universe.elements[i] = {0, i, 1};
  universe.sets = static_cast<uint32_t>(n);
  return Status::kOk;
}

void SegUniverse_Free(SegUniverse& universe) {
  universe.elements = {};
  universe.sets = 0;
}

int SegUniverse_Find(SegUniverse& universe, int x) {
  int root = x;
  while (universe.elements[root].parent != root) root = universe.elements[root].parent;
  // Only x is relinked, not the elements passed on the way.
  universe.elements[x].parent = root;
  return root;
}

// Both must be different roots: joining a root to itself would double its size and still lower the
// count of sets.
void SegUniverse_Join(SegUniverse& universe, int a, int b) {
  SegElement& first = universe.elements[a];
  SegElement& second = universe.elements[b];
  if (first.rank > second.rank) {
    second.parent = a;
    first.size += second.size;
  } else {
    first.parent = b;
    second.size += first.size;
    if (first.rank == second.rank) ++second.rank;
  }
  --universe.sets;
}

}  // namespace lumiset
