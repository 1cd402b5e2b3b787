#include "filters/percentiles.h"

#include <array>
#include <numeric>

namespace lumiset {
namespace {

constexpr int kLevels = 256;
constexpr int kMaxPerMille = 100;

using Histogram = std::array<uint32_t, kLevels>;

Histogram HistogramOfSamples(ConstPlane8 image) {
  // Neighbours are mostly equal; counted in one place, each would wait for the one before.
  constexpr int kWays = 4;
  std::array<Histogram, kWays> ways = {};
  const Size samples = image.size().Halved();
  for (int y = 0; y < samples.height; ++y) {
    const uint8_t* row = image.Row(2 * y);
    int x = 0;
    for (; x + kWays <= samples.width; x += kWays) {
      for (int way = 0; way < kWays; ++way) ++ways[way][row[2 * (x + way)]];
    }
    for (; x < samples.width; ++x) ++ways[0][row[2 * x]];
  }
  Histogram histogram = {};
  for (const Histogram& way : ways) {
    for (int level = 0; level < kLevels; ++level) histogram[level] += way[level];
  }
  return histogram;
}

// The first level, walking from one end of the scale to the other, at which more than `dropped`
// samples have been passed; the other end if there is none.
int LevelAfter(const Histogram& histogram, int64_t dropped, int from, int to) {
  const int step = from < to ? 1 : -1;
  int64_t passed = 0;
  for (int level = from; level != to; level += step) {
    passed += histogram[level];
    if (passed > dropped) return level;
  }
  return to;
}

Percentiles PercentilesOf(const Histogram& histogram, int per_mille) {
  const int64_t total = std::accumulate(histogram.begin(), histogram.end(), int64_t{0});
  const int64_t dropped = (total * std::min(per_mille, kMaxPerMille) + 500) / 1000;
  return {LevelAfter(histogram, dropped, 0, kLevels - 1),
          LevelAfter(histogram, dropped, kLevels - 1, 0)};
}

}  // namespace

Percentiles HistPercentiles(ConstPlane8 image, int per_mille) {
  return PercentilesOf(HistogramOfSamples(image), per_mille);
}

Percentiles HistPercentilesNonZero(ConstPlane8 image, int per_mille) {
  Histogram histogram = HistogramOfSamples(image);
  histogram[0] = 0;
  return PercentilesOf(histogram, per_mille);
}

}  // namespace lumiset
