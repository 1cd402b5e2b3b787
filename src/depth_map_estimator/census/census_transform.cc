/*
 * Turns images into census codes, whose bits record how the pixels of a window compare with its
 * mean or its centre. Census_Transform builds an integral image, from which Census_TransformRows
 * gets each window's sum in a few reads, and then zeroes the top and bottom rows, which that loop
 * leaves unwritten. The further forms differ in what they compare with, in bit order and in their
 * handling of the border, so codes of different forms must not be compared with each other.
 */
#include "depth_map_estimator/census/census_transform.h"

namespace lumiset {
namespace {

constexpr int kRadius = kCensusSide / 2;

// The sum of the image over the window of radii (rx, ry) around (x, y), which must lie inside.
uint32_t WindowSum(Plane<const uint32_t> integral, int x, int y, int rx, int ry) {
  // Index -1 stands for the zeros before the first row and column. Windows that touch the top or
  // left edge, as in Census_TransformExact, read it.
  const auto at = [&](int ix, int iy) -> uint32_t {
    return ix < 0 || iy < 0 ? 0 : integral.At(ix, iy);
  };
  // On a very large image the integral may wrap past 32 bits. The unsigned differences still come
  // out right, because the window's own sum fits.
  return at(x + rx, y + ry) - at(x - rx - 1, y + ry) - at(x + rx, y - ry - 1) +
         at(x - rx - 1, y - ry - 1);
}

uint32_t DirectSum(ConstPlane8 image, int x, int y, Size radii) {
  uint32_t sum = 0;
  for (int dy = -radii.height; dy <= radii.height; ++dy) {
    for (int dx = -radii.width; dx <= radii.width; ++dx) sum += image.At(x + dx, y + dy);
  }
  return sum;
}

}  // namespace

CensusOffsets CensusOffsets_For(int width) {
  CensusOffsets offsets;
  int i = 0;
  for (int dy = -kRadius; dy <= kRadius; ++dy) {
    // For a width of 640 the first offset is -2 * 640 - 2 = -1282 and the last is 1282.
    for (int dx = -kRadius; dx <= kRadius; ++dx) offsets[i++] = dy * width + dx;
  }
  return offsets;
}

void Census_IntegralImage(ConstPlane8 image, Plane<uint32_t> integral) {
  for (int y : image.Rows()) {
    const uint8_t* in = image.Row(y);
    uint32_t* out = integral.Row(y);
    const uint32_t* above = y > 0 ? integral.Row(y - 1) : nullptr;
    uint32_t row_sum = 0;
    for (int x = 0; x < image.width; ++x) {
      row_sum += in[x];
      out[x] = row_sum + (above ? above[x] : 0);
    }
  }
}

void Census_TransformRows(ConstPlane8 image, Plane<const uint32_t> integral,
                          const CensusOffsets& offsets, Plane<uint32_t> codes, RowRange rows) {
  const auto [width, height] = image.size();
  // Rows outside these limits are left unwritten, even when `rows` includes them.
  const int first = std::max(rows.first, kRadius + 1);
  const int last = std::min(rows.last, height - kRadius - 1);
  for (int y = first; y < last; ++y) {
    uint32_t* out = codes.Row(y);
    std::fill_n(out, std::min(width, kRadius + 1), 0u);
    const uint8_t* centre_row = image.Row(y);
    for (int x = kRadius + 1; x < width - kRadius - 1; ++x) {
      // The threshold has to be signed: a black window has the sum 0 and the threshold -1, so all
      // its bits are set, as in any uniform window. A sum of 2549 gives the mean 101 and the
      // threshold 100, so a pixel of 101 sets its bit.
      const int threshold =
          static_cast<int>(WindowSum(integral, x, y, kRadius, kRadius) / kCensusArea) - 1;
      uint32_t code = 0;
      for (int offset : offsets) code = code << 1 | (centre_row[x + offset] > threshold);
      out[x] = code;
    }
    const int right = std::max(kRadius + 1, width - kRadius - 1);
    std::fill(out + right, out + width, 0u);
  }
}

Status Census_Transform(MemContext context, ConstPlane8 image, const CensusOffsets& offsets,
                        Plane<uint32_t> codes) {
  PlaneBuffer<uint32_t> integral;
  RETURN_IF_ERROR(integral.Allocate(context, image.size()));
  Census_IntegralImage(image, integral);
  Census_TransformRows(image, integral, offsets, codes, image.Rows());
  const int edge = std::min(kRadius + 1, image.height);
  FillPlane(codes.CropRows({0, edge}), 0u);
  // Starting no higher than `edge` keeps the two bands apart on low images: at height 5 they are
  // rows 0 to 2 and rows 3 to 4.
  FillPlane(codes.CropRows({std::max(edge, image.height - kRadius - 1), image.height}), 0u);
  return Status::kOk;
}

void Census_TransformClipped(ConstPlane8 image, int radius, Plane<uint32_t> codes) {
  // Radius 2 gives 24 bits; radius 3 would need 48, more than a code holds.
  radius = std::clamp(radius, 0, kRadius);
  const auto [width, height] = image.size();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t centre = image.At(x, y);
      uint32_t code = 0;
      // Clipping shortens the code: with radius 2 a corner pixel sees 3 x 3 pixels and gets 8
      // bits, so a bit there stands for another neighbour than it does further inside.
      for (int wy = std::max(0, y - radius); wy <= std::min(height - 1, y + radius); ++wy) {
        for (int wx = std::max(0, x - radius); wx <= std::min(width - 1, x + radius); ++wx) {
          if (wx != x || wy != y) code = code << 1 | (image.At(wx, wy) > centre);
        }
      }
      codes.At(x, y) = code;
    }
  }
}

void Census_TransformDirect(ConstPlane8 image, Size window, Plane<uint32_t> codes) {
  const Size radii = {window.width / 2, window.height / 2};
  // The sides have to be odd for the area to match the pixels visited, and the area at most 32 for
  // each to have its bit.
  const uint32_t area = window.Area();
  for (int y = radii.height; y < image.height - radii.height; ++y) {
    for (int x = radii.width; x < image.width - radii.width; ++x) {
      const uint32_t sum = DirectSum(image, x, y, radii);
      uint32_t code = 0;
      int bit = 0;
      for (int dy = -radii.height; dy <= radii.height; ++dy) {
        for (int dx = -radii.width; dx <= radii.width; ++dx, ++bit) {
          // Multiplying by the area avoids a rounded mean. With a sum of 2549 over 25 pixels, 101
          // gives 2525 and leaves its bit clear, while 102 gives 2550 and sets it.
          if (image.At(x + dx, y + dy) * area > sum) code |= 1u << bit;
        }
      }
      codes.At(x, y) = code;
    }
  }
}

Status Census_TransformExact(MemContext context, ConstPlane8 image, Size window,
                             std::span<const int> offsets, Plane<uint32_t> codes) {
  // This comes before the allocation, so a failure leaves zeros and not the earlier codes.
  FillPlane(codes, 0u);
  PlaneBuffer<uint32_t> integral;
  RETURN_IF_ERROR(integral.Allocate(context, image.size()));
  Census_IntegralImage(image, integral);
  const Size radii = {window.width / 2, window.height / 2};
  const uint32_t area = window.Area();
  // The cap leaves the lowest bit for the centre: a 5 x 5 window gives at most 24 + 1 bits.
  const size_t compared = std::min<size_t>(offsets.size(), area - 1);
  for (int y = radii.height; y < image.height - radii.height; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = radii.width; x < image.width - radii.width; ++x) {
      const uint32_t sum = WindowSum(integral, x, y, radii.width, radii.height);
      uint32_t code = 0;
      for (size_t i = 0; i < compared; ++i) code = code << 1 | (row[x + offsets[i]] * area > sum);
      codes.At(x, y) = code << 1 | (row[x] * area > sum);
    }
  }
  return Status::kOk;
}

void Census_TransformCentre(ConstPlane8 image, Size radii, std::span<const int> offsets,
                            Plane<uint32_t> codes) {
  for (int y = radii.height; y < image.height - radii.height; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = radii.width; x < image.width - radii.width; ++x) {
      uint32_t code = 0;
      for (int offset : offsets) {
        // The centre is never darker than itself, so its bit would be 0 in every code.
        if (offset != 0) code = code << 1 | (row[x + offset] < row[x]);
      }
      codes.At(x, y) = code;
    }
  }
}

}  // namespace lumiset
