/*
 * Separates consistent matches from stray ones by fitting models to small random samples and
 * keeping the model that most matches agree with. Two models share one search: an affine
 * prediction of the row from three matches, and a fundamental matrix from seven. The search draws
 * a sample and hands it to a callback, which derives its candidate models and offers each one's
 * test back to the consensus. The generator restarts from a fixed seed in each search, so equal
 * input gives equal results.
 */
#include "epipolar_rectify/ransac_fundam.h"

#include <algorithm>
#include <numbers>
#include <optional>

#include "linear_algebra/duoscan_matrix.h"
#include "linear_algebra/integer_math.h"
#include "linear_algebra/mat3f.h"

namespace lumiset {
namespace {

constexpr uint32_t kSeed = 20151314;
constexpr int kMaxRounds = 100;
constexpr int kMaxDraws = 300;  // for each member of a sample

template <size_t kSize>
using Sample = std::array<SurfMatch, kSize>;

// Draws distinct positions in the list, though two of them may still hold equal coordinates. The
// state is passed by reference so that the next sample continues the sequence. The list must not
// be empty, because its size is the divisor.
template <size_t kSize>
std::optional<Sample<kSize>> DrawSample(std::span<const SurfMatch> matches, uint32_t& state) {
  std::array<size_t, kSize> drawn;
  Sample<kSize> sample;
  for (size_t k = 0; k < kSize; ++k) {
    int draws = 0;
    do {
      // The limit ends a draw that keeps hitting positions already taken, which could otherwise go
      // on forever.
      if (++draws > kMaxDraws) return std::nullopt;
      state = Ransac_Rand(state);
      drawn[k] = state % matches.size();
    } while (std::count(drawn.begin(), drawn.begin() + k, drawn[k]) > 0);
    sample[k] = matches[drawn[k]];
  }
  return sample;
}

// The largest set of inliers so far.
struct Consensus {
  // Takes the matches that `fit` if they are more than `count`.
  template <typename Fit>
  bool Offer(const Fit& fit) {
    const size_t fitting = std::count_if(matches.begin(), matches.end(), fit);
    // A tie keeps the earlier set. Nothing is written before this test, so the caller's flags
    // survive when no model does better.
    if (fitting <= count) return false;
    count = fitting;
    // The test runs a second time for each match, so it must give the same answers as in the count
    // above.
    std::transform(matches.begin(), matches.end(), inliers.begin(), fit);
    return true;
  }

  // Hands samples to `try_sample` until, after round `patience`, two thirds of the matches agree.
  template <size_t kSize, typename TrySample>
  void Search(int patience, const TrySample& try_sample) {
    if (matches.size() < kSize) return;
    uint32_t state = kSeed;
    for (int round = 0; round < kMaxRounds; ++round) {
      const auto sample = DrawSample<kSize>(matches, state);
      // A failed draw still uses up its round, which keeps the search finite.
      if (!sample) continue;
      try_sample(*sample);
      // The division is in integers: of 10 matches more than 6 must agree. Rounds count from 0, so
      // a patience of 5 allows the first early stop after the seventh round.
      if (round > patience && count > 2 * matches.size() / 3) return;
    }
  }

  std::span<const SurfMatch> matches;
  std::span<bool> inliers;
  size_t count = 0;
};

// The least-squares (a, b, c) of y1 = a x0 + b y0 + c.
Vector3<float> FitRowModel(const Sample<3>& sample) {
  Matrix3<float> normal;
  Vector3<float> right_side = {};
  for (const SurfMatch& match : sample) {
    const Vector3<double> terms = {match.x0, match.y0, 1};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // Each sum is formed in double and then rounded to float for storage, so the order of the
        // matches can affect the last digits.
        normal(r, c) = static_cast<float>(normal(r, c) + terms[r] * terms[c]);
      }
      right_side[r] = static_cast<float>(right_side[r] + terms[r] * match.y1);
    }
  }
  return Mat3f_MulVector(Mat3f_Inverse(normal), right_side);
}

struct Roots {
  std::array<double, 3> values = {};
  int count = 0;
};

// The real roots of x^3 + a x^2 + b x + c.
Roots RootsOfCubic(double a, double b, double c) {
  const double q = (a * a - 3 * b) / 9;
  const double r = (2 * a * a * a - 9 * a * b + 27 * c) / 54;
  const double excess = r * r - q * q * q;
  // One real root, or a repeated one. For x^3 - 8, q is 0, r is -4 and excess 16, so e is the cube
  // root of 4 + 4, and the root is 2. When e is 0, q is 0 as well, and the guard avoids 0 / 0.
  if (!(excess < 0)) {
    const double e = -std::copysign(std::cbrt(std::abs(r) + std::sqrt(excess)), r);
    return {{e + (e == 0 ? 0 : q / e) - a / 3}, 1};
  }
  // Here q is positive, so its root exists. For x^3 - 6x^2 + 11x - 6, q is 1/3 and r is 0; the
  // angle is a right one, and the roots come out as 1, 3 and 2.
  const double angle = std::acos(r / std::sqrt(q * q * q));
  const auto root = [=](int k) {
    return -2 * std::sqrt(q) * std::cos((angle + 2 * std::numbers::pi * k) / 3) - a / 3;
  };
  return {{root(0), root(1), root(2)}, 3};
}

// The two matrices that span those which a sample satisfies.
std::array<Matrix3<double>, 2> NullSpaceOf(const Sample<7>& sample) {
  constexpr int kSide = 9;
  // Seven matches fill seven of the nine rows; the other two stay zero, which leaves at least two
  // free directions.
  std::array<double, kSide*kSide> system = {}, v;
  std::array<double, kSide> singular_values, work;
  double* next = system.data();
  for (const SurfMatch& match : sample) {
    for (double second : {match.x1, match.y1, 1.0f}) {
      for (double first : {match.x0, match.y0, 1.0f}) *next++ = second * first;
    }
  }
  DUOSCAN_qnrSVD({kSide, kSide, system.data(), singular_values.data(), v.data()}, work.data());
  std::array<Matrix3<double>, 2> basis;
  for (int i = 0; i < kSide; ++i) {
    // The last two columns of v span the solutions, provided the decomposition orders its singular
    // values from largest to smallest.
    basis[0].elements[i] = v[i * kSide + kSide - 2];
    basis[1].elements[i] = v[i * kSide + kSide - 1];
  }
  return basis;
}

// The values of t for which base + t slope is singular.
Roots SingularMixtures(const Matrix3<double>& base, const Matrix3<double>& slope) {
  const auto trace = [](const Matrix3<double>& m) { return m(0, 0) + m(1, 1) + m(2, 2); };
  const double leading = Determinant(slope);
  // Without a cubic term the division below is impossible, so the sample yields no candidate.
  if (leading == 0) return {};
  // The determinant of base + t slope is a cubic in t. Its middle coefficients are these traces,
  // and all are divided by the leading one.
  return RootsOfCubic(trace(Adjugate(slope) * base) / leading,
                      trace(Adjugate(base) * slope) / leading, Determinant(base) / leading);
}

double SquaredEpipolarDistances(const Matrix3<double>& fundamental, const SurfMatch& match) {
  const Vector3<double> second = {match.x1, match.y1, 1};
  const Vector3<double> line1 = fundamental * Vector3<double>{match.x0, match.y0, 1};
  const Vector3<double> line0 = Transposed(fundamental) * second;
  // The same product serves both images; only the length of each line's normal differs.
  const double error = Dot(second, line1);
  const auto to = [=](const Vector3<double>& line) {
    return error * error / (line[0] * line[0] + line[1] * line[1]);
  };
  return to(line0) + to(line1);
}

}  // namespace

void FMatrix_RANSAC_3_Point(std::span<const SurfMatch> matches, std::span<bool> inliers) {
  Consensus consensus = {matches, inliers};
  consensus.Search<3>(20, [&](const Sample<3>& sample) {
    const Vector3<float> model = FitRowModel(sample);
    consensus.Offer([&](const SurfMatch& match) {
      const double row = Dot<double>({model[0], model[1], model[2]}, {match.x0, match.y0, 1});
      return std::abs(static_cast<float>(row - match.y1)) < 1;
    });
  });
}

Status FMatrix_RANSAC(std::span<const SurfMatch> matches, double threshold, std::span<bool> inliers,
                      Matrix3<double>& fundamental) {
  // The negated comparison also refuses a threshold that is not a number.
  if (!(threshold > 0)) return Status::kInvalidArgument;
  // A model must at least fit its own sample.
  Consensus consensus = {matches, inliers, 6};
  consensus.Search<7>(5, [&](const Sample<7>& sample) {
    const std::array<Matrix3<double>, 2> basis = NullSpaceOf(sample);
    // The mixtures are t basis[0] + (1 - t) basis[1]. Scale does not matter to a fundamental
    // matrix, so one variable is enough.
    const Matrix3<double> slope = basis[0] + basis[1] * -1;
    const Roots roots = SingularMixtures(basis[1], slope);
    for (int i = 0; i < roots.count; ++i) {
      const Matrix3<double> candidate = basis[1] + slope * roots.values[i];
      const auto fit = [&](const SurfMatch& match) {
        return SquaredEpipolarDistances(candidate, match) <= threshold * threshold;
      };
      // The matrix changes only together with the flags, so the two always describe the same
      // model.
      if (consensus.Offer(fit)) fundamental = candidate;
    }
  });
  return Status::kOk;
}

}  // namespace lumiset
