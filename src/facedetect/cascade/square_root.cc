/*
 * Takes integer square roots from a table built at compile time.
 */
#include "facedetect/cascade/square_root.h"

#include <algorithm>
#include <array>
#include <bit>

namespace lumiset {
namespace {

constexpr int kIndexBits = 8;
constexpr int kRootFractionBits = 4;

constexpr auto kRoots = [] {
  std::array<uint8_t, 1 << kIndexBits> roots = {};
  for (uint64_t i = 0; i < roots.size(); ++i) {
    roots[i] = static_cast<uint8_t>(FaceDetect_ISqrt64(i << (2 * kRootFractionBits)));
  }
  return roots;
}();

}  // namespace

int32_t FaceDetect_ISqrtTable(int32_t value) {
  if (value < 0) return -1;
  const int bits = static_cast<int>(std::bit_width(static_cast<uint32_t>(value)));
  // Each dropped pair of bits halves the root: 1000 has 10 bits, drops one pair, reads entry 250
  // (252) and gives 504 >> 4 = 31.
  const int dropped_pairs = std::max(bits - kIndexBits + 1, 0) / 2;
  return (kRoots[value >> (2 * dropped_pairs)] << dropped_pairs) >> kRootFractionBits;
}

}  // namespace lumiset
