// The features of type-1 cascades, and the boxes of pixels that they sum at a given window size.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry.h"

namespace lumiset {

// In the order in which a stage holds them. Rectangle 0 is the whole feature unless said otherwise.
enum class BoxKind : uint8_t {
  kLeftAndRight,  // rectangle 1 is the left half
  kTopAndBottom,  // the top half
  kMiddleColumn,  // the middle third
  kMiddleRow,
  kChequer,         // rectangles 1 and 2 are the top left and bottom right quarters
  kTwins,           // two rectangles of one size
  kTransposed,      // rectangle 1 has the transposed size, and touches a lower corner of the other
  kEndThirdColumn,  // rectangle 1 is the first or last third
  kEndThirdRow,
  kEndQuarterColumn,
  kEndQuarterRow,
};
inline constexpr int kKindsA = 11;

// A rectangle of a window, as a blob stores it.
struct WindowBox {
  uint8_t x;
  uint8_t y;
  uint8_t width;
  uint8_t height;

  static constexpr WindowBox Of(const Rect& rect) {
    return {uint8_t(rect.left), uint8_t(rect.top), uint8_t(rect.Width()), uint8_t(rect.Height())};
  }
  constexpr Rect ToRect() const { return Rect::At({x, y}, {width, height}); }
};

// A feature in the unscaled, upright window.
struct BoxFeature {
  BoxKind kind;
  std::array<WindowBox, 3> rectangles;
};

constexpr int RectangleCount(BoxKind kind) { return kind == BoxKind::kChequer ? 3 : 2; }

// These kinds give the opposite value for a mirrored feature in a mirrored window, so the second
// member of a pair has tables of its own for them.
constexpr bool MirroringNegates(BoxKind kind) {
  return kind == BoxKind::kLeftAndRight || kind == BoxKind::kChequer;
}

// A feature's value is the sum, over its pairs, of AddedWeight x sum(added) - sum(subtracted).
struct BoxPair {
  WindowBox added;
  WindowBox subtracted;
};

constexpr int PairCount(BoxKind kind) { return kind == BoxKind::kChequer ? 2 : 1; }

constexpr int AddedWeight(BoxKind kind) {
  constexpr int kWeights[kKindsA] = {1, 1, 3, 3, 1, 1, 1, 3, 3, 3, 4};
  return kWeights[static_cast<int>(kind)];
}

// The feature's PairCount pairs in the upright window of a scale step. They lie inside that window,
// and keep the proportions that make a flat window's value 0.
std::array<BoxPair, 2> ScaleBoxFeature(const BoxFeature& feature, int scale_step);

}  // namespace lumiset
