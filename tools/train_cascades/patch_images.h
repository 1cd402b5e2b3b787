// One patch with everything that the library derives from an image before it judges windows.
#pragma once

#include <array>

#include "facedetect/cascade/cascade_a.h"
#include "facedetect/cascade/cascade_b.h"

namespace lumiset::training {

class PatchImages {
 public:
  // Drawing goes straight into plane 0, so the analysis needs no copy.
  Plane8 Patch() { return Planes()[0]; }

  // The planes lie one after another in `pixels_`. These views point into this object and do not
  // follow it when it is copied or moved.
  FeaturePlanes Planes() {
    FeaturePlanes planes;
    for (int k = 0; k < kFeaturePlanes; ++k) {
      planes[k] = Plane8::Packed(&pixels_[k * kSize.Area()], kSize);
    }
    return planes;
  }

  FaceIntegrals Integrals() {
    return {Plane<uint32_t>::Packed(sums_.data(), kIntegralSize),
            Plane<uint16_t>::Packed(short_sums_.data(), kIntegralSize),
            Plane<uint32_t>::Packed(squares_.data(), kIntegralSize)};
  }

 private:
  static constexpr Size kSize = {kPatchSide, kPatchSide};
  // The extra row and column let a rectangle at the edge be summed from four corners like any
  // other.
  static constexpr Size kIntegralSize = {kPatchSide + 1, kPatchSide + 1};

  std::array<uint8_t, kFeaturePlanes * kSize.Area()> pixels_ = {};
  std::array<uint32_t, kIntegralSize.Area()> sums_ = {};
  std::array<uint16_t, kIntegralSize.Area()> short_sums_ = {};
  std::array<uint32_t, kIntegralSize.Area()> squares_ = {};
};

}  // namespace lumiset::training
