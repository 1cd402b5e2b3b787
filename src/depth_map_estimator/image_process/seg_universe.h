// A disjoint-set forest with union by rank, which also counts the elements of each set.
#pragma once

#include <cstdint>

#include "base/buffer.h"

namespace lumiset {

struct SegElement {
  int32_t rank = 0;
  int32_t parent = 0;
  int32_t size = 1;  // of the set, at its root
};

struct SegUniverse {
  Buffer<SegElement> elements;
  uint32_t sets = 0;
};

// n single sets.
Status SegUniverse_Create(MemContext context, int n, SegUniverse& universe);
void SegUniverse_Free(SegUniverse& universe);

// The root of x's set. Only x itself is linked to it directly.
int SegUniverse_Find(SegUniverse& universe, int x);

// Unites the sets of two different roots; the root of higher rank stays one.
void SegUniverse_Join(SegUniverse& universe, int a, int b);

inline int SegUniverse_Size(const SegUniverse& universe, int root) {
  return universe.elements[root].size;
}
inline uint32_t SegUniverse_NumSets(const SegUniverse& universe) { return universe.sets; }

}  // namespace lumiset
