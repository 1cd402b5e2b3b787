// What the two types of cascade share. A cascade is a row of stages that a square window must all
// pass. A stage is a sum of features against a threshold; a feature is a difference of pixel sums,
// divided by the window's contrast and looked up in a learned table.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/plane.h"

namespace lumiset {

inline constexpr int kWindowSide = 20;

// Windows come in sizes that differ by this factor. Step 0 is the largest and the last is 20 wide.
inline constexpr double kScaleFactor = 1.2;
inline constexpr int kScaleSteps = 5;
inline constexpr int kUnscaledStep = kScaleSteps - 1;

constexpr double ScaleOfStep(int step) {
  double scale = 1;
  for (int k = step; k < kUnscaledStep; ++k) scale *= kScaleFactor;
  return scale;
}

constexpr int ScaledLength(int length, double scale) {
  return static_cast<int>(length * scale + 0.5);
}

// How a face is turned in the image.
enum FaceRotation : int {
  kUpright = 1,
  kTurnedLeft = 2,  // a quarter counter-clockwise
  kTurnedRight = 3,
  kUpsideDown = 4,
};
inline constexpr int kRotations = 4;
inline constexpr FaceRotation kAllRotations[] = {kUpright, kTurnedLeft, kTurnedRight, kUpsideDown};

// Where `box` comes to lie when the square window around it is turned.
constexpr Rect TurnedInWindow(const Rect& box, int side, FaceRotation rotation) {
  switch (rotation) {
    case kTurnedLeft:
      return {box.top, side - box.right, box.bottom, side - box.left};
    case kTurnedRight:
      return {side - box.bottom, box.left, side - box.top, box.right};
    case kUpsideDown:
      return {side - box.right, side - box.bottom, side - box.left, side - box.top};
    default:
      return box;
  }
}

// Model blobs are little-endian, and are read where they lie.
static_assert(std::endian::native == std::endian::little);

template <typename T>
T LoadFromBlob(const uint8_t* blob, ptrdiff_t index = 0) {
  T value;
  std::memcpy(&value, blob + index * ptrdiff_t{sizeof(T)}, sizeof(T));
  return value;
}

// Reads a T and moves on.
template <typename T>
T TakeFromBlob(const uint8_t*& blob) {
  blob += sizeof(T);
  return LoadFromBlob<T>(blob, -1);
}

struct BlobHeader {
  uint32_t identifier;  // the same in both members of a pair
  int32_t stage_count;
  int32_t window_width;
  int32_t window_height;
};

inline constexpr int kScoreBins = 48;
using ScoreTable = std::array<int16_t, kScoreBins>;

// Spreads a feature's values over the bins of its table.
struct Binning {
  static constexpr int kValueShift = 14;
  static constexpr int kScaleShift = 21;
  static constexpr int32_t kValueRounding = 1 << (kValueShift - 1);

  int32_t bias;  // kValueRounding less the value x norm of bin 0
  int32_t scale;

  // The products may wrap around.
  int Bin(int32_t value, int32_t norm) const {
    const uint32_t shifted = uint32_t(bias) + uint32_t(value) * uint32_t(norm);
    const uint32_t scaled = uint32_t(int32_t(shifted) >> kValueShift) * uint32_t(scale);
    const int32_t bin = int32_t(scaled + (1u << (kScaleShift - 1))) >> kScaleShift;
    return std::clamp(bin, 0, kScoreBins - 1);
  }
};

// Margins over a threshold are counted in units of 2^10 table values.
inline constexpr int kMarginShift = 10;

// A window with a higher score than this is believed without a second one beside it. The models'
// tables are scaled to make that so.
inline constexpr int kLoneWindowScore = 100;

// How a window fared in a run of stages.
struct Verdict {
  bool passed = false;
  int reached_stage = 0;  // the one that it failed, or the end of the run
  int stages_run = 0;     // the length of the run
  int32_t margins = 0;

  // The mean margin.
  int Score() const { return stages_run > 0 ? margins / stages_run : 0; }
};

// Runs `stages` up to the first whose `margin(stage)` is not above 0.
template <typename Margin>
Verdict RunStages(RowRange stages, const Margin& margin) {
  int32_t margins = 0;
  for (int stage : stages) {
    const int32_t over = margin(stage);
    if (over <= 0) return {false, stage, stages.Count(), margins};
    margins += over >> kMarginShift;
  }
  return {true, stages.last, stages.Count(), margins};
}

// A window of a pyramid level.
struct FaceWindowEntry {
  static constexpr int kPitch = 512;
  static constexpr int kNarrowPitch = 256;  // of positions packed as y << 8 | x

  uint32_t position;  // of the top left pixel: y x kPitch + x
  int32_t norm;       // see WindowContrast

  static constexpr FaceWindowEntry At(Point corner, int32_t norm = 0) {
    return {static_cast<uint32_t>(corner.y * kPitch + corner.x), norm};
  }
  constexpr Point Corner(int pitch = kPitch) const {
    return {int(position % pitch), int(position / pitch)};
  }
};

// The integral images that cascades read.
struct FaceIntegrals {
  Plane<uint32_t> patch;
  Plane<uint16_t> level;
  Plane<uint32_t> squares;  // of the level or of the patch, whichever was built last
};

// Measures the contrast of windows without their border of one (scaled) pixel, and gives it as the
// norm that feature values are multiplied by: 2^28 / (area x standard deviation), or 0 if flat.
class WindowContrast {
 public:
  void Attach(const FaceIntegrals& integrals) { integrals_ = integrals; }
  const FaceIntegrals& integrals() const { return integrals_; }

  // For windows of `scale` times the model's size. A scale of 0 or below changes nothing.
  void SetScale(Size window, double scale);

  int32_t NormInPatch(Point corner) const;

  // For unscaled windows only.
  int32_t NormInLevel(Point corner) const;

  // Fills in the norms of unscaled windows whose positions are packed at `pitch`.
  void NormalizeInLevel(std::span<FaceWindowEntry> windows, int pitch) const;

  // Area x sum of squares - sum^2, of which the norm is taken, for an unscaled window.
  int64_t SpreadInLevel(Point corner) const;

  static constexpr int32_t kNormNumerator = 1 << 28;

 private:
  Rect InnerBox(Point corner) const;
  int64_t Spread(const Rect& box, int64_t sum) const;
  static int32_t NormOfSpread(int64_t spread);

  FaceIntegrals integrals_;
  Rect inner_;
};

}  // namespace lumiset
