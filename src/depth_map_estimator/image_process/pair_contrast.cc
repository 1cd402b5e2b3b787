/*
 * Decides from the brightness and spread of two gray images whether both hold enough contrast to
 * be compared. Each image is reduced to an integer mean and a mean absolute deviation from it, and
 * each is then tested against the other. If neither is weak the pair is textured. Otherwise the
 * difference of the deviations and the darker mean choose between the two other verdicts.
 */
#include "depth_map_estimator/image_process/pair_contrast.h"

#include <cstdlib>

namespace lumiset {
namespace {

constexpr int kHighDeviation = 31;
constexpr int kLowDeviation = 19;
constexpr int kUnlikeDeviations = 10;
constexpr int kBrightMean = 90;

// The sum of the pixels' distances from `level`.
int64_t SumOfDistances(ConstPlane8 image, uint8_t level) {
  int64_t total = 0;
  for (int y : image.Rows()) {
    const uint8_t* row = image.Row(y);
    int sum = 0;
    for (int x = 0; x < image.width; ++x) sum += std::abs(row[x] - level);
    total += sum;
  }
  return total;
}

struct Contrast {
  explicit Contrast(ConstPlane8 image) {
    const auto count = static_cast<int64_t>(image.size().Area());
    // Distances from 0 add up to the plain sum. The added 1 can lift the mean of a single white
    // pixel to 256, which the limit of 255 keeps from wrapping to 0 in the cast below. The count
    // must not be zero.
    mean = static_cast<int>(std::min<int64_t>((1 + SumOfDistances(image, 0)) / count, 255));
    deviation = static_cast<int>(SumOfDistances(image, static_cast<uint8_t>(mean)) / count);
  }

  // Weak either by itself, with a deviation below a fifth of the mean (under 20 at a mean of 100),
  // or against a much livelier partner. The integer division makes the first test fail for means
  // below 5, so a black image is found weak only through the second.
  bool IsWeakBeside(const Contrast& other) const {
    return deviation < mean / 5 ||
           (deviation <= kLowDeviation && other.deviation >= kHighDeviation);
  }

  int mean;
  int deviation;
};

}  // namespace

PairContrast JudgePairContrast(ConstPlane8 main, ConstPlane8 aux) {
  const Contrast a(main);
  const Contrast b(aux);
  if (!a.IsWeakBeside(b) && !b.IsWeakBeside(a)) return PairContrast::kTextured;
  // A black image beside one of deviation 40 is unlike by 40 and dark, hence flat. Two weak images
  // of deviations 5 and 8 differ by 3 and stay doubtful whatever their means.
  const bool unlike = std::abs(a.deviation - b.deviation) >= kUnlikeDeviations;
  const bool dark = std::min(a.mean, b.mean) < kBrightMean;
  return unlike && dark ? PairContrast::kFlat : PairContrast::kDoubtful;
}

}  // namespace lumiset
