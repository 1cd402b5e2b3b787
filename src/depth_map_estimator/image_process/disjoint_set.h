// Sets of elements that are merged and never split, and the labelling of a map's flat regions.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

struct DisjointSetElement {
  int32_t rank = 0;
  int32_t parent = 0;
  int32_t size = 1;  // of the set, at its root
};

struct DisjointSet {
  Buffer<DisjointSetElement> elements;
  uint32_t count = 0;  // of sets
};

// Makes `n` sets of one element each. On failure the elements are empty and the count unchanged.
Status DisjointSet_Create(MemContext context, DisjointSet& set, int n);
void DisjointSet_Free(DisjointSet& set);

// The root of x's set. x itself is linked to it on the way, the elements between are not.
int DisjointSet_Find(DisjointSet& set, int x);

// Merges the sets of two different roots; the one of lower rank joins the other.
void DisjointSet_Union(DisjointSet& set, int a, int b);

// The last label handed out; later regions share it.
inline constexpr uint32_t kMaxRegionLabel = 99998;

// Numbers the 4-connected regions of equal value from 1, in the raster order of their first
// pixels, and returns the next free label (at most kMaxRegionLabel). `labels` has the map's size.
// kOutOfMemory leaves the labels 0.
Status ConnectedRegions_Label(MemContext context, ConstPlane8 map, Plane<uint32_t> labels,
                              uint32_t& next_label);

// The integer square root, rounded down.
uint32_t GraphSeg_ISqrt(uint32_t x);

}  // namespace lumiset
