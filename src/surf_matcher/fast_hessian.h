// The determinant of the Hessian, approximated by box filters: large at the centres of blobs.
#pragma once

#include "surf_matcher/integral_image.h"

namespace lumiset {

// A square filter of three lobes; its side is an odd multiple of 3.
struct HessianFilter {
  int side = 0;

  constexpr int Lobe() const { return side / 3; }
  constexpr int Border() const { return side / 2; }
};

struct HessianResponse {
  int32_t determinant = 0;  // modulo 2^32
  int32_t trace = 0;        // positive for a dark blob
};

// The filter must lie inside the image.
HessianResponse FastHessian_Response(IntegralPlane integral, Point at, HessianFilter filter);

// Whether a response that is not on the plane's border exceeds its eight neighbours.
bool IsStrictPeak(Plane<const int32_t> responses, int x, int y);

struct SurfCandidate {
  Point at;
  bool laplacian_sign = false;  // whether the trace is positive
  int32_t response = 0;
};

// The pixel of `window` with the largest response that is not negative. Among equal ones it is that
// of the leftmost column, and there the lowest.
SurfCandidate FastHessian_Strongest(IntegralPlane integral, const Rect& window,
                                    HessianFilter filter);

}  // namespace lumiset
