/*
 * Paints each person at one level, working from face boxes scaled to the map and a single angle.
 * The constructor fixes the boxes, the angle and its sine and cosine, which the other methods
 * read. Flatten measures a face's level, spreads it over the map pixels in the body's band, then
 * draws the head over that. With no usable faces the count stays 0, so Flatten and RestoreHair
 * leave the map alone and fill_mode answers kAllBorders.
 */
#include "cvp/post_process/face_regions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/histogram.h"
#include "cvp/post_process/morphology.h"

namespace lumiset {
namespace {

constexpr uint32_t kFullTurnDegrees = 360;
constexpr float kBodyConfidence = 0.2f;
constexpr float kHeadConfidence = 0.199f;

struct Band {
  int low;
  int high;
};

int Truncated(float value) { return static_cast<int>(value); }

Size SidesOf(const Rect& rect) { return {std::abs(rect.Width()), std::abs(rect.Height())}; }

Histogram HistogramIn(ConstPlane8 map, const Rect& region) {
  const Rect inside = region.Intersect(Rect::Of(map.size()));
  return inside.Empty() ? Histogram{} : Histogram::Of(map.Crop(inside));
}

std::optional<int> MeanOf(const Histogram& histogram) {
  uint64_t count = 0;
  uint64_t sum = 0;
  for (int level = 0; level < 256; ++level) {
    count += histogram.bins[level];
    sum += uint64_t{histogram.bins[level]} * level;
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

// Trims an eighth from each side to keep background near the edges out of the mean: 80 pixels
// across leave 60.
Rect InnerBox(const Rect& face) {
  const auto [width, height] = SidesOf(face);
  return {face.left + width / 8, face.top + height / 8, face.right - width / 8,
          face.bottom - height / 8};
}

// The levels of a body without its nearest and farthest eighths, stretched to include its face's.
Band BandOf(ConstPlane8 map, const Rect& body, int face_level) {
  const Histogram histogram = HistogramIn(map, body);
  const uint32_t eighth = SidesOf(body).Area() / 8;
  Band band = {histogram.FirstExceeding(eighth, 0, 254).value_or(254) + 1,
               histogram.FirstExceeding(eighth, 255, 1).value_or(0) - 1};
  // The ends cross when one level dominates or too few pixels were counted. A body wholly at 90
  // gives low 91 and high 89, so both become the mean, 90; with a face level of 100 the band is
  // then 90 to 100.
  if (band.low > band.high) band.low = band.high = MeanOf(histogram).value_or(face_level);
  return {std::min(band.low, face_level), std::max(band.high, face_level)};
}

// Searches the whole map, not just the body's box, so anything else at that depth is painted too.
// One index runs through all the planes, which therefore have to be packed and of one size.
Status PaintBand(const TrustedMap& map, Band band, uint8_t level, ConstPlane8 element) {
  PlaneBuffer<uint8_t> mask;
  PlaneBuffer<uint8_t> closed;
  RETURN_IF_ERROR(mask.Allocate(kProcessHeap, map.values.size()));
  std::transform(map.values.data, map.values.data + map.PixelCount(), mask.data,
                 [band](int value) { return value >= band.low && value <= band.high ? 255 : 0; });
  RETURN_IF_ERROR(Morph_Close(mask, element, closed));
  for (int i = 0; i < map.PixelCount(); ++i) {
    if (closed.data[i] == 0) continue;
    map.values.data[i] = level;
    map.confidence.data[i] = kBodyConfidence;
  }
  return Status::kOk;
}

void PaintDisk(const TrustedMap& map, Point centre, int radius, uint8_t level) {
  const Rect square = {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
  const Rect inside = square.Intersect(Rect::Of(map.values.size()));
  for (int y = inside.top; y < inside.bottom; ++y) {
    for (int x = inside.left; x < inside.right; ++x) {
      const int dx = x - centre.x;
      const int dy = y - centre.y;
      // Pixels exactly on the circle count: an offset of 3 and 4 is inside radius 5.
      if (dx * dx + dy * dy > radius * radius) continue;
      map.values.At(x, y) = level;
      if (map.validity.At(x, y) == kValid) map.confidence.At(x, y) = kHeadConfidence;
    }
  }
}

}  // namespace

FaceRegions::FaceRegions(const FaceTable& faces, Size frame_size, Size map_size) {
  if (faces.count <= 0 || faces.angles[0] > kFullTurnDegrees || frame_size.Empty()) return;
  count_ = std::min(faces.count, kMaxFaces);
  degrees_ = faces.angles[0];
  const float radians = degrees_ * 3.1415925f / 180;
  sine_ = std::sin(radians);
  cosine_ = std::cos(radians);

  // A face that runs past the frame's edge keeps its size: its head and body are drawn to scale
  // and cut at the map's edge. Only positions that no face can have are pulled in.
  const auto scaled = [](int position, int from, int to) {
    // Multiplying in 64 bits before dividing keeps precision without overflow. From 1920 to 320
    // pixels, 960 becomes 160, and 2000 becomes 333, still past the edge.
    return static_cast<int>(std::clamp<int64_t>(position, 0, int64_t{2} * from) * to / from);
  };
  for (int k = 0; k < count_; ++k) {
    const FaceRect& face = faces.rects[k];
    rects_[k] = {scaled(face.left, frame_size.width, map_size.width),
                 scaled(face.top, frame_size.height, map_size.height),
                 scaled(face.right, frame_size.width, map_size.width),
                 scaled(face.bottom, frame_size.height, map_size.height)};
  }
}

FillMode FaceRegions::fill_mode() const {
  if (count_ == 0) return FillMode::kAllBorders;
  // The body lies below the face at 0 degrees, to the left at 90, above at 180 and to the right at
  // 270. A bound belongs to the lower range: 45 is still below, 46 is left.
  if (degrees_ <= 45 || degrees_ > 315) return FillMode::kBottomBorder;
  if (degrees_ <= 135) return FillMode::kLeftBorder;
  return degrees_ <= 225 ? FillMode::kTopBorder : FillMode::kRightBorder;
}

Status FaceRegions::Flatten(const TrustedMap& map, ConstPlane8 element) const {
  // Faces share one map, so a later face is measured on what earlier ones painted. The band goes
  // first because the head's own confidence must replace the body's where they overlap.
  for (const Rect& face : Faces()) {
    const std::optional<int> level = MeanOf(HistogramIn(map.values, InnerBox(face)));
    if (!level) continue;
    const Rect body = BodyOf(face).Intersect({0, 0, map.values.width - 1, map.values.height - 1});
    RETURN_IF_ERROR(PaintBand(map, BandOf(map.values, body, *level), *level, element));
    PaintHead(map, face, *level);
  }
  return Status::kOk;
}

// The face's box, moved down by more than its size and widened for the shoulders.
Rect FaceRegions::BodyOf(const Rect& face) const {
  const auto [width, height] = SidesOf(face);
  const int dx = Truncated(-1.2f * width * sine_);
  const int dy = Truncated(1.2f * height * cosine_);
  // At a half turn the cosine is negative, so the sign flips to keep the box growing. Upright, a
  // face of {200, 100, 300, 200} gives dy 120 and grow_x 50, hence the body {150, 220, 350, 320}.
  const float half = degrees_ >= 135 && degrees_ <= 315 ? -0.5f : 0.5f;
  const int grow_x = Truncated(half * width * cosine_);
  const int grow_y = Truncated(half * height * sine_);
  return {face.left + dx - grow_x, face.top + dy - grow_y, face.right + dx + grow_x,
          face.bottom + dy + grow_y};
}

// The second disk, a quarter of the width away from the body, makes the head longer than it is
// wide. Upright, a 100-pixel face centred at (250, 150) gets disks of radius 50 there and at (250,
// 125).
void FaceRegions::PaintHead(const TrustedMap& map, const Rect& face, uint8_t level) const {
  const auto [width, height] = SidesOf(face);
  const int radius = std::min(width, height) / 2;
  const Point centre = {(face.left + face.right) / 2, (face.top + face.bottom) / 2};
  const Point forehead = {Truncated(centre.x + 0.25f * width * sine_),
                          Truncated(centre.y - 0.25f * width * cosine_)};
  PaintDisk(map, centre, radius, level);
  PaintDisk(map, forehead, radius, level);
}

void FaceRegions::RestoreHair(const TrustedMap& map, ConstPlane8 unrefined) const {
  for (const Rect& face : Faces()) {
    const Rect hair = HairOf(face).Intersect(Rect::Of(unrefined.size()));
    for (int y = hair.top; y < hair.bottom; ++y) {
      for (int x = hair.left; x < hair.right; ++x) {
        if (map.validity.At(x, y) != kValid) map.values.At(x, y) = unrefined.At(x, y);
      }
    }
  }
}

// The face without its chin, moved up and widened: by relatively more, the smaller it is.
Rect FaceRegions::HairOf(const Rect& face) const {
  const bool upright = degrees_ <= 45 || degrees_ >= 315;
  const bool inverted = degrees_ >= 135 && degrees_ <= 225;
  const int half = (upright || inverted ? SidesOf(face).height : SidesOf(face).width) / 2;
  const int chin = Truncated(0.8f * half);
  Rect head = face;
  if (upright) {
    head.bottom -= chin;
  } else if (inverted) {
    head.top += chin;
  } else if (degrees_ < 135) {
    head.left += chin;
  } else {
    head.right -= chin;
  }
  // Both factors shrink as half grows: rise is 1.6 times half at 5, about 1.01 times at 20 and 0
  // from 45 on, while spread falls from 1.1 times half to a quarter of it.
  const float rise = std::clamp(-0.0421f * half + 1.8526f, 0.0f, 1.6f) * half;
  const float spread = std::clamp(-0.05f * half + 1.4f, 0.25f, 1.1f) * half;
  const float spread_x = std::abs(spread * cosine_);
  const float spread_y = std::abs(spread * sine_);
  return {head.left + Truncated(rise * sine_ - spread_x),
          head.top + Truncated(-rise * cosine_ - spread_y),
          head.right + Truncated(spread_x + rise * sine_),
          head.bottom + Truncated(spread_y - rise * cosine_)};
}

}  // namespace lumiset
