/*
 * Builds on erosion: dilation erodes the inverted mask and inverts the result, and opening and
 * closing chain the two. The output must be a different buffer from the mask, since Morph_Erode
 * resets it to 255 before it reads the mask.
 */
#include "cvp/post_process/morphology.h"

namespace lumiset {
namespace {

void Invert(ConstPlane8 src, Plane8 dst) {
  for (int y : src.Rows()) {
    std::transform(src.Row(y), src.Row(y) + src.width, dst.Row(y), [](uint8_t v) { return ~v; });
  }
}

// Clears the pixels of `out` whose neighbour `dx` further along `in` is not `wanted`.
void RequireNeighbour(const uint8_t* __restrict in, uint8_t* __restrict out, int width, int dx,
                      uint8_t wanted) {
  // Visits the pixels whose neighbour lies inside the row: width 10 and dx -2 give x from 2 to 9.
  // Positions beyond the border thus clear nothing. A 0 in the element demands a 0 in the mask
  // rather than being ignored.
  const int end = std::min(width, width - dx);
  for (int x = std::max(0, -dx); x < end; ++x) out[x] &= in[x + dx] == wanted ? 255 : 0;
}

}  // namespace

Status Morph_SquareElement(int side, PlaneBuffer<uint8_t>& out) {
  RETURN_IF_ERROR(out.Allocate(kProcessHeap, {side, side}));
  FillPlane(out, 255);
  return Status::kOk;
}

Status Morph_Invert(ConstPlane8 mask, PlaneBuffer<uint8_t>& out) {
  RETURN_IF_ERROR(out.Allocate(kProcessHeap, mask.size()));
  Invert(mask, out);
  return Status::kOk;
}

Status Morph_Erode(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out) {
  RETURN_IF_ERROR(out.Allocate(kProcessHeap, mask.size()));
  FillPlane(out, 255);
  for (int y : mask.Rows()) {
    for (int j : element.Rows()) {
      const int row = y + j - element.height / 2;
      if (row < 0 || row >= mask.height) continue;
      for (int i = 0; i < element.width; ++i) {
        RequireNeighbour(mask.Row(row), out.Row(y), mask.width, i - element.width / 2,
                         element.At(i, j));
      }
    }
  }
  return Status::kOk;
}

Status Morph_Dilate(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out) {
  PlaneBuffer<uint8_t> background;
  RETURN_IF_ERROR(Morph_Invert(mask, background));
  RETURN_IF_ERROR(Morph_Erode(background, element, out));
  // Inverting in place works because each pixel depends on itself alone.
  Invert(out, out);
  return Status::kOk;
}

Status Morph_Open(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out) {
  PlaneBuffer<uint8_t> eroded;
  RETURN_IF_ERROR(Morph_Erode(mask, element, eroded));
  return Morph_Dilate(eroded, element, out);
}

// An element with an even side moves the result: with side 2, a lone pixel at column 5 dilates to
// columns 5 and 6, then erodes to 6.
Status Morph_Close(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out) {
  PlaneBuffer<uint8_t> dilated;
  RETURN_IF_ERROR(Morph_Dilate(mask, element, dilated));
  return Morph_Erode(dilated, element, out);
}

}  // namespace lumiset
