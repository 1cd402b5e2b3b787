/*
 * Renders what two cameras see of three flat textured cards, and packs the matching calibration.
 * For each output pixel, Photograph asks a callback for a Sight. The main view goes straight to
 * Look, while the auxiliary view first passes through InTwinCamera, which undoes that camera's
 * lens and rotation. Look turns the position upright, adds pan and disparity and picks the nearest
 * card hit. Everything follows from the options and hashed lattice noise, so equal options give
 * equal scenes. The functions at the end measure regions of the resulting planes.
 */
#include "support/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr double kFocalLengthPerSide = 0.8;

// The calibration blob: 2048 bytes whose first doubles, once they are reversed, describe the main
// camera from kMainCamera on and the auxiliary one from kAuxCamera, then how the two lie.
constexpr int kBlobBytes = 2048;
// These doubles fill the first 312 bytes before the reversal; the rest of the blob stays zero.
constexpr int kBlobValues = 39;
constexpr int kMainCamera = 0, kAuxCamera = 10;
// Offsets within one camera's ten values, to be added to kMainCamera or kAuxCamera.
constexpr int kFocalX = 0, kFocalY = 1, kCentreX = 2, kCentreY = 3, kK1 = 5, kWidth = 8,
              kHeight = 9;
constexpr int kRotation = 20;  // three values, a rotation vector
constexpr int kBaselineValue = 26;
constexpr double kSideFactor = 100;
constexpr double kBaseline = 10;

struct Position {
  double x;
  double y;
};

// In fractions of the upright view.
struct Region {
  double left, top, right, bottom;
};

struct CardLook {
  Region extent;
  Region interior;
  int luma;
  ChromaPair chroma;
};

// Indexed by Card. Each interior keeps a margin to its card's edges, and the far card's is a strip
// above the other two, which start at 0.25 and 0.30 of the height.
constexpr CardLook kCards[] = {
    {{-1e9, -1e9, 1e9, 1e9}, {0.20, 0.05, 0.90, 0.17}, 150, {112, 146}},
    {{0.12, 0.30, 0.38, 0.88}, {0.17, 0.38, 0.33, 0.80}, 100, {110, 108}},
    {{0.50, 0.25, 0.85, 0.80}, {0.56, 0.33, 0.79, 0.72}, 125, {160, 112}},
};

// A value in [-1, 1] for each lattice point.
double LatticeValue(int x, int y, uint32_t seed) {
  uint32_t hash = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  hash = (hash ^ hash >> 15) * 0x2C1B3C6Du;
  hash = (hash ^ hash >> 12) * 0x297A2D39u;
  // The top eight bits, 0 to 255, map to -1 to 1.
  return (hash >> 24) / 127.5 - 1;
}

// Blends the four lattice values around the position. With a cell of 5, x = 7 lies 0.4 of the way
// from column 1 to column 2. Flooring, not truncating, keeps this right left of zero: x = -1 lies
// 0.8 of the way from column -1 to column 0.
double SmoothNoise(Position at, double cell, uint32_t seed) {
  const double column = std::floor(at.x / cell);
  const double row = std::floor(at.y / cell);
  const double across = at.x / cell - column;
  const auto along_row = [&](int y) {
    const double left = LatticeValue(int(column), y, seed);
    return left + across * (LatticeValue(int(column) + 1, y, seed) - left);
  };
  const double top = along_row(int(row));
  return top + (at.y / cell - row) * (along_row(int(row) + 1) - top);
}

// Detail at every scale, so that corners, blobs and matches are found at any working size.
double Texture(Position at, uint32_t seed) {
  // The weights add up to 100, so a card's luma strays by at most 100: the darkest card spans 0 to
  // 200 and the brightest 50 to 250. Nothing is clipped, and the power in Photograph gets no
  // negative base.
  return 22 * SmoothNoise(at, 2, seed) + 30 * SmoothNoise(at, 5, seed + 1) +
         30 * SmoothNoise(at, 13, seed + 2) + 18 * SmoothNoise(at, 37, seed + 3);
}

Size DeliveredSize(const SceneOptions& options) {
  return options.rotation % 180 ? options.size.Transposed() : options.size;
}

Size AuxSize(Size main_size, const AuxCamera& aux) {
  return {int(main_size.width * aux.size_factor), int(main_size.height * aux.size_factor)};
}

double FocalLength(Size size) { return kFocalLengthPerSide * std::max(size.width, size.height); }

// Expects whole quarter turns. Each one sends (x, y) to (height - 1 - y, x) and swaps the sides
// for the next: in a 640 x 480 view, (0, 0) goes to (479, 0).
Position TurnedClockwise(Position at, Size size, int degrees) {
  for (; degrees > 0; degrees -= 90) {
    at = {size.height - 1 - at.y, at.x};
    size = size.Transposed();
  }
  return at;
}

// Where a twin of the main camera would show what the auxiliary camera shows at `at`.
Position InTwinCamera(Position at, Size main_size, const AuxCamera& aux) {
  const Size size = AuxSize(main_size, aux);
  const double focal = FocalLength(size) * aux.zoom;
  const Position distorted = {(at.x - size.width / 2.0) / focal,
                              (at.y - size.height / 2.0) / focal};
  Position ray = distorted;
  // The distortion has no simple inverse, so each round divides the distorted position by the
  // stretch at the latest estimate. Without distortion the first value is already exact.
  for (int round = 0; aux.k1 != 0 && round < 5; ++round) {
    const double stretch = 1 + aux.k1 * (ray.x * ray.x + ray.y * ray.y);
    ray = {distorted.x / stretch, distorted.y / stretch};
  }
  // The angles are small enough for the first order of the inverse rotation.
  const double rx = aux.tilt[0] + aux.drift[0];
  const double ry = aux.tilt[1] + aux.drift[1];
  const double rz = aux.tilt[2] + aux.drift[2];
  const double scale = FocalLength(main_size) / (1 + ry * ray.x - rx * ray.y);
  return {(ray.x + rz * ray.y - ry) * scale + main_size.width / 2.0,
          (ray.y - rz * ray.x + rx) * scale + main_size.height / 2.0};
}

struct Sight {
  int card;
  double luma;
};

// What an ideal camera, `baselines` to the right of the main one, sees at a delivered position.
Sight Look(const SceneOptions& options, Position delivered, int baselines) {
  const Position upright = TurnedClockwise(delivered, DeliveredSize(options), options.rotation);
  for (int card = kNearCard;; --card) {
    const Position at = {upright.x + options.pan.x + baselines * options.disparities[card],
                         upright.y + options.pan.y};
    const Region& extent = kCards[card].extent;
    const Position fraction = {at.x / options.size.width, at.y / options.size.height};
    const bool hit = fraction.x >= extent.left && fraction.x < extent.right &&
                     fraction.y >= extent.top && fraction.y < extent.bottom;
    if (hit || card == kFarCard) {
      const Position on_card = {at.x / options.grain, at.y / options.grain};
      // Texture uses four consecutive seeds, so steps of 4 per card and 16 per scene seed keep the
      // cards' patterns apart.
      return {card, kCards[card].luma + Texture(on_card, options.seed * 16 + card * 4)};
    }
  }
}

template <typename Camera>
TestImage Photograph(Size size, double gamma, const Camera& look_at) {
  TestImage image(TD_COLOR_FMT_NV21, size, 8);
  const ChromaPlane chroma = ChromaOf(image);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const Sight sight = look_at(x, y);
      const double luma = gamma == 1 ? sight.luma : 255 * std::pow(sight.luma / 255, gamma);
      LumaOf(image).At(x, y) = ClampToByte(luma + 0.5);
      // One chroma pair serves a block of 2 x 2 pixels and comes from its bottom right one: pixel
      // (1, 1) sets pair (0, 0).
      if (x % 2 && y % 2) chroma.At(x / 2, y / 2) = kCards[sight.card].chroma;
    }
  }
  return image;
}

// Runs the mapping of Look backwards: the pan is subtracted, then the remaining quarter turns of
// the full circle are made. For the default options the near card gives {358, 158, 505, 345}.
Rect DeliveredInterior(const SceneOptions& options, const Region& interior) {
  const auto corner = [&](double x, double y) {
    const Position upright = {x * options.size.width - options.pan.x,
                              y * options.size.height - options.pan.y};
    return TurnedClockwise(upright, options.size, (360 - options.rotation) % 360);
  };
  const Position a = corner(interior.left, interior.top);
  const Position b = corner(interior.right, interior.bottom);
  // Turning can swap which corner is left or top, so the edges are sorted again. The intersection
  // then cuts off what the pan has moved out of the frame.
  const Rect rect = {int(std::min(a.x, b.x)), int(std::min(a.y, b.y)), int(std::max(a.x, b.x)),
                     int(std::max(a.y, b.y))};
  return rect.Intersect(Rect::Of(DeliveredSize(options)));
}

// The region must hold a pixel: an empty one gives 0 / 0, which is NaN.
template <typename Value>
double MeanOver(const Rect& region, const Value& value) {
  double sum = 0;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) sum += value(x, y);
  }
  return sum / double(region.size().Area());
}

}  // namespace

Scene MakeScene(const SceneOptions& options) {
  const Size size = DeliveredSize(options);
  Scene scene;
  // Has to be allocated before the main photograph, whose callback records each pixel's disparity
  // in it.
  scene.disparity = TestPlane<float>(size);
  scene.main = Photograph(size, 1, [&](int x, int y) {
    const Sight sight = Look(options, {double(x), double(y)}, 0);
    scene.disparity.At(x, y) = float(options.disparities[sight.card]);
    return sight;
  });
  scene.aux = Photograph(AuxSize(size, options.aux), options.aux.gamma, [&](double x, double y) {
    return Look(options, InTwinCamera({x, y}, size, options.aux), 1);
  });
  for (const Card card : {kFarCard, kMiddleCard, kNearCard}) {
    scene.cards[card] = DeliveredInterior(options, kCards[card].interior);
  }
  // The drift is left out of the blob, so the auxiliary image departs from its calibration by just
  // that rotation.
  scene.calibration = MakeCalibration(size, options.aux);
  return scene;
}

SceneOptions AtFrameSize(Size size) {
  constexpr double kReferenceWidth = 1000;
  // A width of 2000 gives a unit of 2, hence disparities of 4, 24 and 48 and texture twice as
  // coarse.
  const double unit = size.width / kReferenceWidth;
  return {.size = size, .disparities = {2 * unit, 12 * unit, 24 * unit}, .grain = unit};
}

std::vector<uint8_t> MakeCalibration(Size main_size, const AuxCamera& aux) {
  std::array<double, kBlobValues> values = {};
  const auto describe = [](double* camera, Size size, double zoom, double k1) {
    camera[kFocalX] = camera[kFocalY] = FocalLength(size) * zoom;
    camera[kCentreX] = size.width / 2.0;
    camera[kCentreY] = size.height / 2.0;
    camera[kK1] = k1;
    camera[kWidth] = kSideFactor * size.width;
    camera[kHeight] = kSideFactor * size.height;
  };
  describe(&values[kMainCamera], main_size, 1, 0);
  describe(&values[kAuxCamera], AuxSize(main_size, aux), aux.zoom, aux.k1);
  // The module calibrates its sensors half a turn from the way that they deliver frames.
  values[kRotation] = -aux.tilt[0];
  values[kRotation + 1] = -aux.tilt[1];
  // Half a turn about the viewing axis flips the x and y components and keeps this one.
  values[kRotation + 2] = aux.tilt[2];
  values[kBaselineValue] = kBaseline;

  std::vector<uint8_t> blob(kBlobBytes);
  std::memcpy(blob.data(), values.data(), sizeof(values));
  // Reverses the order of the values as well as the bytes in each, so the first value ends up in
  // the last eight bytes.
  std::reverse(blob.begin(), blob.end());
  return blob;
}

Rect ScaleRect(const Rect& rect, Size from, Size to) {
  // Multiplies before dividing, since these are integers: 101 * 320 / 640 gives 50, whereas 320 /
  // 640 alone is 0.
  return {rect.left * to.width / from.width, rect.top * to.height / from.height,
          rect.right * to.width / from.width, rect.bottom * to.height / from.height};
}

double MeanIn(ConstPlane8 plane, const Rect& region) {
  return MeanOver(region, [&](int x, int y) { return plane.At(x, y); });
}

double DetailIn(ConstPlane8 plane, const Rect& region) {
  // The border is left out because each pixel needs its four neighbours. Flat areas and even ramps
  // give 0; a lone pixel 10 above its surroundings adds 40 itself and 10 at each neighbour.
  return MeanOver(region.Intersect({1, 1, plane.width - 1, plane.height - 1}), [&](int x, int y) {
    return std::abs(4 * plane.At(x, y) - plane.At(x - 1, y) - plane.At(x + 1, y) -
                    plane.At(x, y - 1) - plane.At(x, y + 1));
  });
}

}  // namespace lumiset
