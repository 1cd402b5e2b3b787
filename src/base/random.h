// Pseudo-random numbers that are the same on every machine, also at compile time.
#pragma once

#include <cstdint>

namespace lumiset {

// The state holds the value in its low and the carry in its high 32 bits.
class MultiplyWithCarry {
 public:
  static constexpr uint32_t kMultiplier = 4164903690u;

  // A state of 0 would never change, so 2^32 - 1 stands in for it.
  constexpr explicit MultiplyWithCarry(uint64_t seed) : state_(seed ? seed : 0xFFFFFFFFu) {}

  // Takes one step and gives the new value.
  constexpr uint32_t Next() {
    state_ = (state_ & 0xFFFFFFFFu) * kMultiplier + (state_ >> 32);
    return static_cast<uint32_t>(state_);
  }

 private:
  uint64_t state_;
};

}  // namespace lumiset
