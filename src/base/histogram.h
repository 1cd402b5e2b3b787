// Counting the levels of an 8-bit plane, and replacing them through a table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/plane.h"

namespace lumiset {

struct Histogram {
  static Histogram Of(ConstPlane8 plane) {
    Histogram histogram;
    for (int y : plane.Rows()) {
      const uint8_t* row = plane.Row(y);
      for (int x = 0; x < plane.width; ++x) ++histogram.bins[row[x]];
    }
    return histogram;
  }

  // Adds up the bins from level `first` to `last`, up or down and both included, and gives the
  // level at which the sum passes `count`.
  std::optional<int> FirstExceeding(uint32_t count, int first, int last) const {
    const int step = first <= last ? 1 : -1;
    uint64_t sum = 0;
    for (int level = first; level != last + step; level += step) {
      sum += bins[level];
      if (sum > count) return level;
    }
    return std::nullopt;
  }

  std::array<uint32_t, 256> bins = {};
};

using LevelTable = std::array<uint8_t, 256>;

// The planes have one size, and may be the same.
inline void MapLevels(ConstPlane8 src, Plane8 dst, const LevelTable& table) {
  for (int y : src.Rows()) {
    std::transform(src.Row(y), src.Row(y) + src.width, dst.Row(y),
                   [&table](uint8_t level) { return table[level]; });
  }
}

}  // namespace lumiset
