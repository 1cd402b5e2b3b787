// Disk-shaped kernels, as lists of rectangles to be summed from an integral image.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lumiset {

// The corners of a rectangle, in elements from the integral image's position of the disk's centre.
struct CornerOffsets {
  int32_t top_left;
  int32_t top_right;
  int32_t bottom_left;
  int32_t bottom_right;
};

struct DiskKernel {
  int radius = 0;
  int area = 0;  // in pixels
  std::vector<CornerOffsets> offsets;
};

// Kernel k of a bank has the radius k + 1. A kernel lives as long as a reference to it.
using DiskKernelRef = std::shared_ptr<const DiskKernel>;
using DiskKernelBank = std::vector<DiskKernelRef>;

// The disk for integral images whose rows are `stride` elements apart. Throws without memory.
DiskKernel DiskKernel_Build(int stride, int radius);

// Drops the reference; the last one frees the kernel.
void DiskKernel_Release(DiskKernelRef& kernel);

// Replaces the kernels of `bank` by every disk up to the odd diameter `size`. Throws without
// memory.
void DiskKernelBank_Build(int stride, int size, DiskKernelBank& bank);

// The bank's corner offsets laid out as plain arrays, for the blends that are driven by tables:
// kernel k has counts[k] offsets (four to a rectangle), from offsets[k] on. They point into the
// bank, and hold while it is unchanged.
struct KernelOffsetTables {
  std::vector<uint32_t> counts;
  std::vector<const int32_t*> offsets;

  int size() const { return static_cast<int>(counts.size()); }
};

// For the first `count` kernels of the bank, which must have that many. Throws without memory.
void DofLayer_KernelOffsetTables(const DiskKernelBank& bank, int count, KernelOffsetTables& tables);

}  // namespace lumiset
