#include "selfrect/warp/block_rasteriser.h"

#include <array>
#include <cstring>

#include "base/saturate.h"
#include "base/simd.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

// Positions at block corners and bilinear weights are both in sixteenths of a pixel.
constexpr int kSubpixelBits = 4;
constexpr int64_t kSubpixels = 1 << kSubpixelBits;

using UnalignedWord = std::array<uint8_t, 4>;

// A displacement along a row, in pixels with 2 block_bits + kSubpixelBits fraction bits.
struct Ramp {
  int64_t at_block_left;
  int64_t step;
};

// One coordinate at the four corners of a block.
struct Corners {
  int64_t top_left, top_right, bottom_left, bottom_right;

  Ramp AlongRow(int row, int side) const {
    const int64_t left = top_left * side + (bottom_left - top_left) * row;
    const int64_t right = top_right * side + (bottom_right - top_right) * row;
    return {left * side, right - left};
  }
};

// Pixels of a row that are displaced by the same whole pixels, and so read consecutive ones. They
// go in couples, each of which shares the displacement of its first pixel.
struct Run {
  Point dst;
  Point src;
  int count;
  int32_t fraction_x, fraction_y;  // at the first pixel
  int32_t step_x, step_y;          // per pixel
  int32_t rounding;                // in 1/256 grey level
};

// A run reads consecutive source pixels, so nearest sampling of any pixel size is one copy.
template <typename T>
void CopyRun(Plane<const std::type_identity_t<T>> src, Plane<T> dst, const Run& run) {
  std::memcpy(&dst.At(run.dst.x, run.dst.y), &src.At(run.src.x, run.src.y), run.count * sizeof(T));
}

void WarpRow_Nearest8(ConstPlane8 src, Plane8 dst, const Run& run) { CopyRun(src, dst, run); }

void WarpRow_Bilinear8(ConstPlane8 src, Plane8 dst, const Run run, int block_bits) {
  const uint8_t* upper = &src.At(run.src.x, run.src.y);
  const uint8_t* lower = upper + src.stride;
  uint8_t* out = &dst.At(run.dst.x, run.dst.y);
  const auto sample = [=](auto d, int i) {
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const auto load = [&](const uint8_t* row) { return hn::PromoteTo(d, hn::LoadU(d8, row + i)); };
    const auto couple = hn::And(hn::Iota(d, 0) + hn::Set(d, i), hn::Set(d, ~1));
    const auto weight = [&](int32_t fraction, int32_t step) {
      return hn::ShiftRightSame(hn::Set(d, fraction) + couple * hn::Set(d, step), 2 * block_bits);
    };
    const auto blend = [](auto from, auto to, auto share) {
      return hn::ShiftLeft<kSubpixelBits>(from) + (to - from) * share;
    };
    const auto down = weight(run.fraction_y, run.step_y);
    const auto sum =
        blend(blend(load(upper), load(lower), down), blend(load(upper + 1), load(lower + 1), down),
              weight(run.fraction_x, run.step_x));
    const auto value = hn::ShiftRight<2 * kSubpixelBits>(sum + hn::Set(d, run.rounding));
    hn::StoreU(hn::DemoteTo(d8, value), d8, out + i);
  };
  // Runs are short, so their last vector overlaps the one before instead of going lane by lane.
  constexpr hn::ScalableTag<int32_t> whole;
  constexpr int lanes = hn::MaxLanes(whole);
  if (run.count < lanes) return ForEachVector<int32_t>(run.count, sample);
  for (int i = 0; i < run.count; i += lanes) sample(whole, std::min(i, run.count - lanes));
}

// The steps in [0, count) at which an edge that rises from `start` to `end` over `side` steps lies
// in [low, high).
RowRange StepsInside(int64_t start, int64_t end, int side, int count, int64_t low, int64_t high) {
  const auto first_at_or_above = [&](int64_t limit) {
    if (start >= limit) return 0;
    if (end < limit) return count;
    return static_cast<int>(std::min<int64_t>(CeilDiv((limit - start) * side, end - start), count));
  };
  return {first_at_or_above(low), first_at_or_above(high)};
}

// For how many couples, at most `limit`, a fraction stays in [0, one).
int CouplesBeforeCarry(int64_t fraction, int64_t step, int64_t one, int limit) {
  const int64_t last = fraction + 2 * step * (limit - 1);
  if (last >= one) return static_cast<int>(CeilDiv(one - fraction, 2 * step));
  if (last < 0) return static_cast<int>(fraction / (-2 * step)) + 1;
  return limit;
}

class BlockRasteriser {
 public:
  explicit BlockRasteriser(const WarpJob& job)
      : job_(job),
        side_(1 << job.block_bits),
        readable_{-job.margins.left, -job.margins.top, job.src.width + job.margins.right,
                  job.src.height + job.margins.bottom} {
    if (job.src.format == TD_COLOR_FMT_NV12 || job.src.format == TD_COLOR_FMT_NV21) {
      src_chroma_ = ChromaOf(job.src);
      dst_chroma_ = ChromaOf(job.dst);
    }
  }

  void FillBlock(Point origin) const {
    const auto source = [&](int right, int down) {
      const Position at = SourceOf(job_.to_source, {origin.x + right, origin.y + down});
      return Point{Saturate<int>(kSubpixels * at.x), Saturate<int>(kSubpixels * at.y)};
    };
    const Point a = source(0, 0), b = source(side_, 0), c = source(0, side_),
                d = source(side_, side_);
    const bool folded = b.x <= a.x || d.x <= c.x || c.y <= a.y || d.y <= b.y;
    if (folded) return;
    const Rect valid = ValidPart(origin, {a.x, b.x, c.x, d.x}, {a.y, b.y, c.y, d.y});
    if (valid.Empty()) return;

    const int64_t left = kSubpixels * origin.x, right = left + kSubpixels * side_;
    const int64_t top = kSubpixels * origin.y, bottom = top + kSubpixels * side_;
    const Corners shift_x = {a.x - left, b.x - right, c.x - left, d.x - right};
    const Corners shift_y = {a.y - top, b.y - top, c.y - bottom, d.y - bottom};
    for (int row = valid.top; row < valid.bottom; ++row) {
      FillRow(origin.y + row, {origin.x + valid.left, origin.x + valid.right},
              shift_x.AlongRow(row, side_), shift_y.AlongRow(row, side_));
    }
  }

 private:
  // The part of a block, from its origin, whose sources have a right and a lower neighbour.
  Rect ValidPart(Point origin, const Corners& x, const Corners& y) const {
    const auto cols = [&](int64_t start, int64_t end) {
      return StepsInside(start, end, side_, std::min(side_, job_.dst.width - origin.x),
                         kSubpixels * readable_.left, kSubpixels * (readable_.right - 1));
    };
    const auto rows = [&](int64_t start, int64_t end) {
      return StepsInside(start, end, side_, std::min(side_, job_.dst.height - origin.y),
                         kSubpixels * readable_.top, kSubpixels * (readable_.bottom - 1));
    };
    const RowRange top = cols(x.top_left, x.top_right), left = rows(y.top_left, y.bottom_left);
    const RowRange bottom = cols(x.bottom_left, x.bottom_right);
    const RowRange right = rows(y.top_right, y.bottom_right);
    Rect valid = Rect{top.first, left.first, top.last, left.last}.Intersect(
        {bottom.first, right.first, bottom.last, right.last});

    // At the source's right edge a row must end in single pixels: a couple reads one further.
    const bool at_edge = std::max(x.top_right, x.bottom_right) >= kSubpixels * (job_.src.width - 1);
    if (at_edge && valid.right % 4 == 0) --valid.right;
    return valid;
  }

  // Whole groups of four columns go in couples and are rounded; the pixels around them go singly
  // and are truncated.
  void FillRow(int y, RowRange cols, Ramp shift_x, Ramp shift_y) const {
    const int fraction_bits = 2 * job_.block_bits + kSubpixelBits;
    const int64_t one = int64_t{1} << fraction_bits;
    const RowRange body = {RoundUp(cols.first, 4), RoundDown(cols.last, 4)};
    for (int x = cols.first; x < cols.last;) {
      const int64_t dx = shift_x.at_block_left + shift_x.step * (x & (side_ - 1));
      const int64_t dy = shift_y.at_block_left + shift_y.step * (x & (side_ - 1));
      Run run = {.dst = {x, y},
                 .src = {x + int(dx >> fraction_bits), y + int(dy >> fraction_bits)},
                 .count = 1,
                 .fraction_x = int32_t(dx & (one - 1)),
                 .fraction_y = int32_t(dy & (one - 1))};
      if (x >= body.first && x < body.last) {
        const int couples =
            CouplesBeforeCarry(run.fraction_x, shift_x.step, one, (body.last - x) / 2);
        run.count = 2 * CouplesBeforeCarry(run.fraction_y, shift_y.step, one, couples);
        run.step_x = Saturate<int32_t>(shift_x.step);  // if that large, the run is one couple
        run.step_y = Saturate<int32_t>(shift_y.step);
        run.rounding = kSubpixels * kSubpixels / 2;
      }
      x += run.count;
      FillRun(run);
    }
  }

  void FillRun(Run run) const {
    if (dst_chroma_.data && run.dst.y % 2 == 1) FillChroma(run);

    // Under strong magnification, a couple's second pixel can lie beyond the valid part's sources.
    const bool nearest = job_.mode == WarpMode::kNearest;
    run.count = std::min(run.count, readable_.right - run.src.x - (nearest ? 0 : 1));
    const Plane8 src = LumaOf(job_.src), dst = LumaOf(job_.dst);
    if (job_.src.format == TD_COLOR_FMT_32BIT) {
      CopyRun(PlaneCast<UnalignedWord>(src), PlaneCast<UnalignedWord>(dst), run);
    } else if (nearest) {
      WarpRow_Nearest8(src, dst, run);
    } else {
      WarpRow_Bilinear8(src, dst, run, job_.block_bits);
    }
  }

  // An image's odd last column or row may have no pair of its own.
  void FillChroma(const Run& luma) const {
    Run run = {.dst = {luma.dst.x / 2, luma.dst.y / 2},
               .src = {(luma.src.x + 1) >> 1, luma.src.y >> 1}};
    run.count = std::min({CeilDiv(luma.count, 2), dst_chroma_.width - run.dst.x,
                          src_chroma_.width + CeilDiv(job_.margins.right, 2) - run.src.x});
    if (run.count > 0 && run.src.y < src_chroma_.height + CeilDiv(job_.margins.bottom, 2)) {
      CopyRun(src_chroma_, dst_chroma_, run);
    }
  }

  const WarpJob& job_;
  int side_;
  Rect readable_;
  ChromaPlane src_chroma_;
  ChromaPlane dst_chroma_;
};

}  // namespace

Position SourceOf(const Homography& to_source, Point pixel) {
  const double x = pixel.x, y = pixel.y;
  const auto row = [&](int r) {
    return to_source(r, 2) + to_source(r, 0) * x + to_source(r, 1) * y;
  };
  const double depth = row(2);
  return depth > 0 ? Position{row(0) / depth, row(1) / depth} : Position{x, y};
}

void WarpBlockRow(const WarpJob& job, int block_row) {
  const BlockRasteriser rasteriser(job);
  for (int x = 0; x < job.dst.width; x += 1 << job.block_bits) {
    rasteriser.FillBlock({x, block_row << job.block_bits});
  }
}

}  // namespace lumiset
