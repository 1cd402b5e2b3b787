/*
 * Chooses windows on the training pictures at random and renders them as patches. PoseSource draws
 * a Pose, either a slightly displaced face or a window anywhere, and RenderPatch resamples the
 * picture around it, changes its sharpness, then adds light and noise. Values stay floating point
 * until the last of these steps, which clips them to bytes. Poses and the source hold pointers
 * into the DataSet, which must therefore outlive them and keep its vectors unchanged.
 */
#include "train_cascades/patches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace lumiset::training {
namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180;

// In tile pixels. Somewhat wider than the face, whose outline tells most when it is small.
constexpr float kFaceWindow = 37;
constexpr float kTileCentre = kTileSide / 2.f;

constexpr float kShareOfTiles = 0.05f;

// What the detector puts around its coarsest levels.
constexpr float kPadding = 128;

using Canvas = std::array<float, kPatchSide * kPatchSide>;

// Without a low-pass filter, like the detector's own pyramid.
void Sample(const Pose& pose, int side, Canvas& canvas) {
  const ConstPlane8 source = pose.picture->View();
  // The way from the window's centre to the centre of the patch's first pixel, in window sides.
  // With a side of 24 and a corner at 12 it is -11.5 / 24 - 0.5 = -0.979; twelve pixels further
  // on, -0.479 is half a pixel inside the window's edge.
  const float origin = (0.5f - CentralCorner(side).x) / side - 0.5f;
  const Pose first = pose.Moved(origin, origin);
  // Turning, mirroring and stretching are all linear, so two steps, one per column and one per
  // row, reach every pixel without more trigonometry.
  const Pose right = first.Moved(1.f / side, 0), below = first.Moved(0, 1.f / side);
  // Keeps the whole part at most two below the size, so that the right and lower neighbours exist:
  // a width of 48 gives 46.999, hence pixels 46 and 47.
  const float last_x = source.width - 1.001f, last_y = source.height - 1.001f;
  const int stride = source.width;
  const bool padded = !pose.on_tile;

  for (int row = 0; row < kPatchSide; ++row) {
    int index[kPatchSide];
    float across[kPatchSide], down[kPatchSide], inside[kPatchSide], corners[4][kPatchSide];
    for (int i = 0; i < kPatchSide; ++i) {
      // Poses count from the picture's edge, where the first pixel's centre is at 0.5; indices
      // count from that centre.
      const float x = first.x - 0.5f + (below.x - first.x) * row + (right.x - first.x) * i;
      const float y = first.y - 0.5f + (below.y - first.y) * row + (right.y - first.y) * i;
      const float near_x = std::min(std::max(x, 0.f), last_x);
      const float near_y = std::min(std::max(y, 0.f), last_y);
      index[i] = int(near_y) * stride + int(near_x);
      across[i] = near_x - int(near_x);
      down[i] = near_y - int(near_y);
      // Outside a background the value becomes the padding grey. Outside a tile the nearest edge
      // pixels are repeated instead.
      inside[i] = padded & ((near_x != x) | (near_y != y)) ? 0.f : 1.f;
    }
    for (int i = 0; i < kPatchSide; ++i) {
      const uint8_t* pixel = source.data + index[i];
      corners[0][i] = pixel[0];
      corners[1][i] = pixel[1];
      corners[2][i] = pixel[stride];
      corners[3][i] = pixel[stride + 1];
    }
    for (int i = 0; i < kPatchSide; ++i) {
      const float top = corners[0][i] + (corners[1][i] - corners[0][i]) * across[i];
      const float bottom = corners[2][i] + (corners[3][i] - corners[2][i]) * across[i];
      const float value = top + (bottom - top) * down[i];
      canvas[row * kPatchSide + i] = kPadding + (value - kPadding) * inside[i];
    }
  }
}

// Blurs for an amount below 0. The rows are taken as one line: no window reaches a patch's edge
// without ignoring or averaging it.
Canvas Sharpened(const Canvas& canvas, float amount) {
  Canvas result = canvas;
  // The first and last rows lack a neighbour above or below and stay as they are. Reading from
  // `canvas`, not `result`, keeps changed pixels out of their neighbours' averages.
  for (size_t i = kPatchSide; i < canvas.size() - kPatchSide; ++i) {
    const float around =
        canvas[i - 1] + canvas[i + 1] + canvas[i - kPatchSide] + canvas[i + kPatchSide];
    // A pixel of 100 among neighbours averaging 80 becomes 110 for an amount of 0.5, and 90 for
    // -0.5.
    result[i] += amount * (canvas[i] - around / 4);
  }
  return result;
}

void Expose(const Canvas& canvas, int side, Random& random, Plane8 patch) {
  const float gain = random.Uniform(0.6f, 1.2f);
  // Divided by the side, so that the light changes equally across a window of any size.
  const float slope_x = random.Around(0.7f) / side, slope_y = random.Around(0.4f) / side;
  // Bends the tones and leaves both ends in place: at 0.8 / 255 a value of 127.5 rises by 51,
  // while 0 and 255 do not move.
  const float bend = random.Around(0.8f) / 255;
  // The power of two brings a signed 32-bit hash into -1 to 1, so the rest is a strength in grey
  // levels. The product of two draws favours weak noise.
  const float noise = random.Uniform(0, 1) * random.Uniform(0, 8) * 0x1p-31f;
  const auto seed = static_cast<uint32_t>(random.Next());
  for (int y = 0; y < kPatchSide; ++y) {
    uint8_t* __restrict out = patch.Row(y);
    for (int x = 0; x < kPatchSide; ++x) {
      // Hashing the pixel's position with one seed takes a single draw per patch, and no pixel
      // depends on the one before.
      uint32_t hash = (seed + y * kPatchSide + x) * 0x9E3779B1u;
      hash = (hash ^ hash >> 15) * 0x85EBCA6Bu;
      const float light = 1 + slope_x * (x - kPatchSide / 2) + slope_y * (y - kPatchSide / 2);
      float value = canvas[y * kPatchSide + x];
      value = (value + bend * value * (255 - value)) * gain * light + int32_t(hash) * noise;
      // Clipping has to come before the cast, which would wrap.
      out[x] = static_cast<uint8_t>(std::min(std::max(int(value), 0), 255));
    }
  }
}

}  // namespace

Pose Pose::Moved(float right, float down) const {
  // Mirroring turns only the horizontal axis round. With side 40, aspect 1 and a quarter turn,
  // Moved(0.5, 0) adds 20 to y and nothing to x.
  const float along = right * side * (mirrored ? -aspect : aspect), across = down * side;
  Pose moved = *this;
  moved.x += along * std::cos(angle) - across * std::sin(angle);
  moved.y += along * std::sin(angle) + across * std::cos(angle);
  return moved;
}

Pose Pose::Varied(Random& random) const {
  // Drawn in a statement of its own because the order in which arguments are evaluated is not
  // fixed, and the draws must come in the same order everywhere.
  const float right = random.Around(0.05f);
  Pose varied = Moved(right, random.Around(0.05f));
  varied.side *= random.Factor(0.18f);
  varied.angle += random.Around(14 * kDegree);
  // Replaced, not multiplied like the side, so repeated variation does not add up.
  varied.aspect = random.Factor(0.12f);
  return varied;
}

// Comparing cosines makes 350 degrees count as 10. The other limits are a side above 22.2 and a
// centre within 14.8 tile pixels of the tile's. The miner drops such windows as false alarms.
bool Pose::ShowsFace() const {
  return on_tile && std::cos(angle) > std::cos(55 * kDegree) && side > 0.6f * kFaceWindow &&
         std::hypot(x - kTileCentre, y - kTileCentre) < 0.4f * kFaceWindow;
}

PoseSource::PoseSource(const DataSet& data, View view) : data_(data), view_(view) {
  for (const FaceTile& face : data.faces) {
    // Repeating the pointer by weight lets Face() draw evenly from the list and still honour the
    // weights.
    if (face.view == view) faces_.insert(faces_.end(), face.weight, &face.picture);
  }
  if (faces_.empty() || data.backgrounds.empty()) {
    throw std::runtime_error("the data needs faces of every view, and backgrounds");
  }
}

Pose PoseSource::Face(Random& random) const {
  return {.picture = faces_[random.Below(faces_.size())],
          .on_tile = true,
          .mirrored = view_ == kFrontal && random.Chance(0.5f),
          .x = kTileCentre + random.Around(2),
          .y = kTileCentre + random.Around(2),
          .side = kFaceWindow * random.Factor(0.15f),
          .angle = random.Around(22 * kDegree),
          .aspect = random.Factor(0.08f)};
}

Pose PoseSource::Anywhere(Random& random) const {
  Pose pose = {.on_tile = random.Chance(kShareOfTiles), .mirrored = random.Chance(0.5f)};
  pose.angle = random.Below(4) * 90 * kDegree;
  if (random.Chance(0.6f)) pose.angle += random.Around(40 * kDegree);
  if (pose.on_tile) {
    // Taken from the tiles of all views, not just the one being trained.
    pose.picture = &data_.faces[random.Below(data_.faces.size())].picture;
    pose.x = pose.y = kTileCentre;
    pose.side = random.Uniform(0.4f, 1.1f) * kFaceWindow;
    return pose;
  }
  pose.picture = &data_.backgrounds[random.Below(data_.backgrounds.size())];
  const Size size = pose.picture->size;
  // Small windows are the many, in a pyramid as here.
  const float largest = std::min(size.width, size.height), smallest = 0.9f * kWindowSide;
  // Even in 1 / side, which favours small windows: between 20 and 400, half of them are below
  // about 38.
  pose.side = 1 / random.Uniform(1 / largest, 1 / smallest);
  // Keeps the centre a full side from the edges where there is room. The cap stops the range from
  // turning over: in a picture of 400 x 600, a side of 300 gives x = 200 and y from 200 to 400.
  const float margin = std::min(pose.side, largest / 2);
  pose.x = random.Uniform(margin, size.width - margin);
  pose.y = random.Uniform(margin, size.height - margin);
  return pose;
}

void RenderPatch(const Pose& pose, int side, Random& random, Plane8 patch) {
  Canvas canvas;
  Sample(pose, side, canvas);
  // Tiles have been smoothed, whereas large faces reach the detector aliased. Unless they are
  // sharpened and the backgrounds blurred, a cascade learns to tell the two by their grain.
  const float amount = pose.on_tile ? random.Uniform(-0.6f, 0.9f) : random.Uniform(-0.7f, 0.2f);
  Expose(Sharpened(canvas, amount), side, random, patch);
}

}  // namespace lumiset::training
