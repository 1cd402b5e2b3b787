/*
 * Smooths a map in place by sweeping over it in changing directions: each pixel becomes a weighted
 * mean of itself and two neighbours on the side the sweep comes from, so a single sweep can carry
 * a level far across a surface. The weights come first. The colour distance in the guide indexes a
 * table, and the result is stored once per pair of adjacent pixels, at the upper or left one, for
 * use from both sides. A colour guide works on a 16-bit copy of the levels; the other forms share
 * one template that writes straight into the map.
 */
#include "depth_map_estimator/census/guided_smooth.h"

#include <cmath>

#include "imagelib/image.h"

namespace lumiset {
namespace {

// Weighed against at most 4096 for each neighbour: a pixel of 10 with two neighbours of 40 in its
// own colour becomes (1536 * 10 + 4096 * 80) / 9728 = 35, while neighbours of weight 0 leave it at
// 10.
constexpr int kOwnWeight = 1536;
constexpr int kOwnWeightRecip = 256;
constexpr int kFractionBits = 2;  // of the two-pass form's levels
constexpr int kSumShift = 4;
constexpr int kReciprocalShift = 20;

// The first rows and columns that the passes toward the bottom right start from, and the last
// rows and columns that those toward the top left leave alone.
constexpr int kFirstRow = 3;
// The start also keeps the neighbours at x - 1 inside the grid. A map of 32 columns or fewer gets
// nothing from the sweeps that begin here.
constexpr int kFirstColumn = 32;
constexpr int kBackMargin = 4;

// The guide's pixels, each three bytes; a gray guide's pixel runs on into the next two of its row.
struct Guide {
  static Guide Of(const ImageDescriptor& image) {
    const bool gray = image.format == TD_COLOR_FMT_GRAY;
    return {LumaOf(image), gray ? 1 : 3, gray ? image.width : 3 * image.width};
  }

  int Distance(int x0, int y0, int x1, int y1) const {
    const uint8_t* a = plane.Row(y0);
    const uint8_t* b = plane.Row(y1);
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
      // The limit matters for a gray guide only: in a row of 640 bytes the pixel at 638 reads
      // bytes 638, 639 and 639.
      const int i0 = std::min(x0 * pixel_bytes + c, row_bytes - 1);
      const int i1 = std::min(x1 * pixel_bytes + c, row_bytes - 1);
      sum += std::abs(a[i0] - b[i1]);
    }
    return sum;
  }

  ConstPlane8 plane;
  int pixel_bytes;
  int row_bytes;
};

// Three byte differences add up to at most 765, within the table's 768 entries.
uint16_t WeightOf(int distance) { return GuidedSmooth_WeightTable()[distance]; }

// Division of a weighted sum by the total weight, in one of two ways.
struct ExactDivision {
  static constexpr int kOwn = kOwnWeight;
  int64_t operator()(int64_t sum, int neighbour_weights) const {
    return sum / (kOwn + neighbour_weights);
  }
};

// The shifts by 4 and 20 together undo the table's factor of 2^24. A level of 100 with no
// neighbour weight gives 25600, then 1600 * 65536 >> 20 = 100; with two neighbours of weight 4096,
// also at 100, rounding down gives 52800 * 1985 >> 20 = 99.
struct ReciprocalDivision {
  static constexpr int kOwn = kOwnWeightRecip;
  int64_t operator()(int64_t sum, int neighbour_weights) const {
    const int64_t reciprocal = GuidedSmooth_ReciprocalTable()[neighbour_weights];
    return ((sum >> kSumShift) * reciprocal) >> kReciprocalShift;
  }
};

// The four passes of the gray form on levels of type T.
template <typename T, typename Divide>
Status FourPasses(MemContext context, const ImageDescriptor& image, Plane<T> map) {
  const Guide guide = Guide::Of(image);
  const auto [width, height] = map.size();
  PlaneBuffer<uint16_t> across, down;
  RETURN_IF_ERROR(across.Allocate(context, map.size()));
  RETURN_IF_ERROR(down.Allocate(context, map.size()));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The 1 in the last column or row is a filler that no pass reads.
      across.At(x, y) = x + 1 < width ? WeightOf(guide.Distance(x, y, x + 1, y)) : 1;
      down.At(x, y) = y + 1 < height ? WeightOf(guide.Distance(x, y, x, y + 1)) : 1;
    }
  }
  const Divide divide;
  // Each neighbour: its offset and the weight of the step to it.
  const auto update = [&](int x, int y, int dx0, uint16_t w0, int dy1, uint16_t w1) {
    // Summed in 64 bits, since a 32-bit level times its weight can overflow an int. The result
    // goes back at once, so the next pixel of the pass already reads it.
    const int64_t sum = int64_t{Divide::kOwn} * map.At(x, y) + int64_t{w0} * map.At(x + dx0, y) +
                        int64_t{w1} * map.At(x, y + dy1);
    map.At(x, y) = static_cast<T>(divide(sum, w0 + w1));
  };
  // The loops have to run away from the neighbours they read, or those would still hold the levels
  // of the pass before.
  for (int y = kFirstRow; y < height; ++y) {
    for (int x = kFirstColumn; x < width; ++x) {
      update(x, y, -1, across.At(x - 1, y), -1, down.At(x, y - 1));
    }
  }
  for (int y = height - 1 - kBackMargin; y >= 0; --y) {
    for (int x = width - 1 - kBackMargin; x >= 0; --x) {
      update(x, y, 1, across.At(x, y), 1, down.At(x, y));
    }
  }
  // These last two passes carry levels toward the bottom left and then the top right, the
  // diagonals that the first two do not follow.
  for (int y = kFirstRow; y < height; ++y) {
    for (int x = width - 1 - kBackMargin; x >= 0; --x) {
      update(x, y, 1, across.At(x, y), -1, down.At(x, y - 1));
    }
  }
  for (int y = height - 1 - kBackMargin; y >= 0; --y) {
    for (int x = kFirstColumn; x < width; ++x) {
      update(x, y, -1, across.At(x - 1, y), 1, down.At(x, y));
    }
  }
  return Status::kOk;
}

}  // namespace

// Filled on the first call, as std::exp keeps it from being a compile-time constant; the language
// makes that initialisation of a local static thread-safe.
const std::array<uint16_t, kGuideDistances>& GuidedSmooth_WeightTable() {
  static const std::array<uint16_t, kGuideDistances> table = [] {
    std::array<uint16_t, kGuideDistances> entries;
    for (int i = 0; i < kGuideDistances; ++i) {
      entries[i] = static_cast<uint16_t>(std::floor(4096 * std::exp(-i / 12.0)));
    }
    return entries;
  }();
  return table;
}

const std::array<uint32_t, kReciprocalEntries>& GuidedSmooth_ReciprocalTable() {
  static constexpr std::array<uint32_t, kReciprocalEntries> kTable = [] {
    std::array<uint32_t, kReciprocalEntries> entries;
    for (int k = 0; k < kReciprocalEntries; ++k) entries[k] = (1u << 24) / (kOwnWeightRecip + k);
    return entries;
  }();
  return kTable;
}

Status GuidedSmooth_Map(MemContext context, const ImageDescriptor& guide, Plane8 map) {
  if (guide.format == TD_COLOR_FMT_GRAY) return GuidedSmooth_Gray(context, guide, map);
  return GuidedSmooth_Color(context, guide, map);
}

// The map is only read until the last loop, so a failed allocation leaves it whole.
Status GuidedSmooth_Color(MemContext context, const ImageDescriptor& image, Plane8 map) {
  const Guide guide = Guide::Of(image);
  const auto [width, height] = map.size();
  PlaneBuffer<uint16_t> down, diagonal, levels;
  RETURN_IF_ERROR(down.Allocate(context, map.size()));
  RETURN_IF_ERROR(diagonal.Allocate(context, map.size()));
  RETURN_IF_ERROR(levels.Allocate(context, map.size()));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      levels.At(x, y) = map.At(x, y) << kFractionBits;
      // The last row's weights stay unset, which is harmless because neither pass reads them.
      if (y + 1 == height) continue;
      down.At(x, y) = WeightOf(guide.Distance(x, y, x, y + 1));
      if (x + 1 < width) diagonal.At(x, y) = WeightOf(guide.Distance(x, y, x + 1, y + 1));
    }
  }
  // An int is wide enough: levels reach 255 * 4 = 1020, and 1020 * 9728 stays below ten million.
  const auto mean = [](int own, int w0, int v0, int w1, int v1) {
    return static_cast<uint16_t>((kOwnWeight * own + w0 * v0 + w1 * v1) / (kOwnWeight + w0 + w1));
  };
  for (int y = kFirstRow; y < height; ++y) {
    for (int x = kFirstColumn; x < width; ++x) {
      levels.At(x, y) = mean(levels.At(x, y), down.At(x, y - 1), levels.At(x, y - 1),
                             diagonal.At(x - 1, y - 1), levels.At(x - 1, y - 1));
    }
  }
  for (int y = height - 1 - kBackMargin; y >= 0; --y) {
    for (int x = width - 1 - kBackMargin; x >= 0; --x) {
      levels.At(x, y) = mean(levels.At(x, y), down.At(x, y), levels.At(x, y + 1), diagonal.At(x, y),
                             levels.At(x + 1, y + 1));
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      map.At(x, y) = static_cast<uint8_t>(levels.At(x, y) >> kFractionBits);
  }
  return Status::kOk;
}

Status GuidedSmooth_Gray(MemContext context, const ImageDescriptor& guide, Plane8 map) {
  return FourPasses<uint8_t, ExactDivision>(context, guide, map);
}

Status GuidedSmooth_GrayVariant(MemContext context, const ImageDescriptor& guide, Plane8 map) {
  return GuidedSmooth_Gray(context, guide, map);
}

Status GuidedSmooth_Int32(MemContext context, const ImageDescriptor& guide, Plane<int32_t> map) {
  return FourPasses<int32_t, ExactDivision>(context, guide, map);
}

// With two neighbours of its own colour a pixel keeps 256 / 8448 of its level, about 3%, against
// about 16% with the own weight of 1536, so this form smooths more strongly.
Status GuidedSmooth_Int32Recip(MemContext context, const ImageDescriptor& guide,
                               Plane<int32_t> map) {
  return FourPasses<int32_t, ReciprocalDivision>(context, guide, map);
}

}  // namespace lumiset
