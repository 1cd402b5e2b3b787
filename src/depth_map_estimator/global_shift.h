// How the picture as a whole has moved between two frames, and moving a map with it.
#pragma once

#include "cvp/matcher_job.h"

namespace lumiset {

// Improves `guess` toward the d for which current(p + d) matches previous(p), whatever their
// difference in brightness. Only pixels whose value in `map` is below `factor` times its mean take
// part; the guess stands if those have too little texture. The three planes have one size.
GlobalShift GlobalShift_Estimate(ConstPlane8 previous, ConstPlane8 current, ConstPlane8 map,
                                 GlobalShift guess, float factor);

// dst(p) = src(p - shift), truncated to a whole pixel inside `src`.
void GlobalShift_Apply(ConstPlane8 src, Plane8 dst, GlobalShift shift);

constexpr GlobalShift operator+(GlobalShift a, GlobalShift b) { return {a.x + b.x, a.y + b.y}; }
constexpr GlobalShift operator-(GlobalShift a, GlobalShift b) { return {a.x - b.x, a.y - b.y}; }
constexpr GlobalShift operator*(GlobalShift a, float factor) {
  return {a.x * factor, a.y * factor};
}

// The larger magnitude of the two components.
constexpr float Reach(GlobalShift shift) {
  return std::max({shift.x, -shift.x, shift.y, -shift.y});
}

}  // namespace lumiset
