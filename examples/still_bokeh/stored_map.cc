#include "still_bokeh/stored_map.h"

#include <algorithm>
#include <cstring>

namespace example {

Picture DepthPicture(const std::vector<uint8_t>& container) {
  const auto word_at = [&](size_t offset) {
    int32_t word;
    std::memcpy(&word, &container[offset], sizeof(word));
    return word;
  };
  // Each of the first 50 KiB of the contents is followed by 128 bytes of filler.
  const size_t start = word_at(20);
  const auto place_of = [&](size_t offset) {
    return start + offset + 128 * std::min<size_t>(offset / 1024, 50);
  };

  // The contents: width, height, stride and face count, the faces, and the rows from the bottom up.
  Picture depth = {word_at(start), word_at(start + 4), 1};
  const size_t stride = word_at(start + 8), rows = 16 + 20 * word_at(start + 12);
  for (int y = depth.height - 1; y >= 0; --y) {
    for (int x = 0; x < depth.width; ++x) {
      depth.pixels.push_back(255 - container[place_of(rows + y * stride + x)]);
    }
  }
  return depth;
}

}  // namespace example
