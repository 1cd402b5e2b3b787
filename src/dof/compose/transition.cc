/*
 * Works on the border between sharp and blurred: marks where levels climb steeply out of focus,
 * blurs under a mask, and mixes the full-size sharp picture back into the rendered one by level.
 * Each entry point splits its rows into bands for a row kernel, and the three share no state. For
 * the mix, one SharpFade is worked out per call and read by all bands; pieces of a row are then
 * skipped, copied or faded.
 */
#include "dof/compose/transition.h"

#include "base/saturate.h"
#include "dof/byte_pairs.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

// With a base of 10, a least level of 15 and a greatest of 30 give 255: 15 is below 20, and the
// rise of 15 is above 10. Both inputs are read at x before the mask is written there, which lets
// it share a plane with either.
void TransitionRow(const uint8_t* local_min, const uint8_t* local_max, uint8_t* mask, int width,
                   int16_t base) {
  const int16_t near_focus = 2 * base;
  for (int x = 0; x < width; ++x) {
    const int16_t low = local_min[x], rise = local_max[x] - low;
    mask[x] = low < near_focus && rise > base ? 255 : 0;
  }
}

void MaskedGaussianRow(const uint8_t* __restrict above, const uint8_t* __restrict row,
                       const uint8_t* __restrict below, const uint8_t* __restrict mask,
                       uint8_t* __restrict out, int width) {
  // A column sums to at most 1020 and the whole to 4088 with the rounding 8, so 16 bits are
  // enough. A lone 160 among zeros gives 648 >> 4, or 40.
  const auto column = [&](int x) -> uint16_t { return above[x] + 2 * row[x] + below[x]; };
  for (int x = 1; x < width - 1; ++x) {
    const uint16_t sum = column(x - 1) + 2 * column(x) + column(x + 1) + 8;
    const uint8_t blurred = sum >> 4, kept = out[x];
    out[x] = mask[x] ? blurred : kept;
  }
}

// How the sharp picture gives way to the rendered one as the level rises.
struct SharpFade {
  static constexpr int kBits = 20;

  // A base of 10 and a step of 6 give low 5 and high 16, thus a unit of 1048576 / 12 = 87381.
  // Level 5 is then 11 parts sharp to 1 rendered, and level 15 the reverse. Since low stays below
  // high, the divisor is at least 2.
  SharpFade(int base, float step) {
    base = std::max(base, 2);
    high = std::clamp(Saturate<int>(static_cast<float>(base) + step), 2, 512);
    low = std::min(base / 2, high - 1);
    first = std::max(low, 2);
    unit = (1 << kBits) / (high + 1 - low);
  }

  int low;    // where the fade begins
  int first;  // the lowest level that is not wholly sharp
  int high;   // the lowest that is wholly rendered
  int unit;   // the weight of one level
};

// Each level serves two pixels.
void FadeRow(SharpFade fade, const uint8_t* levels, const uint8_t* sharp, uint8_t* out, int count) {
  ForEachVector<int32_t>(count, [&](auto d, int i) {
    const auto all = [d](int value) { return hn::Set(d, value); };
    const auto level = hn::PromoteTo(d, hn::LoadU(hn::Rebind<uint8_t, decltype(d)>(), levels + i));
    // Outside the fade a weight may be negative; those lanes are replaced below. Inside, the two
    // add up to at most 1 << 20, so a sum stays below 1 << 28 and fits its lane.
    const auto of_sharp = (all(fade.high) - level) * all(fade.unit);
    const auto of_rendered = (level - all(fade.low - 1)) * all(fade.unit);
    const auto mix = [&](auto sharp_value, auto rendered_value) {
      const auto sum = of_sharp * sharp_value + of_rendered * rendered_value;
      return hn::ShiftRight<SharpFade::kBits>(sum + all(1 << (SharpFade::kBits - 1)));
    };
    const auto from = LoadBytePairs(d, sharp + 2 * i), to = LoadBytePairs(d, out + 2 * i);
    const auto left = mix(from & all(255), to & all(255));
    const auto right = mix(hn::ShiftRight<8>(from), hn::ShiftRight<8>(to));
    const auto faded = hn::IfThenElse(level < all(fade.high), left | hn::ShiftLeft<8>(right), to);
    StoreBytePairs(hn::IfThenElse(level < all(fade.first), from, faded), d, out + 2 * i);
  });
}

// Most pieces of a row are wholly rendered or wholly sharp.
void RestoreRowPair(SharpFade fade, const uint8_t* levels, ConstPlane8 sharp, Plane8 out) {
  constexpr int kPieceLevels = 32;
  const int width = out.width / 2;
  for (int i = 0; i < width; i += kPieceLevels) {
    const int count = std::min(kPieceLevels, width - i);
    uint8_t lowest = 255, highest = 0;
    for (int k = i; k < i + count; ++k) {
      lowest = std::min(lowest, levels[k]);
      highest = std::max(highest, levels[k]);
    }
    // `out` already holds the rendered pixels, so there is nothing to do.
    if (lowest >= fade.high) continue;
    for (int y : {0, 1}) {
      if (highest < fade.first) {
        std::copy_n(&sharp.At(2 * i, y), 2 * count, &out.At(2 * i, y));
      } else {
        FadeRow(fade, levels + i, &sharp.At(2 * i, y), &out.At(2 * i, y), count);
      }
    }
  }
}

}  // namespace

Status DofLayer_TransitionMask_Parallel(ParallelEngine* pool, ConstPlane8 local_min,
                                        ConstPlane8 local_max, Plane8 mask, int base) {
  return ForEachBand(pool, kDofBands, mask.height, [&](RowRange rows) {
    for (int y : rows) {
      TransitionRow(local_min.Row(y), local_max.Row(y), mask.Row(y), mask.width, ClampToByte(base));
    }
  });
}

Status DofLayer_MaskedGaussian3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src,
                                           Plane8 dst, ConstPlane8 mask) {
  return ForEachBand(pool, std::min(bands, kDofFineBands), src.height, [&](RowRange rows) {
    // The outermost rows lack a neighbour on one side. Rows at a band's edge read `src` rows that
    // belong to the next band, so `src` and `dst` must not be one plane.
    for (int y : RowRange{std::max(rows.first, 1), std::min(rows.last, src.height - 1)}) {
      MaskedGaussianRow(src.Row(y - 1), src.Row(y), src.Row(y + 1), mask.Row(y), dst.Row(y),
                        src.width);
    }
  });
}

Status DofLayer_RestoreSharp_Parallel(ParallelEngine* pool, int bands, ConstPlane8 sharp,
                                      ConstPlane8 levels, int base, float step, Plane8 out) {
  const SharpFade fade(base, step);
  return ForEachBand(pool, std::min(bands, kDofFineBands), sharp.height / 2, [&](RowRange rows) {
    for (int y : rows) {
      const RowRange pair = {2 * y, 2 * y + 2};
      RestoreRowPair(fade, levels.Row(y), sharp.CropRows(pair), out.CropRows(pair));
    }
  });
}

}  // namespace lumiset
