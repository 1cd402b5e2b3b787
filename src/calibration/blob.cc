/*
 * Turns the camera module's raw bytes into a CaliRecord. Decoding copies them into a fixed buffer,
 * reverses it, copies the leading doubles into a CaliBlob and mirrors that along x and y. Only
 * then are the values narrowed, so the mirroring is done in double precision.
 */
#include "calibration/blob.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumiset {
namespace {

// The memcpy in CaliBlob_Decode relies on both: no padding between the fields, and doubles in the
// machine's own byte order.
static_assert(sizeof(CaliBlob) == 39 * sizeof(double));
static_assert(std::endian::native == std::endian::little);

enum Axis { kX, kY, kZ };

// A mirror reverses the baseline along its axis, and the turns about the other two.
void MirrorAlong(Axis mirrored, CaliBlob& blob) {
  for (CaliBlob::Camera* camera : {&blob.main, &blob.aux}) {
    // The principal point is now measured from the opposite edge: with a side of 100, 30 becomes
    // 70.
    if (mirrored == kX) camera->cx = PackedSide(camera->packed_width) - camera->cx;
    if (mirrored == kY) camera->cy = PackedSide(camera->packed_height) - camera->cy;
  }
  blob.translation[mirrored] = -blob.translation[mirrored];
  for (Axis axis : {kX, kY, kZ}) {
    // A rotation of (1, 2, 3) mirrored along x becomes (1, -2, -3), and along y as well (-1, -2,
    // 3), so a half turn leaves the z part as it was.
    if (axis == mirrored) continue;
    blob.rotation[axis] = -blob.rotation[axis];
    blob.angles[axis] = -blob.angles[axis];
  }
}

constexpr float Narrow(double value) { return static_cast<float>(value); }

std::array<float, 3> Narrow(const std::array<double, 3>& v) {
  return {Narrow(v[0]), Narrow(v[1]), Narrow(v[2])};
}

Intrinsics IntrinsicsOf(const CaliBlob::Camera& camera) {
  return {Narrow(camera.fx), Narrow(camera.fy), Narrow(camera.cx), Narrow(camera.cy)};
}

LensDistortion LensOf(const CaliBlob::Camera& camera, const std::array<double, 3>& odd_terms) {
  return {.k1 = Narrow(camera.k1),
          .k2 = Narrow(camera.k2),
          .p1 = Narrow(camera.packed_width),
          .p2 = Narrow(camera.packed_height),
          .k3 = Narrow(camera.k3),
          .a1 = Narrow(odd_terms[0]),
          .a3 = Narrow(odd_terms[1]),
          .a5 = Narrow(odd_terms[2])};
}

}  // namespace

void CaliBlob_Reverse(std::span<uint8_t> bytes) { std::reverse(bytes.begin(), bytes.end()); }

CaliBlob CaliBlob_Adjust(const CaliBlob& blob, FrameMirror mirror) {
  const bool both = mirror == FrameMirror::kHalfTurn;
  CaliBlob adjusted = blob;
  if (both || mirror == FrameMirror::kLeftToRight) MirrorAlong(kX, adjusted);
  if (both || mirror == FrameMirror::kTopToBottom) MirrorAlong(kY, adjusted);
  return adjusted;
}

CaliRecord CaliBlob_ToRecord(const CaliBlob& blob) {
  return {.rotation = Narrow(blob.rotation),
          .translation = Narrow(blob.translation),
          .main_lens = LensOf(blob.main, blob.main_odd_terms),
          .aux_lens = LensOf(blob.aux, blob.aux_odd_terms),
          .main = IntrinsicsOf(blob.main),
          .aux = IntrinsicsOf(blob.aux)};
}

CaliRecord CaliBlob_Decode(const CaliData& calibration) {
  std::array<uint8_t, kCaliBlobBytes> bytes = {};
  // A negative size copies nothing. Missing bytes are zeros at the end, which the reversal brings
  // to the front: with 2040 bytes given, main.fx becomes 0.
  std::copy_n(calibration.data, std::clamp(calibration.size, 0, kCaliBlobBytes), bytes.begin());
  CaliBlob_Reverse(bytes);
  CaliBlob blob;
  std::memcpy(&blob, bytes.data(), sizeof(blob));
  return CaliBlob_ToRecord(CaliBlob_Adjust(blob, FrameMirror::kHalfTurn));
}

}  // namespace lumiset
