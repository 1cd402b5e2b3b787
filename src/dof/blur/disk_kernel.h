// Disk-shaped kernels, as lists of rectangles to be summed from an integral image.
#pragma once

#include <cstdint>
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

// Kernel k has the radius k + 1.
using DiskKernelBank = std::vector<DiskKernel>;

// The disk for integral images whose rows are `stride` elements apart. Throws without memory.
DiskKernel DiskKernel_Build(int stride, int radius);

// Every disk up to the odd diameter `size`. Throws without memory.
DiskKernelBank DiskKernelBank_Build(int stride, int size);

}  // namespace lumiset
