/*
 * Sums an image and, if wanted, the squares of its pixels into integral images, and turns box sums
 * into planes of block means. The builders share one template and differ in the width of their
 * entries and in whether pixels are halved first. A feature plane reads a finished integral, so
 * the sums come first.
 */
#include "facedetect/pyramid/integrals.h"

#include <algorithm>

namespace lumiset {
namespace {

template <typename Sum, typename Term>
void Integrate(ConstPlane8 src, Plane<Sum> integral, Term term) {
  const int width = src.width;
  std::fill_n(integral.Row(0), width + 1, Sum{0});
  for (int y : src.Rows()) {
    const uint8_t* __restrict in = src.Row(y);
    const Sum* __restrict above = integral.Row(y);
    Sum* __restrict out = integral.Row(y + 1);
    Sum running = out[0] = 0;
    for (int x = 0; x < width; ++x) {
      running += term(in[x]);
      out[x + 1] = above[x + 1] + running;
    }
  }
}

template <int kShift, typename Sum, typename Square>
void IntegrateWithSquares(ConstPlane8 src, Plane<Sum> sums, Plane<Square> squares) {
  const auto holds_source = [&](Size size) {
    return size.width > src.width && size.height > src.height;
  };
  if (!holds_source(sums.size()) || !(squares.Empty() || holds_source(squares.size()))) return;
  Integrate(src, sums, [](unsigned value) { return value >> kShift; });
  if (squares.Empty()) return;
  Integrate(src, squares, [](unsigned value) { return (value >> kShift) * (value >> kShift); });
}

}  // namespace

void FaceDetect_BuildIntegrals(ConstPlane8 src, Plane<uint16_t> sums, Plane<uint32_t> squares) {
  IntegrateWithSquares<0>(src, sums, squares);
}

void FaceDetect_PatchIntegrals(ConstPlane8 src, Plane<uint32_t> sums, Plane<uint32_t> squares) {
  IntegrateWithSquares<0>(src, sums, squares);
}

void FaceDetect_Integrals64(ConstPlane8 src, Plane<uint32_t> sums, Plane<uint64_t> squares) {
  IntegrateWithSquares<0>(src, sums, squares);
}

void FaceDetect_HalvedIntegrals(ConstPlane8 src, Plane<uint16_t> sums, Plane<uint32_t> squares) {
  IntegrateWithSquares<1>(src, sums, squares);
}

void FaceDetect_FeaturePlane(Plane<const uint16_t> integral, int k, Plane8 dst) {
  const int side = 1 << k;
  // A plane 24 wide has 17 whole blocks of side 8 to a row, and its last 7 columns are zeroed; one
  // narrower than a block has none.
  const int blocks = std::max(dst.width - side + 1, 0);
  for (int y = 0; y + side <= dst.height; ++y) {
    const uint16_t* __restrict top = integral.Row(y);
    const uint16_t* __restrict bottom = integral.Row(y + side);
    uint8_t* __restrict out = dst.Row(y);
    for (int x = 0; x < blocks; ++x) {
      // The cast drops what wrapped in the entries. Even a white 8 x 8 block sums to 64 x 255 =
      // 16320, and the shift by 6 divides that by 64 to give 255.
      const auto sum = static_cast<uint16_t>(top[x] - top[x + side] - bottom[x] + bottom[x + side]);
      out[x] = static_cast<uint8_t>(sum >> (2 * k));
    }
    std::fill(out + blocks, out + dst.width, uint8_t{0});
  }
}

}  // namespace lumiset
