/*
 * Replaces each label by a weighted median of the square window around it, with weights that
 * follow the colour similarity given by the guide's means and covariances. Those must be filled in
 * beforehand. Bands write separate rows but read labels up to `radius` rows beyond them, so `out`
 * must be a plane of its own. Pixels within `radius` of the border are not written.
 */
#include "depth_map_estimator/image_process/weighted_median.h"

#include "linear_algebra/duoscan_matrix.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kBins = 128;
constexpr int kLevelsPerBin = 2;
constexpr float kLeastTrace = 0.01f;
constexpr float kCovarianceEps = 0.0001f;
constexpr float kMedianShare = 0.5f;
constexpr int kBands = 4;

}  // namespace

void WeightedMedian_Band(const WeightedMedianGuide& guide, int radius, ConstPlane8 labels,
                         Plane8 out, RowRange rows) {
  const float window = static_cast<float>((2 * radius + 1) * (2 * radius + 1));
  for (int y : rows) {
    for (int x = radius; x < labels.width - radius; ++x) {
      const auto cov = [&](int e) { return guide.covariance[e].At(x, y); };
      // Where the guide is nearly flat, `out` keeps what it held.
      if (cov(0) + cov(3) + cov(5) < kLeastTrace) continue;
      // The six planes are the upper triangle of a symmetric matrix, row by row.
      const Matrix3<float> s = DUOSCAN_Matrix3Inversef({cov(0) + kCovarianceEps, cov(1), cov(2),
                                                        cov(1), cov(3) + kCovarianceEps, cov(4),
                                                        cov(2), cov(4), cov(5) + kCovarianceEps});
      Vector3<float> mu, d;
      for (int c = 0; c < 3; ++c) {
        mu[c] = guide.means[c].At(x, y);
        d[c] = guide.channels[c].At(x, y) - mu[c];
      }
      // The centre's side of the kernel is the same for every neighbour.
      const Vector3<float> sd = DUOSCAN_Matrix3MulVectorf(Transposed(s), d);
      std::array<float, kBins> histogram = {};
      for (int j = y - radius; j <= y + radius; ++j) {
        for (int i = x - radius; i <= x + radius; ++i) {
          Vector3<float> e;
          for (int c = 0; c < 3; ++c) e[c] = guide.channels[c].At(i, j) - mu[c];
          // If the means are taken over this same window, the differences e cancel and the weights
          // add up to 1, which makes kMedianShare one half.
          histogram[labels.At(i, j) / kLevelsPerBin] +=
              (3 + DUOSCAN_Vector3Dotf(sd, e)) / (3 * window);
        }
      }
      int bin = kBins - 1;
      // Adds from the highest bin down. Shares of 0.3, 0.3 and 0.4 in bins 40, 30 and 10 stop at
      // bin 30, which writes 61.
      for (float sum = histogram[bin]; sum < kMedianShare && bin > 0;) sum += histogram[--bin];
      out.At(x, y) = static_cast<uint8_t>(kLevelsPerBin * bin + 1);
    }
  }
}

Status WeightedMedian_Filter(ParallelEngine* pool, const WeightedMedianGuide& guide, int radius,
                             ConstPlane8 labels, Plane8 out) {
  const int height = labels.height;
  // No row has a full window, so nothing is written.
  if (2 * radius >= height) return Status::kOk;
  // Evens out the bands after the border is removed: height 100 and radius 4 start at 4, 27, 50
  // and 73 and end at 96, 23 rows each.
  const int first_rows[kBands] = {radius, height / 4 + radius / 2, height / 2,
                                  3 * (height / 4) - radius / 2};
  const Bands bands =
      Bands::StartingAt(kBands, height - radius, [&](int k) { return first_rows[k]; });
  return ForEachBand(pool, bands,
                     [&](RowRange rows) { WeightedMedian_Band(guide, radius, labels, out, rows); });
}

}  // namespace lumiset
