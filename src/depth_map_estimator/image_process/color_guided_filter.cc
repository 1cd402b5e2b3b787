/*
 * Fits the input plane to the colour guide in two stages. Preparation scales the guide and works
 * out the window means and the inverse covariance at each pixel, which needs no input plane, so
 * its result can serve several. Filtering then solves for three slopes and an offset per window,
 * averages these over the windows that cover a pixel, and applies them to the guide's own colours.
 * Preparation has to succeed first, since filtering reads its planes and takes its radius from it.
 */
#include "depth_map_estimator/image_process/color_guided_filter.h"

#include <algorithm>

#include "depth_map_estimator/image_process/box_mean.h"
#include "linear_algebra/duoscan_matrix.h"

namespace lumiset {
namespace {

constexpr int kChannels = 3;
constexpr int kCovarianceEntries = 6;
// The upper triangle of a symmetric 3x3 matrix, row by row. A position in this list is also the
// index of the plane in ColorGuide::inverse, and both places that rebuild a full matrix spell out
// the same order: plane 4 supplies (1, 2) and (2, 1).
constexpr std::array<std::array<int, 2>, kCovarianceEntries> kEntries = {
    {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}};
constexpr float kChannelScale = 255;

// Overloads rather than two names, so that the templates below get the single or double precision
// mean from the type of their planes.
Status BoxMeanOf(MemContext context, Plane<const float> src, Plane<float> dst, int radius) {
  return BoxMean_F32(context, src, dst, radius);
}
Status BoxMeanOf(MemContext context, Plane<const double> src, Plane<double> dst, int radius) {
  return BoxMean_F64(context, src, dst, radius);
}

template <typename T, typename Value>
void Fill(Plane<T> dst, const Value& value) {
  for (int y : dst.Rows()) {
    T* out = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) out[x] = value(x, y);
  }
}

template <typename T>
Status MeanOfProduct(MemContext context, int radius, Plane<const T> a, Plane<const T> b,
                     Plane<T> dst) {
  // The raw products go into `dst` first and are then averaged in place, so no further plane is
  // needed. The result is the mean of a * b, from which callers subtract the product of the means
  // to get a covariance.
  Fill(dst, [&](int x, int y) { return a.At(x, y) * b.At(x, y); });
  return BoxMeanOf(context, dst, dst, radius);
}

template <typename T>
Status AllocateAll(MemContext context, Size size, std::span<PlaneBuffer<T>> planes) {
  for (PlaneBuffer<T>& plane : planes) RETURN_IF_ERROR(plane.Allocate(context, size));
  return Status::kOk;
}

}  // namespace

template <typename T>
Status ColorGuide_Prepare(MemContext context, Plane<const Pixel3> guide, int radius, T eps,
                          ColorGuide<T>& prepared) {
  prepared.radius = radius;
  RETURN_IF_ERROR(AllocateAll<T>(context, guide.size(), prepared.channels));
  RETURN_IF_ERROR(AllocateAll<T>(context, guide.size(), prepared.means));
  RETURN_IF_ERROR(AllocateAll<T>(context, guide.size(), prepared.inverse));
  for (int c = 0; c < kChannels; ++c) {
    // The scale to 0..1 also sets the scale of eps, which is added to variances of these values.
    // The quotient is computed in single precision even when T is double.
    Fill<T>(prepared.channels[c], [&](int x, int y) {
      return static_cast<T>(guide.At(x, y).channel[c] / kChannelScale);
    });
    RETURN_IF_ERROR(BoxMeanOf(context, prepared.channels[c], prepared.means[c], radius));
  }
  // The covariance first, then its inverse in the same planes.
  for (int e = 0; e < kCovarianceEntries; ++e) {
    // Plain names rather than a structured binding, which not every compiler lets a lambda take.
    const int i = kEntries[e][0];
    const int j = kEntries[e][1];
    Plane<T> entry = prepared.inverse[e];
    RETURN_IF_ERROR(
        MeanOfProduct<T>(context, radius, prepared.channels[i], prepared.channels[j], entry));
    // Mean of the product less product of the means. In a window of one flat colour that is about
    // 0 for each entry, and a positive eps on the diagonal (planes 0, 3 and 5) is what keeps the
    // matrix invertible there. A larger eps also pulls the slopes toward 0 and so smooths more.
    Fill(entry, [&](int x, int y) {
      const T covariance = entry.At(x, y) - prepared.means[i].At(x, y) * prepared.means[j].At(x, y);
      return i == j ? covariance + eps : covariance;
    });
  }
  for (int y : guide.Rows()) {
    for (int x = 0; x < guide.width; ++x) {
      const auto at = [&](int e) -> T& { return prepared.inverse[e].At(x, y); };
      // The nine values are copied out before the loop below writes through the references into
      // the same planes. The inverse of a symmetric matrix is symmetric, so six entries hold it.
      const Matrix3<T> covariance = {at(0), at(1), at(2), at(1), at(3), at(4), at(2), at(4), at(5)};
      const Matrix3<T> inverse = DUOSCAN_Matrix3Inverse(covariance);
      for (int e = 0; e < kCovarianceEntries; ++e) at(e) = inverse(kEntries[e][0], kEntries[e][1]);
    }
  }
  return Status::kOk;
}

template <typename T>
Status ColorGuide_Filter(MemContext context, const ColorGuide<T>& guide, Plane<const T> src,
                         Plane<T> dst, bool clamp) {
  const int radius = guide.radius;
  std::array<PlaneBuffer<T>, kChannels> slopes;  // the means of I * p, then the fit's slopes
  PlaneBuffer<T> mean, offset;
  RETURN_IF_ERROR(AllocateAll<T>(context, src.size(), slopes));
  RETURN_IF_ERROR(mean.Allocate(context, src.size()));
  RETURN_IF_ERROR(offset.Allocate(context, src.size()));
  RETURN_IF_ERROR(BoxMeanOf(context, src, mean, radius));
  for (int c = 0; c < kChannels; ++c) {
    // `src` is read for the last time in this loop. `dst` is written after it, which is why the
    // two may be one plane.
    RETURN_IF_ERROR(MeanOfProduct<T>(context, radius, guide.channels[c], src, slopes[c]));
  }
  for (int y : src.Rows()) {
    for (int x = 0; x < src.width; ++x) {
      const auto inverse = [&](int e) { return guide.inverse[e].At(x, y); };
      const Matrix3<T> s = {inverse(0), inverse(1), inverse(2), inverse(1), inverse(3),
                            inverse(4), inverse(2), inverse(4), inverse(5)};
      Vector3<T> covariance, mu;
      for (int c = 0; c < kChannels; ++c) {
        mu[c] = guide.means[c].At(x, y);
        // The slopes plane still holds the mean of I * p here and is overwritten with the slope
        // further down, once the three channels of this pixel have been read.
        covariance[c] = slopes[c].At(x, y) - mu[c] * mean.At(x, y);
      }
      const Vector3<T> a = DUOSCAN_Matrix3MulVector(s, covariance);
      for (int c = 0; c < kChannels; ++c) slopes[c].At(x, y) = a[c];
      // This makes the fit pass through the window's means. Over a flat guide the covariances and
      // slopes are about 0, so the offset is the mean of the input and the filter becomes a plain
      // blur.
      offset.At(x, y) = mean.At(x, y) - Dot(a, mu);
    }
  }
  // A pixel lies in many windows, each with its own fit. Averaging the coefficients, not the
  // outputs, lets the last step use the guide at full sharpness.
  for (int c = 0; c < kChannels; ++c)
    RETURN_IF_ERROR(BoxMeanOf(context, slopes[c], slopes[c], radius));
  RETURN_IF_ERROR(BoxMeanOf(context, offset, offset, radius));
  // The first write to `dst`, after the last step that can fail, so an error leaves it as it was.
  Fill(dst, [&](int x, int y) {
    T q = offset.At(x, y);
    for (int c = 0; c < kChannels; ++c) q += slopes[c].At(x, y) * guide.channels[c].At(x, y);
    return clamp ? std::clamp<T>(q, 0, 1) : q;
  });
  return Status::kOk;
}

// The templates are defined in this source file, so other files can link just the types
// instantiated here. A further type needs its own pair of lines and a BoxMeanOf overload.
template Status ColorGuide_Prepare<float>(MemContext, Plane<const Pixel3>, int, float,
                                          ColorGuide<float>&);
template Status ColorGuide_Prepare<double>(MemContext, Plane<const Pixel3>, int, double,
                                           ColorGuide<double>&);
template Status ColorGuide_Filter<float>(MemContext, const ColorGuide<float>&, Plane<const float>,
                                         Plane<float>, bool);
template Status ColorGuide_Filter<double>(MemContext, const ColorGuide<double>&,
                                          Plane<const double>, Plane<double>, bool);

Status ColorGuidedFilter_F64(MemContext context, Plane<const Pixel3> guide, int radius,
                             Plane<double> p, double eps) {
  ColorGuide<double> prepared;
  RETURN_IF_ERROR(ColorGuide_Prepare(context, guide, radius, eps, prepared));
  return ColorGuide_Filter<double>(context, prepared, p, p, true);
}

}  // namespace lumiset
