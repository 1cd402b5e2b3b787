/*
 * Samples filter responses over the whole image into layers and collects the peaks of one of them.
 * Both detectors restart the layer count, add layers through AddLayer and end in CollectPeaks;
 * they differ in the filter sizes and in whether a peak is refined to the pixel. The layers stay
 * in the FastHessian afterwards, where the two getters can look up a pixel's cell.
 */
#include "surf_matcher/response_layers.h"

#include <optional>

#include "base/saturate.h"
#include "linear_algebra/integer_math.h"

namespace lumiset {
namespace {

constexpr float kScalePerFilterSide = 0.1333f;
// Three sides for the first octave and two for each further one, 11 in all, as many as FastHessian
// has layers for five octaves. Each is an odd multiple of 3, as HessianFilter requires.
constexpr int kFilterSides[] = {9, 15, 21, 39, 51, 75, 99, 147, 195, 291, 387};
constexpr int kLeastSingleSide = 15;

// The pixels at which a filter lies inside the image.
Rect ReachOf(IntegralPlane integral, HessianFilter filter) {
  const Size size = ImageSizeOf(integral);
  const int border = filter.Border();
  // Right and bottom are exclusive. Side 9 in a width of 20 gives columns 4 to 15, and the filter
  // at 15 ends at column 19, the last one.
  return {border, border, size.width - border, size.height - border};
}

Status AddLayer(FastHessian& hessian, int step, HessianFilter filter) {
  ResponseLayer& layer = hessian.layers[hessian.layer_count];
  RETURN_IF_ERROR(
      ResponseLayer_Create(hessian.context, ImageSizeOf(hessian.integral), step, filter, layer));
  FastHessian_ComputeLayer(hessian.integral, layer);
  // Counted only once it is computed, so a failed layer is not included.
  ++hessian.layer_count;
  return Status::kOk;
}

// Records `refine(peak)` for each peak of the layer.
template <typename Refine>
Status CollectPeaks(const FastHessian& hessian, const ResponseLayer& layer, SurfPoints& points,
                    const Refine& refine) {
  const Plane<const int32_t> responses = layer.responses;
  points.count = 0;
  // No two peaks are neighbours.
  RETURN_IF_ERROR(points.storage.Allocate(hessian.context, responses.size().Halved().Area()));
  // The outermost cells lack neighbours to compare with. This also bounds the peaks: 7 columns
  // leave 5 inner ones, which hold at most 3 peaks side by side.
  for (int y = 1; y < responses.height - 1; ++y) {
    for (int x = 1; x < responses.width - 1; ++x) {
      // A response equal to the threshold counts here.
      if (responses.At(x, y) < hessian.threshold || !IsStrictPeak(responses, x, y)) continue;
      const SurfCandidate peak = {
          {x * layer.step, y * layer.step}, layer.signs.At(x, y), responses.At(x, y)};
      points.Add(refine(peak), kScalePerFilterSide * static_cast<float>(layer.filter.side));
    }
  }
  return Status::kOk;
}

}  // namespace

Status ResponseLayer_Create(MemContext context, Size image_size, int step, HessianFilter filter,
                            ResponseLayer& layer) {
  layer.step = step;
  layer.filter = filter;
  // The remainder is dropped: a width of 100 at step 3 gives 33 cells, the last at pixel 96. Pixel
  // 99 thus belongs to no cell, and CellOf refuses it.
  const Size size = {image_size.width / step, image_size.height / step};
  RETURN_IF_ERROR(layer.responses.Allocate(context, size));
  return layer.signs.Allocate(context, size);
}

void FastHessian_ComputeLayer(IntegralPlane integral, ResponseLayer& layer) {
  const Rect reach = ReachOf(integral, layer.filter);
  for (int y : layer.responses.Rows()) {
    for (int x = 0; x < layer.responses.width; ++x) {
      const Point at = {x * layer.step, y * layer.step};
      const HessianResponse response =
          reach.Contains(at) ? FastHessian_Response(integral, at, layer.filter) : HessianResponse{};
      layer.responses.At(x, y) = response.determinant;
      layer.signs.At(x, y) = response.trace >= 0;
    }
  }
}

void ResponseLayer_Release(ResponseLayer& layer) {
  layer.responses = {};
  layer.signs = {};
}

namespace {

std::optional<Point> CellOf(const ResponseLayer& layer, Point at) {
  // A layer that was never created has step 0, by which the division below must not be done.
  // Negative coordinates are refused first, since -1 / 3 is 0 and would pass for the first cell.
  if (layer.step < 1 || at.x < 0 || at.y < 0) return std::nullopt;
  const Point cell = {at.x / layer.step, at.y / layer.step};
  if (cell.x >= layer.responses.width || cell.y >= layer.responses.height) return std::nullopt;
  return cell;
}

}  // namespace

int32_t ResponseLayer_GetResponse(const ResponseLayer& layer, Point at) {
  const std::optional<Point> cell = CellOf(layer, at);
  return cell ? layer.responses.At(cell->x, cell->y) : 0;
}

bool ResponseLayer_GetLaplacian(const ResponseLayer& layer, Point at) {
  const std::optional<Point> cell = CellOf(layer, at);
  return cell ? layer.signs.At(cell->x, cell->y) : false;
}

FastHessian FastHessian_Create(MemContext context, IntegralPlane integral, int octaves, int step,
                               int32_t threshold) {
  // More octaves would run past kFilterSides and the layers, and a step of 0 would divide by zero
  // in ResponseLayer_Create.
  return {context, integral, std::clamp(octaves, 1, FastHessian::kMaxOctaves), std::max(step, 1),
          threshold};
}

Status FastHessian_DetectLayered(FastHessian& hessian, SurfPoints& points) {
  hessian.layer_count = 0;
  for (int i = 0; i <= 2 * hessian.octaves; ++i) {
    // Layers 0 to 2 have octave 0, since -1 / 2 and 1 / 2 are both 0; layers 3 and 4 have octave 1
    // and twice the step.
    const int octave = (i - 1) / 2;
    RETURN_IF_ERROR(AddLayer(hessian, hessian.step << octave, {kFilterSides[i]}));
  }
  // There are at least three layers, so the second exists. Its peaks are not refined and stand at
  // multiples of the step.
  return CollectPeaks(hessian, hessian.layers[1], points, [](SurfCandidate peak) { return peak; });
}

Status FastHessian_DetectSingleLayer(FastHessian& hessian, SurfPoints& points) {
  // 15 pixels suit an image of 512 x 384.
  const auto root =
      Math_ISqrt(Saturate<uint32_t>(ImageSizeOf(hessian.integral).Area() * 255 / 196608));
  // A multiple of 6 plus 3 is an odd multiple of 3. An image of 1024 x 768 gives 1020, whose root
  // lies just under 32; that goes down to 30 and makes a side of 33.
  const HessianFilter filter = {
      std::max(RoundDown(static_cast<int>(root), 6) + 3, kLeastSingleSide)};
  hessian.layer_count = 0;
  RETURN_IF_ERROR(AddLayer(hessian, hessian.step, filter));
  return CollectPeaks(hessian, hessian.layers[0], points, [&](SurfCandidate peak) {
    // Stops one pixel short of the neighbouring cells: step 3 searches 5 x 5 pixels, step 1 the
    // peak alone.
    const int reach = hessian.step - 1;
    const Rect window =
        Rect::At({peak.at.x - reach, peak.at.y - reach}, {2 * reach + 1, 2 * reach + 1});
    // Near the border the window may hold pixels at which the filter would leave the image, so it
    // is cut to the reach.
    return FastHessian_Strongest(hessian.integral,
                                 window.Intersect(ReachOf(hessian.integral, filter)), filter);
  });
}

}  // namespace lumiset
