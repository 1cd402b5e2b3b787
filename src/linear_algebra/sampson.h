// How far a pair of points is, to first order, from meeting (first, 1) F (second, 1)ᵀ = 0.
#pragma once

#include <span>

#include "linear_algebra/homography.h"

namespace lumiset {

// Signed, in pixels. 0 for a pair at the epipoles, which says nothing about the geometry.
double SampsonDistance(const Matrix3<double>& fundamental, Position first, Position second);

// Writes the distance's derivative for each derivative of the fundamental matrix.
void SampsonDerivatives(const Matrix3<double>& fundamental,
                        std::span<const Matrix3<double>> derivatives, Position first,
                        Position second, double* out);

}  // namespace lumiset
