// Keeping the people in a frame at one depth each, so that no part of a face or body is blurred.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/status.h"
#include "cvp/matcher_job.h"
#include "cvp/post_process/hole_filler.h"
#include "cvp/post_process/trusted_map.h"

namespace lumiset {

// The first faces of a frame in the pixels of its map. All take the first one's angle; if that has
// none, there is no telling where the bodies are and the faces are ignored.
class FaceRegions {
 public:
  FaceRegions(const FaceTable& faces, Size frame_size, Size map_size);

  // The mode that fills toward the border below the faces.
  FillMode fill_mode() const;

  // Gives a face's mean level to its head and to every pixel at about its body's depth. `element`
  // closes the gaps among those.
  Status Flatten(const TrustedMap& map, ConstPlane8 element) const;

  // Around the top of each head, where hair is hardly ever matched, gives the invalid pixels the
  // values that they have in `unrefined`.
  void RestoreHair(const TrustedMap& map, ConstPlane8 unrefined) const;

 private:
  static constexpr int kMaxFaces = 12;

  std::span<const Rect> Faces() const { return {rects_.data(), static_cast<size_t>(count_)}; }
  Rect BodyOf(const Rect& face) const;
  Rect HairOf(const Rect& face) const;
  void PaintHead(const TrustedMap& map, const Rect& face, uint8_t level) const;

  std::array<Rect, kMaxFaces> rects_;
  int count_ = 0;
  uint32_t degrees_ = 0;
  float sine_ = 0;
  float cosine_ = 1;
};

}  // namespace lumiset
