/*
 * Classifies pixels by packing the top bits of three planes into a table index and storing the
 * entry's low byte in plane 3. Both lookups share the checks and ClassAt, and differ in how they
 * step over the image and address chroma.
 */
#include "imagelib/ops/colour_class.h"

#include <algorithm>

#include "imagelib/image.h"

namespace lumiset {
namespace {

bool CanLookUp(const ImageDescriptor* image, const uint64_t* table) {
  return image && table && image->format == TD_COLOR_FMT_I422 &&
         std::count(image->plane, image->plane + 4, nullptr) == 0;
}

// Built by hand because the format's layout stops at plane 2.
Plane8 ClassesOf(const ImageDescriptor& image) {
  return {image.plane[3], image.width, image.height, image.pitch[3]};
}

uint8_t ClassAt(const ImageDescriptor& image, const uint64_t* table, int x, int chroma_x, int y) {
  const int luma = LumaOf(image).At(x, y);
  const int u = PlaneBytes(image, 1).At(chroma_x, y);
  const int v = PlaneBytes(image, 2).At(chroma_x, y);
  // Luma 200, u 100 and v 150 give 6 << 10 | 12 << 5 | 18 = 6546. The largest index is 8191, the
  // table's last entry.
  return static_cast<uint8_t>(table[luma >> 5 << 10 | u >> 3 << 5 | v >> 3]);
}

}  // namespace

Status ColourClassLookup(const ImageDescriptor* image, const uint64_t* table,
                         const CornerRect* corners) {
  if (!CanLookUp(image, table)) return Status::kNullArgument;
  const Plane8 classes = ClassesOf(*image);
  FillPlane(classes, 0);
  const Rect rect = RectOrWhole(corners, classes.size());
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) classes.At(x, y) = ClassAt(*image, table, x, x, y);
  }
  return Status::kOk;
}

Status ColourClassLookup2x2(const ImageDescriptor* image, const uint64_t* table) {
  if (!CanLookUp(image, table)) return Status::kNullArgument;
  const Plane8 classes = ClassesOf(*image);
  // An odd last row or column keeps its old classes, as nothing clears the plane first.
  for (int y = 0; y + 1 < classes.height; y += 2) {
    for (int x = 0; x + 1 < classes.width; x += 2) {
      FillPlane(classes.Crop({x, y, x + 2, y + 2}), ClassAt(*image, table, x, x / 2, y));
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
