#include "still_bokeh/stored_map.h"

#include <algorithm>
#include <cstring>

namespace example {
namespace {

// Where the contents begin, as a word of the container's header.
constexpr size_t kContentsOffset = 20;
// Each of the first kSpreadBlocks blocks of the contents is followed by filler.
constexpr size_t kSpreadBlocks = 50;
constexpr size_t kBlockBytes = 1024;
constexpr size_t kFillerBytes = 128;
// The contents' header of four words, and a face of five.
constexpr size_t kContentsHeaderBytes = 16;
constexpr size_t kFaceBytes = 20;

}  // namespace

Picture DepthPicture(const std::vector<uint8_t>& container) {
  const auto word_at = [&](size_t offset) {
    int32_t word;
    std::memcpy(&word, &container[offset], sizeof(word));
    return word;
  };
  const size_t start = word_at(kContentsOffset);
  const auto place_of = [&](size_t offset) {
    return start + offset + kFillerBytes * std::min(offset / kBlockBytes, kSpreadBlocks);
  };

  // The contents: width, height, stride and face count, the faces, and the rows from the bottom up.
  Picture depth = {word_at(start), word_at(start + 4), 1};
  const size_t stride = word_at(start + 8);
  const size_t rows = kContentsHeaderBytes + kFaceBytes * word_at(start + 12);
  for (int y = depth.height - 1; y >= 0; --y) {
    for (int x = 0; x < depth.width; ++x) {
      depth.pixels.push_back(255 - container[place_of(rows + y * stride + x)]);
    }
  }
  return depth;
}

}  // namespace example
