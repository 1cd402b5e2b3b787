// Random numbers that are the same with every standard library and any number of threads.
#pragma once

#include <cmath>
#include <cstdint>

namespace lumiset::training {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // An independent generator, for a task of its own.
  Random Split() { return Random(Next()); }

  // SplitMix64.
  uint64_t Next() {
    uint64_t z = state_ += 0x9E3779B97F4A7C15;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }

  int Below(size_t count) { return static_cast<int>((Next() >> 32) * count >> 32); }
  int Between(int least, int most) { return least + Below(most - least + 1); }
  float Uniform(float low, float high) { return low + (high - low) * (Next() >> 40) * 0x1p-24f; }
  bool Chance(float probability) { return Uniform(0, 1) < probability; }

  // Within +-reach, and the likelier the nearer to 0.
  float Around(float reach) {
    const float first = Uniform(0, reach);
    return first - Uniform(0, reach);
  }
  float Factor(float reach) { return std::exp(Around(reach)); }

 private:
  uint64_t state_;
};

}  // namespace lumiset::training
