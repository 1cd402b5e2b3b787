// The little-endian words of the stored formats, at any alignment.
#pragma once

#include <cstdint>

namespace lumiset {

inline constexpr int kWordBytes = 4;

constexpr int32_t LoadWord(const uint8_t* bytes) {
  uint32_t word = 0;
  for (int i = 0; i < kWordBytes; ++i) word |= uint32_t{bytes[i]} << (8 * i);
  return static_cast<int32_t>(word);
}

// Returns the place after the word.
constexpr uint8_t* StoreWord(uint8_t* bytes, uint32_t word) {
  for (int i = 0; i < kWordBytes; ++i) *bytes++ = static_cast<uint8_t>(word >> (8 * i));
  return bytes;
}

}  // namespace lumiset
