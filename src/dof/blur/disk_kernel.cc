#include "dof/blur/disk_kernel.h"

#include <opencv2/imgproc.hpp>

#include "base/mat_plane.h"

namespace lumiset {
namespace {

// Small circles are drawn with a single pixel at each of their four poles, which would show as
// spikes on every highlight.
void FillOutPoles(Plane8 mask, int radius) {
  if (radius < 3 || radius > 6) return;
  const int reach = radius <= 4 ? 1 : 2;
  for (int along = radius - reach; along <= radius + reach; ++along) {
    for (int edge : {0, 2 * radius}) mask.At(edge, along) = mask.At(along, edge) = 255;
  }
}

void DrawDisk(Plane8 mask, int radius) {
  cv::Mat canvas = MatOf(mask);
  cv::circle(canvas, {radius, radius}, radius, cv::Scalar(255), cv::FILLED, cv::LINE_8);
  FillOutPoles(mask, radius);
}

// The disk's rows, those of equal width joined, relative to its centre. From radius 4 on, the poles
// that are still single pixels are left out.
std::vector<Rect> RectanglesOf(ConstPlane8 mask, int radius) {
  const bool drop_poles = radius >= 4;
  std::vector<Rect> rects;
  for (int y = -radius; y <= radius; ++y) {
    const uint8_t* row = mask.Row(radius + (drop_poles && y == 0 ? -1 : y)) + radius;
    Rect run = {-radius, y, radius + 1, y + 1};
    while (!row[run.left]) ++run.left;
    while (!row[run.right - 1]) --run.right;
    if (drop_poles && run.Width() == 1) continue;
    if (!rects.empty() && rects.back().left == run.left && rects.back().right == run.right) {
      ++rects.back().bottom;
    } else {
      rects.push_back(run);
    }
  }
  return rects;
}

}  // namespace

DiskKernel DiskKernel_Build(int stride, int radius) {
  // Not a matrix of OpenCV's own: that leaks its pixels when memory runs out for its header.
  const Size size = {2 * radius + 1, 2 * radius + 1};
  std::vector<uint8_t> pixels(size.Area());
  const Plane8 mask = Plane8::Packed(pixels.data(), size);
  DrawDisk(mask, radius);

  DiskKernel kernel = {.radius = radius};
  for (const Rect& rect : RectanglesOf(mask, radius)) {
    kernel.area += rect.Width() * rect.Height();
    kernel.offsets.push_back({rect.left + rect.top * stride, rect.right + rect.top * stride,
                              rect.left + rect.bottom * stride, rect.right + rect.bottom * stride});
  }
  return kernel;
}

void DiskKernel_Release(DiskKernelRef& kernel) { kernel.reset(); }

void DiskKernelBank_Build(int stride, int size, DiskKernelBank& bank) {
  for (DiskKernelRef& kernel : bank) DiskKernel_Release(kernel);
  bank.clear();
  for (int radius = 1; radius <= size / 2; ++radius) {
    bank.push_back(std::make_shared<const DiskKernel>(DiskKernel_Build(stride, radius)));
  }
}

void DofLayer_KernelOffsetTables(const DiskKernelBank& bank, int count,
                                 KernelOffsetTables& tables) {
  constexpr int kCornersPerRectangle = sizeof(CornerOffsets) / sizeof(int32_t);
  tables.counts.resize(std::max(count, 0));
  tables.offsets.resize(tables.counts.size());
  for (int k = 0; k < tables.size(); ++k) {
    const std::vector<CornerOffsets>& rectangles = bank[k]->offsets;
    tables.counts[k] = static_cast<uint32_t>(rectangles.size() * kCornersPerRectangle);
    tables.offsets[k] = &rectangles.front().top_left;
  }
}

}  // namespace lumiset
