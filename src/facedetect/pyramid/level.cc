/*
 * Sizes a pyramid level, draws it and derives the planes that cascades read. The level has to be
 * in plane 0 before AnalyseLevel runs. That step sums plane 0 and makes each further plane from
 * the sums, not from the plane before it.
 */
#include "facedetect/pyramid/level.h"

#include "facedetect/pyramid/integrals.h"
#include "facedetect/pyramid/resampler.h"

namespace lumiset {
namespace {

constexpr uint8_t kBorderGrey = 128;

}  // namespace

PyramidLevel::PyramidLevel(Size working_size, double level_scale)
    : scale(float(level_scale)), scale_q10(int(level_scale * 1024)) {
  const Size bare = {int(working_size.width / level_scale), int(working_size.height / level_scale)};
  // A 320 x 240 image at scale 10 is 32 x 24 bare; its shorter side is within 24, so the level
  // becomes 52 x 44.
  border = std::min(bare.width, bare.height) <= kLargestPadded ? kPadding : 0;
  size = {bare.width + 2 * border, bare.height + 2 * border};
}

void FaceDetect_ResizeLevel(ConstPlane8 working, const PyramidLevel& level, Plane8 image) {
  const int border = level.border;
  if (border > 0) FillPlane(image.Crop(Rect::Of(level.size)), kBorderGrey);
  Resample({working}, level.scale,
           image.Crop({border, border, level.size.width - border, level.size.height - border}));
}

void AnalyseLevel(Size size, bool with_squares, const FaceIntegrals& integrals,
                  const FeaturePlanes& planes) {
  FaceDetect_BuildIntegrals(planes[0].Crop(Rect::Of(size)), integrals.level,
                            with_squares ? integrals.squares : Plane<uint32_t>());
  for (int k = 1; k < kFeaturePlanes; ++k) {
    FaceDetect_FeaturePlane(integrals.level, k, planes[k].Crop(Rect::Of(size)));
  }
}

}  // namespace lumiset
