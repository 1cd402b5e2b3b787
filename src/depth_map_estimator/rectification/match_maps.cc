/*
 * Fills the matcher's position maps by resampling the calibrated ones through a homography.
 * RectifyMaps_FromHomography builds the forward transform from source to destination and returns
 * it, but the sampling uses its inverse, since each destination entry must look up where it comes
 * from. Rows are projected step by step, and those that hardly differ from a shift are sampled
 * four entries at a time.
 */
#include "depth_map_estimator/rectification/match_maps.h"

#include "depth_map_estimator/image_process/interpolate.h"
#include "depth_map_estimator/image_process/row_projection.h"
#include "linear_algebra/duoscan_matrix.h"

namespace lumiset {
namespace {

constexpr int kGroup = 4;

// Whether neighbouring entries come from neighbouring ones, so that a group can share its weights.
bool IsNearIdentity(const RowProjection& row) {
  const double scale = 1 / row.w;
  return row.IsAffine() && scale > 0.999 && scale < 1.001 && row.dx > 0.99 && row.dx < 1.01;
}

// Writes `count` entries from `first` on, from as many cells in a row. The first cell is at least
// `lowest`, and `inset` short of the far borders.
void SampleRun(PositionMaps<const float> src, PositionMaps<float> dst, Point first, int count,
               const RowProjection& at, int lowest, int inset) {
  const float u = at.x * (1 / at.w);
  const float v = at.y * (1 / at.w);
  const float fx = u - std::trunc(u);
  const float fy = v - std::trunc(v);
  const int x = ClampedIndex(u, lowest, src.x.width - inset);
  const int y = ClampedIndex(v, lowest, src.x.height - inset);
  for (int k = 0; k < count; ++k) {
    // In the last column there is no right-hand neighbour, so the offset is 0 and the cell itself
    // is used again. A group reaches it when its first cell is four short of the width.
    const int to_right = x + k + 1 < src.x.width ? 1 : 0;
    dst.x.At(first.x + k, first.y) = Bilinear(src.x, x + k, y, fx, fy, to_right);
    dst.y.At(first.x + k, first.y) = Bilinear(src.y, x + k, y, fx, fy, to_right);
  }
}

void MapCompose_HomographyBand(PositionMaps<const float> src, PositionMaps<float> dst,
                               const Matrix3<float>& h, RowRange rows) {
  for (int y : rows) {
    // The homogeneous coordinates of column 0 in row `y`, where the h(r, 0) term vanishes.
    const auto start = [&](int r) { return std::fma(h(r, 1), static_cast<float>(y), h(r, 2)); };
    RowProjection at(h, {start(0), start(1), start(2)});
    int x = 0;
    if (IsNearIdentity(at)) {
      for (; x + kGroup <= dst.x.width; x += kGroup, at.Advance(kGroup)) {
        SampleRun(src, dst, {x, y}, kGroup, at, 0, kGroup);
      }
    }
    const int lowest = at.IsAffine() ? 0 : 1;
    // Takes over where the groups stopped, or does the whole row if there were none. `x` and `at`
    // have to advance together: a width of 642 leaves two entries after 160 groups.
    for (; x < dst.x.width; ++x, at.Advance()) SampleRun(src, dst, {x, y}, 1, at, lowest, 2);
  }
}

Homography Scaling(double x, double y) { return {x, 0, 0, 0, y, 0, 0, 0, 1}; }

// From the corner to the centre of `size`, or with a `sign` of -1 back.
Homography ToCentre(Size size, int sign = 1) {
  return Homography::Translation(sign * (size.width / 2), sign * (size.height / 2));
}

}  // namespace

// The product is read from right to left. With both sizes 640 x 480, no homography and a
// `matching` of 0.5 along x, a source position of 420 lies 100 from the centre, is scaled to 50
// and lands at 370; entry 370 therefore samples cell 420.
Homography RectifyMaps_FromHomography(PositionMaps<const float> src, PositionMaps<float> dst,
                                      const Homography& homography, int rotation,
                                      AxisScales matching, AxisScales before) {
  Size from = src.x.size();
  Size to = dst.x.size();
  Homography turn = Homography::Identity();
  if (HasVerticalBaseline(rotation)) {
    from = from.Transposed();
    to = to.Transposed();
    // Swaps x and y and is its own inverse, so the same matrix enters transposed coordinates at
    // the right end of the product and leaves them at the left.
    turn = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    // `matching` is given along the image's own axes, unlike `before` and the homography, so it
    // has to be swapped.
    std::swap(matching.x, matching.y);
  }
  const Homography whole = turn * ToCentre(to) * Scaling(matching.x, matching.y) *
                           ToCentre(to, -1) * homography * ToCentre(to) *
                           Scaling(before.x, before.y) * ToCentre(from, -1) * turn;
  MapCompose_Homography(src, dst, DUOSCAN_Matrix3Inverse(whole));
  return whole;
}

// `src` and `dst` must not share storage, because cells are still read after entries near them
// have been written.
void MapCompose_Homography(PositionMaps<const float> src, PositionMaps<float> dst,
                           const Homography& to_source) {
  MapCompose_HomographyBand(src, dst, Narrowed(to_source), dst.x.Rows());
}

}  // namespace lumiset
