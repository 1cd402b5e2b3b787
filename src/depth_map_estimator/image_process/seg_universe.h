// The graph segmentation's disjoint-set forest: the shared one, under the names that the
// segmentation uses, with the size of a set and the number of sets.
#pragma once

#include "depth_map_estimator/image_process/disjoint_set.h"

namespace lumiset {

using SegUniverse = DisjointSet;

// n single sets.
inline Status SegUniverse_Create(MemContext context, int n, SegUniverse& universe) {
  return DisjointSet_Create(context, universe, n);
}

inline void SegUniverse_Free(SegUniverse& universe) {
  DisjointSet_Free(universe);
  universe.count = 0;
}

inline int SegUniverse_Find(SegUniverse& universe, int x) { return DisjointSet_Find(universe, x); }

inline void SegUniverse_Join(SegUniverse& universe, int a, int b) {
  DisjointSet_Union(universe, a, b);
}

inline int SegUniverse_Size(const SegUniverse& universe, int root) {
  return universe.elements[root].size;
}
inline uint32_t SegUniverse_NumSets(const SegUniverse& universe) { return universe.count; }

}  // namespace lumiset
