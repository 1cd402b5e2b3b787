// Decoding of the calibration blob that the camera module delivers.
//
// The blob is 2048 bytes stored back to front. Once reversed it begins with 39 little-endian
// doubles; the rest is not read.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "calibration/records.h"
#include "lumiset/records.h"

namespace lumiset {

inline constexpr int kCaliBlobBytes = 2048;

// The values of a blob, in its order.
struct CaliBlob {
  struct Camera {
    double fx, fy, cx, cy;
    double unused;
    double k1, k2, k3;
    double packed_width, packed_height;  // see PackedSide
  };

  Camera main;
  Camera aux;
  std::array<double, 3> rotation;  // of the auxiliary camera: its axis times radians
  std::array<double, 3> angles;    // the same in degrees about x, y and z
  std::array<double, 3> translation;
  std::array<double, 4> unused;
  std::array<double, 3> main_odd_terms;  // a1, a3, a5
  std::array<double, 3> aux_odd_terms;
};

// How the frames lie relative to the images that the module was calibrated with.
enum class FrameMirror { kTopToBottom = 0, kLeftToRight = 1, kHalfTurn = 2, kNone = 3 };

// The module stores a blob with its bytes in reverse order; this turns them round, either way.
void CaliBlob_Reverse(std::span<uint8_t> bytes);

// The calibration of the same cameras for mirrored frames.
CaliBlob CaliBlob_Adjust(const CaliBlob& blob, FrameMirror mirror);

// The values in single precision, with each lens's packed image size in its p1 and p2.
CaliRecord CaliBlob_ToRecord(const CaliBlob& blob);

// All three steps, for the half turn by which the module is mounted. A longer blob is cut and a
// shorter one filled up with zeros; `data` may be null only if there is nothing to read.
CaliRecord CaliBlob_Decode(const CaliData& calibration);

}  // namespace lumiset
