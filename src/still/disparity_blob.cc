/*
 * Reads, writes and mirrors the byte form of a disparity map with its faces. FindParts checks the
 * header against the length of the bytes and yields pointers into them, and reading and flipping
 * both rely on it before they touch a face or a row. Reading copies the faces but leaves the map
 * in the blob, while the flips change the blob in place. Writing uses the plain form with packed
 * rows.
 */
#include "still/disparity_blob.h"

#include <algorithm>

#include "still/byte_order.h"

namespace lumiset {
namespace {

constexpr int32_t kExtendedMarker = static_cast<int32_t>(0xFFFF0001);
constexpr int kHeaderBytes = 4 * kWordBytes;
constexpr int kFaceBytes = 5 * kWordBytes;
constexpr int kUnusedBytes = 2 * kWordBytes;

enum FlipMode { kTopToBottom = 0, kLeftToRight = 1 };

// Where the parts of a blob are. Byte is uint8_t or const uint8_t.
template <typename Byte>
struct BlobParts {
  Byte* faces = nullptr;
  int face_count = 0;
  Plane<Byte> map;

  Byte* Face(int index) const { return faces + ptrdiff_t{index} * kFaceBytes; }
};

template <typename Byte>
Status FindParts(std::span<Byte> blob, BlobParts<Byte>& parts) {
  // Taken as a width the marker would be negative, so no valid plain blob can be mistaken for an
  // extended one.
  const bool extended = blob.size() >= kWordBytes && LoadWord(blob.data()) == kExtendedMarker;
  const size_t header = extended ? kWordBytes : 0;
  if (blob.size() < header + kHeaderBytes) return Status::kWrongState;

  const auto field = [&](int index) { return LoadWord(&blob[header + index * kWordBytes]); };
  const int32_t width = field(0), height = field(1), stride = field(2), face_count = field(3);
  if (width < 0 || height < 0 || stride < width || face_count < 0) return Status::kWrongState;

  // In 64 bits no stored count or stride can overflow the sum. A 4 by 2 map with a stride of 4 and
  // one face takes 16 + 20 + 8 = 44 bytes, or 56 in the extended form.
  const uint64_t faces = header + kHeaderBytes;
  const uint64_t rows = faces + uint64_t{kFaceBytes} * face_count + (extended ? kUnusedBytes : 0);
  if (rows + static_cast<uint64_t>(stride) * height != blob.size()) return Status::kWrongState;

  // No stored byte bounds the number of rows that hold nothing.
  parts = {
      blob.data() + faces, face_count, {blob.data() + rows, width, width ? height : 0, stride}};
  return Status::kOk;
}

struct StoredFace {
  uint32_t orientation;
  FaceRect rect;
};

StoredFace LoadFace(const uint8_t* bytes) {
  const auto field = [&](int index) { return LoadWord(bytes + index * kWordBytes); };
  return {static_cast<uint32_t>(field(0)), {field(1), field(2), field(3), field(4)}};
}

uint8_t* StoreFace(uint8_t* bytes, const StoredFace& face) {
  bytes = StoreWord(bytes, face.orientation);
  for (int32_t side : {face.rect.left, face.rect.top, face.rect.right, face.rect.bottom}) {
    bytes = StoreWord(bytes, side);
  }
  return bytes;
}

// Stored values can be anything, so the differences wrap around.
void MirrorInterval(int32_t& low, int32_t& high, uint32_t extent) {
  // The ends change places so that low stays below high: in a width of 100, 10 to 30 becomes 70 to
  // 90.
  const uint32_t old_low = low;
  low = static_cast<int32_t>(extent - static_cast<uint32_t>(high));
  high = static_cast<int32_t>(extent - old_low);
}

constexpr uint32_t Exchanged(uint32_t code, uint32_t a, uint32_t b) {
  return code == a ? b : code == b ? a : code;
}

// The orientation has to follow the rectangle: codes 1 and 4 trade places top to bottom, 2 and 3
// left to right, and other codes stay.
StoredFace Mirrored(StoredFace face, Size map_size, int32_t mode) {
  if (mode == kTopToBottom) {
    MirrorInterval(face.rect.top, face.rect.bottom, map_size.height);
    face.orientation = Exchanged(face.orientation, 1, 4);
  } else {
    MirrorInterval(face.rect.left, face.rect.right, map_size.width);
    face.orientation = Exchanged(face.orientation, 2, 3);
  }
  return face;
}

void ReverseRowOrder(Plane8 plane) {
  // With an odd height the middle row stays: of 5 rows, 0 trades with 4 and 1 with 3.
  for (int y = 0; y < plane.height / 2; ++y) {
    std::swap_ranges(plane.Row(y), plane.Row(y) + plane.width, plane.Row(plane.height - 1 - y));
  }
}

}  // namespace

Status DispBlob_Read(std::span<const uint8_t> blob, DisparityView& out) {
  BlobParts<const uint8_t> parts;
  RETURN_IF_ERROR(FindParts(blob, parts));
  // Faces beyond the capacity are left out of the view, though they stay in the blob.
  out = {.map = parts.map, .faces = {.count = std::min(parts.face_count, ScaledFaces::kCapacity)}};
  for (int k = 0; k < out.faces.count; ++k) {
    const StoredFace face = LoadFace(parts.Face(k));
    out.faces.orientations[k] = face.orientation;
    out.faces.rects[k] = face.rect;
  }
  return Status::kOk;
}

int32_t DispBlob_Size(const DisparityView& disparity) {
  return kHeaderBytes + kFaceBytes * disparity.faces.count +
         static_cast<int32_t>(disparity.map.size().Area());
}

void DispBlob_Write(const DisparityView& disparity, uint8_t* out) {
  const auto& [map, faces] = disparity;
  // The third word is the stride, equal to the width because the rows are written packed.
  for (int field : {map.width, map.height, map.width, faces.count}) out = StoreWord(out, field);
  for (int k = 0; k < faces.count; ++k) {
    out = StoreFace(out, {faces.orientations[k], faces.rects[k]});
  }
  CopyPlane(map, Plane8::Packed(out, map.size()));
}

Status DispBlob_Flip(std::span<uint8_t> blob, int32_t mode) {
  if (mode != kTopToBottom && mode != kLeftToRight) return Status::kInvalidArgument;
  BlobParts<uint8_t> parts;
  RETURN_IF_ERROR(FindParts(blob, parts));
  const Plane8 map = parts.map;

  // This covers all stored faces, including those beyond what DispBlob_Read returns.
  for (int k = 0; k < parts.face_count; ++k) {
    StoreFace(parts.Face(k), Mirrored(LoadFace(parts.Face(k)), map.size(), mode));
  }
  if (mode == kTopToBottom) {
    ReverseRowOrder(map);
  } else {
    for (int y : map.Rows()) std::reverse(map.Row(y), map.Row(y) + map.width);
  }
  return Status::kOk;
}

Status DispContainer_FlipRows(std::span<uint8_t> blob) {
  BlobParts<uint8_t> parts;
  RETURN_IF_ERROR(FindParts(blob, parts));
  // With the padding counted as width, whole stored rows trade places; DispBlob_Flip leaves the
  // padding where it is.
  parts.map.width = static_cast<int>(parts.map.stride);
  ReverseRowOrder(parts.map);
  return Status::kOk;
}

}  // namespace lumiset
