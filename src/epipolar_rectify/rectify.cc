/*
 * Owns the life of a rectifier and runs the fit for it. A run stores the fitted parameters and
 * their homographies in the rectifier, then grades the result by the size of the first roll, the
 * focal exponent and the remaining error. The homographies are fetched by a separate call
 * afterwards.
 */
#include "epipolar_rectify/rectify.h"

#include <cstdio>
#include <new>

namespace lumiset {
namespace {

constexpr size_t kLeastMatches = 7;
constexpr double kMaxRollRadians = 0.1;
constexpr double kMaxFocalExponent = 0.4;
constexpr double kTrustedFocalExponent = 0.1;

}  // namespace

EpipolarRectifier* EpipolarRectify_Create(MemContext context) {
  void* memory = MMemAlloc(context, sizeof(EpipolarRectifier));
  return memory ? new (memory) EpipolarRectifier{context} : nullptr;
}

void EpipolarRectify_Release(EpipolarRectifier* rectifier) {
  // The memory is returned without running a destructor, so the members must not need one.
  if (rectifier) MMemFree(rectifier->context, rectifier);
}

RectifyOutcome EpipolarRectify_Run(EpipolarRectifier* rectifier, std::span<const SurfMatch> matches,
                                   Size size, float& best_rms) {
  if (!rectifier) return RectifyOutcome::kNotSolved;
  // Cleared first, so that a run that fails early does not leave the previous homographies on
  // offer.
  rectifier->solved = false;
  if (matches.size() < kLeastMatches || size.Empty()) return RectifyOutcome::kNotSolved;
  PairFit& fit = rectifier->fit;
  if (CatchExceptions([&] { fit = CameraPair_Fit({matches, size}); }) != Status::kOk) {
    return RectifyOutcome::kNotSolved;
  }
  rectifier->homographies = CameraPair_Homographies(size, fit.parameters);
  rectifier->solved = true;

  const double roll = std::abs(fit.parameters[kFirstRoll]);
  const double exponent = std::abs(fit.parameters[kFocalExponent]);
  if (roll > kMaxRollRadians || exponent > kMaxFocalExponent) {
    std::puts("Rotatin angle is too big, maybe error!");
    return RectifyOutcome::kNotSolved;
  }
  // The caller carries best_rms from run to run; it is lowered only by a fit that also stays
  // within the tighter exponent limit.
  if (exponent < kTrustedFocalExponent && roll < kMaxRollRadians && fit.final_rms < best_rms) {
    best_rms = static_cast<float>(fit.final_rms);
    return RectifyOutcome::kBestSoFar;
  }
  return RectifyOutcome::kSolved;
}

bool EpipolarRectify_GetHomographies(const EpipolarRectifier& rectifier, HomographyPair& out) {
  out = rectifier.solved ? rectifier.homographies : HomographyPair{};
  return rectifier.solved;
}

}  // namespace lumiset
