// Conversions that cannot overflow, and the roundings of fixed-point arithmetic.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace lumiset {

// The value of To that is nearest to `value`.
template <std::integral To, std::integral From>
constexpr To Saturate(From value) {
  using Limits = std::numeric_limits<To>;
  using FromLimits = std::numeric_limits<From>;
  if constexpr (std::cmp_less(FromLimits::min(), Limits::min())) {
    value = std::max(value, static_cast<From>(Limits::min()));
  }
  if constexpr (std::cmp_greater(FromLimits::max(), Limits::max())) {
    value = std::min(value, static_cast<From>(Limits::max()));
  }
  return static_cast<To>(value);
}

// Truncates toward zero and saturates; NaN gives 0. A plain cast of a value out of range is
// undefined, and x86-64 and AArch64 do give different results.
template <std::integral To, std::floating_point From>
constexpr To Saturate(From value) {
  using Limits = std::numeric_limits<To>;
  if (value >= static_cast<From>(Limits::max())) return Limits::max();
  if (value > static_cast<From>(Limits::min())) return static_cast<To>(value);
  return value < 0 ? Limits::min() : 0;
}

template <typename From>
constexpr uint8_t ClampToByte(From value) {
  return Saturate<uint8_t>(value);
}

// Drops `bits` fraction bits, rounding half up.
template <std::integral T>
constexpr T RoundShift(T value, int bits) {
  return (value + (T{1} << (bits - 1))) >> bits;
}

// For values that are not negative.
template <std::integral T>
constexpr T CeilDiv(T value, std::type_identity_t<T> divisor) {
  return (value + divisor - 1) / divisor;
}

template <std::integral T>
constexpr T RoundUp(T value, std::type_identity_t<T> multiple) {
  return CeilDiv(value, multiple) * multiple;
}

template <std::integral T>
constexpr T RoundDown(T value, std::type_identity_t<T> multiple) {
  return value / multiple * multiple;
}

}  // namespace lumiset
