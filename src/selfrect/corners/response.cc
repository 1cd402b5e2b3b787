/*
 * Computes a corner measure for each pixel from gradient products summed over a block around it.
 * TensorSums keeps one sum per column over the rows of the current block; a step down adds the
 * entering row and subtracts the leaving one instead of summing the block anew. A pass along the
 * row then turns column sums into block sums, from which MinEigenvalueRow or HarrisRow writes one
 * row of output. The column sums carry over from row to row, so Start must come first and rows
 * must follow from the top without gaps.
 */
#include "selfrect/corners/response.h"

#include <bit>
#include <cmath>

#include "base/simd.h"
#include "selfrect/gradient.h"

namespace lumiset {
namespace {

// The rows of a plane of tensors.
enum Component { kXX, kXY, kYY, kComponents };

// The block sums of one row after another, from column sums that slide down the image.
class TensorSums {
 public:
  TensorSums(ConstPlane8 image, int block_size)
      : image_(image), radius_(block_size / 2), mirror_(block_size == 3) {}

  Status Start(MemContext context) {
    RETURN_IF_ERROR(gradients_.AllocateZeroed(context, {image_.width, kGradientRows}));
    // The extra columns on either side hold the values beyond the edges that SumAlongRow reads.
    RETURN_IF_ERROR(columns_.AllocateZeroed(context, {image_.width + 2 * radius_, kComponents}));
    RETURN_IF_ERROR(blocks_.Allocate(context, {image_.width, kComponents}));
    // Enters all rows of the first block but its last, which OfRow(0) adds. With a radius of 1
    // these are rows -1 and 0, and then row 1.
    for (int y = -radius_; y < radius_; ++y) Enter(y);
    return Status::kOk;
  }

  // For y = 0, 1, 2 and so on.
  Plane<const int32_t> OfRow(int y) {
    // For y = 3 and a radius of 1, row 1 leaves and row 4 enters. For y = 0 nothing leaves, and
    // the leaving gradients are still zero.
    if (y > 0) Sobel(y - radius_ - 1, kLeavingX, kLeavingY);
    Enter(y + radius_);
    for (Component component : {kXX, kXY, kYY}) SumAlongRow(component);
    // The view is of a buffer that the next call overwrites.
    return blocks_.View();
  }

 private:
  enum GradientRowIndex { kEnteringX, kEnteringY, kLeavingX, kLeavingY, kGradientRows };

  int Inside(int index, int count) const {
    return mirror_ ? MirrorIndex(index, count) : std::clamp(index, 0, count - 1);
  }

  // Offset by the radius, so that indices from -radius to width - 1 + radius are valid.
  int32_t* Columns(Component component) const { return columns_.Row(component) + radius_; }

  void Sobel(int y, GradientRowIndex dx, GradientRowIndex dy) {
    GradientRow<1, 2>(image_, Inside(y, image_.height), gradients_.Row(dx), gradients_.Row(dy));
  }

  // Adds row `y` to the column sums in place of the leaving row, which is all zeros at first.
  void Enter(int y) {
    Sobel(y, kEnteringX, kEnteringY);
    const int16_t* in_x = gradients_.Row(kEnteringX);
    const int16_t* in_y = gradients_.Row(kEnteringY);
    const int16_t* out_x = gradients_.Row(kLeavingX);
    const int16_t* out_y = gradients_.Row(kLeavingY);
    int32_t* __restrict xx = Columns(kXX);
    int32_t* __restrict xy = Columns(kXY);
    int32_t* __restrict yy = Columns(kYY);
    const int width = image_.width;
    for (int x = 0; x < width; ++x) {
      xx[x] += in_x[x] * in_x[x] - out_x[x] * out_x[x];
      xy[x] += in_x[x] * in_y[x] - out_x[x] * out_y[x];
      yy[x] += in_y[x] * in_y[x] - out_y[x] * out_y[x];
    }
  }

  void SumAlongRow(Component component) {
    const int width = image_.width;
    const int radius = radius_;
    int32_t* __restrict columns = Columns(component);
    int32_t* __restrict blocks = blocks_.Row(component);
    // Enter updates only the columns of the image, so the margins still hold sums of the previous
    // row and are filled again each time.
    for (int i = 1; i <= radius; ++i) {
      for (int x : {-i, width - 1 + i}) columns[x] = columns[Inside(x, width)];
    }
    if (radius == 1) {
      for (int x = 0; x < width; ++x) blocks[x] = columns[x - 1] + columns[x] + columns[x + 1];
      return;
    }
    int32_t sum = 0;
    for (int x = -radius; x < radius; ++x) sum += columns[x];
    // On entry `sum` lacks only the rightmost column of the block. With a radius of 2 it starts as
    // columns -2 to 1; column 2 completes block 0, and column -2 then leaves.
    for (int x = 0; x < width; ++x) {
      blocks[x] = sum + columns[x + radius];
      sum = blocks[x] - columns[x - radius];
    }
  }

  ConstPlane8 image_;
  int radius_;
  bool mirror_;
  PlaneBuffer<int16_t> gradients_;
  PlaneBuffer<int32_t> columns_;
  PlaneBuffer<int32_t> blocks_;
};

// out[x] = measure(d, xx, xy, yy) in single precision, saturated.
template <typename Measure>
void MeasureRow(Plane<const int32_t> tensors, int32_t* out, const Measure& measure) {
  ForEachVector<float>(tensors.width, [&](auto d, int x) {
    const hn::RebindToSigned<decltype(d)> di;
    const auto load = [&](Component component) {
      return hn::ConvertTo(d, hn::LoadU(di, tensors.Row(component) + x));
    };
    hn::StoreU(hn::ConvertTo(di, measure(d, load(kXX), load(kXY), load(kYY))), di, out + x);
  });
}

void MinEigenvalueRow(Plane<const int32_t> tensors, int32_t* out) {
  MeasureRow(tensors, out, [](auto d, auto xx, auto xy, auto yy) {
    // Halving first gives the smaller eigenvalue without a further division. For xx = 10, yy = 4
    // and xy = 4 it is 5 + 2 - sqrt(9 + 16) = 2.
    const auto a = xx * hn::Set(d, 0.5f);
    const auto c = yy * hn::Set(d, 0.5f);
    return (a + c) - hn::Sqrt((a - c) * (a - c) + xy * xy);
  });
}

void HarrisRow(Plane<const int32_t> tensors, const ResponseParams& params, int32_t* out) {
  const auto block_area = static_cast<unsigned>(params.block_size * params.block_size);
  // The bit width rounds the area up to a power of two. A block size of 3 has area 9, the width of
  // 8 is 4, and the exponent is -8 - 10 = -18.
  const float scale = std::ldexp(1.0f, -2 * static_cast<int>(std::bit_width(block_area - 1)) - 10);
  const auto k = static_cast<float>(params.harris_k);
  MeasureRow(tensors, out, [=](auto d, auto xx, auto xy, auto yy) {
    const auto trace = xx + yy;
    // With k = 0.04 and before scaling, an edge with xx = 100 and the rest 0 gives -400, while xx
    // = yy = 100 with xy = 0 gives 10000 - 1600 = 8400.
    return ((xx * yy - xy * xy) - hn::Set(d, k) * (trace * trace)) * hn::Set(d, scale);
  });
}

}  // namespace

Status CornerResponse(MemContext context, ConstPlane8 image, Plane<int32_t> response,
                      const ResponseParams& params) {
  if (image.Empty() || params.block_size < 1 || params.block_size > kMaxCornerBlockSize) {
    return Status::kInvalidArgument;
  }
  TensorSums sums(image, params.block_size);
  RETURN_IF_ERROR(sums.Start(context));
  // OfRow slides its sums by one row a call, so each row is asked for exactly once, whichever
  // measure is used.
  for (int y : image.Rows()) {
    if (params.measure == CornerMeasure::kHarris) {
      HarrisRow(sums.OfRow(y), params, response.Row(y));
    } else {
      MinEigenvalueRow(sums.OfRow(y), response.Row(y));
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
