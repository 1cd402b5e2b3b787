#include "dof/compose/noise.h"

#include <cmath>

#include "base/random.h"
#include "base/saturate.h"

namespace lumiset {
namespace {

using TableOpening = std::array<uint16_t, 5>;

// Values below `range` from the generator, but for the opening ones, which are given.
template <size_t kCount>
constexpr std::array<uint16_t, kCount> UniformTable(uint32_t range, const TableOpening& opening) {
  std::array<uint16_t, kCount> table = {};
  MultiplyWithCarry random(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    const auto drawn = static_cast<uint16_t>(random.Next() % range);
    table[i] = i < opening.size() ? opening[i] : drawn;
  }
  return table;
}

constexpr int kDrawRange = NoiseSource::kDrawRange;
constexpr int kChanceRange = 32767;

// The small table chooses a pixel's offset, and the large one whether it gets any. Each opens
// with these five fixed values; from the sixth on, both are the generator's.
constexpr TableOpening kSmallOpening = {2052, 3757, 3046, 924, 3488};
constexpr TableOpening kLargeOpening = {3568, 849, 22212, 7711, 5721};
constexpr auto kDitherTableSmall = UniformTable<8192>(kDrawRange, kSmallOpening);
constexpr auto kDitherTableLarge = UniformTable<32768>(kChanceRange, kLargeOpening);

// The standard normal distribution function. Its series would overflow far out in the tails.
float Phi(float z) {
  z = std::clamp(z, -8.0f, 8.0f);
  float term = z, sum = z;
  for (int divisor = 3; divisor <= 201; divisor += 2) {
    term *= z * z / static_cast<float>(divisor);
    sum += term;
  }
  return 0.5f + 0.3989423f * std::exp(-z * z / 2) * sum;
}

// The noise value of each draw: a sorted sample of the distribution, out to three sigma.
std::array<uint8_t, kDrawRange> NoiseOfDraws(float sigma) {
  constexpr int kNominalSamples = 2250;
  std::array<uint8_t, kDrawRange> samples, noise;
  const int reach = static_cast<int>(3 * sigma + 0.5f);
  int total = 0;
  for (int offset = -reach; offset <= reach; ++offset) {
    const auto centre = static_cast<float>(-std::abs(offset));
    const float share = Phi((centre + 0.5f) / sigma) - Phi((centre - 0.5f) / sigma);
    const int count = static_cast<int>(share * kNominalSamples + 0.5f);
    std::fill_n(&samples[total], count, kNoNoise + offset);
    total += count;
  }
  for (int draw = 0; draw < kDrawRange; ++draw) {
    noise[draw] = samples[std::min((draw * total + kDrawRange / 2) / kDrawRange, total - 1)];
  }
  return noise;
}

// Where in a table a row starts. One wider than the table starts at 0, and wraps around.
size_t StartOfRow(MultiplyWithCarry& random, uint8_t seed, size_t table_size, size_t width) {
  const uint32_t draw = MultiplyWithCarry(uint32_t{random.Next() + seed}).Next();
  return width < table_size ? draw % (table_size - width) : 0;
}

}  // namespace

NoiseSource::NoiseSource(float sigma, float density)
    : noise_of_draw_(NoiseOfDraws(sigma)),
      threshold_(Saturate<int>(density * kChanceRange + 0.5f)) {}

void NoiseSource::Draw(ConstPlane8 seeds, Plane8 noise, RowRange rows) const {
  const size_t width = noise.width;
  MultiplyWithCarry random(seeds.At(0, rows.first));
  for (int y : rows) {
    const size_t draws = StartOfRow(random, seeds.At(0, y), kDitherTableSmall.size(), width);
    const size_t chances = StartOfRow(random, seeds.At(1, y), kDitherTableLarge.size(), width);
    uint8_t* __restrict out = noise.Row(y);
    for (size_t x = 0; x < width; ++x) {
      const int draw = kDitherTableSmall[(draws + x) % kDitherTableSmall.size()];
      const int chance = kDitherTableLarge[(chances + x) % kDitherTableLarge.size()];
      out[x] = chance > threshold_ ? noise_of_draw_[draw] : kNoNoise;
    }
  }
}

}  // namespace lumiset
