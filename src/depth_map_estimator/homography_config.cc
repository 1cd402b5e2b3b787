/*
 * Stores an estimator's pair of homographies and its disparity range as text, and loads them
 * again. Writing puts the working size first, because the homographies act on pixel positions and
 * mean nothing without it. Reading parses everything into locals, puts the range in order, and
 * converts both to the present working size if the stored one differs. The estimator is assigned
 * only after the last check, so the two fields change together or not at all.
 */
#include "depth_map_estimator/homography_config.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "depth_map_estimator/context.h"
#include "linear_algebra/duoscan_matrix.h"

namespace lumiset {
namespace {

constexpr char kHomographyFormat[] = "%.12f %.12f %.12f %.12f %.12f %.12f %.12f %.12f %.12f\n";
// Each %lf skips white space, line ends included, so reading depends on the order of the numbers
// and not on how they are split into lines.
constexpr char kHomographyScan[] = "%lf %lf %lf %lf %lf %lf %lf %lf %lf";
constexpr int kHomographyValues = 9;

using FileOwner = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

bool WriteHomography(std::FILE* file, const Homography& h) {
  const auto& e = h.elements;
  return std::fprintf(file, kHomographyFormat, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7],
                      e[8]) > 0;
}

bool ReadHomography(std::FILE* file, Homography& h) {
  auto& e = h.elements;
  return std::fscanf(file, kHomographyScan, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &e[6], &e[7],
                     &e[8]) == kHomographyValues;
}

// Returns false so that a caller can report and leave in one statement.
bool Fail(const char* message) {
  std::puts(message);
  return false;
}

// A homography of positions in an image of one size, for positions in the same image scaled by
// `scale`.
Homography Rescaled(const Homography& h, double scale) {
  // Read from right to left, the product brings a position down to the size `h` knows, applies
  // `h`, and scales the outcome back. At a scale of 2, a translation of 6 pixels becomes 12, the
  // upper left 2 x 2 part is unchanged, and the first two terms of the bottom row are halved.
  const Homography to = {scale, 0, 0, 0, scale, 0, 0, 0, 1};
  const Homography from = {1 / scale, 0, 0, 0, 1 / scale, 0, 0, 0, 1};
  return DUOSCAN_Matrix3Mul(DUOSCAN_Matrix3Mul(to, h), from);
}

}  // namespace

bool HomographyConfig_Write(const char* path, const DepthMapEstimator& estimator) {
  // Opening for writing empties an existing file, so a later failure does not bring its old
  // contents back.
  FileOwner file(std::fopen(path, "wt"), &std::fclose);
  if (!file) return false;
  const Size size = estimator.working_size;
  const HomographyPair& h = estimator.rectification.homographies;
  const DisparityRange range = estimator.rectification.range;
  // The chain stops at the first write that fails. The file is closed afterwards in either case,
  // and released from its owner for that, so it is not closed twice.
  const bool written = std::fprintf(file.get(), "%d %d\n", size.width, size.height) > 0 &&
                       WriteHomography(file.get(), h.first) &&
                       WriteHomography(file.get(), h.second) &&
                       std::fprintf(file.get(), "%d %d\n", range.min, range.max) > 0;
  // Only a close that succeeds says that the bytes reached the file.
  return std::fclose(file.release()) == 0 && written;
}

bool HomographyConfig_Read(const char* path, DepthMapEstimator& estimator) {
  FileOwner file(std::fopen(path, "r"), &std::fclose);
  if (!file) return Fail("failed to open the config file!");
  Size stored;
  if (std::fscanf(file.get(), "%d %d", &stored.width, &stored.height) != 2) {
    return Fail("reading the size of the used rectified image failed!");
  }
  HomographyPair h;
  if (!ReadHomography(file.get(), h.first)) {
    return Fail("reading the homography transformation of the left image failed!");
  }
  if (!ReadHomography(file.get(), h.second)) {
    return Fail("reading the homography transformation of the right image failed!");
  }
  DisparityRange range;
  if (std::fscanf(file.get(), "%d %d", &range.min, &range.max) != 2) return false;
  // A file with the ends of the range reversed is accepted and put in order.
  if (range.max < range.min) std::swap(range.min, range.max);

  const Size working = estimator.working_size;
  if (stored != working) {
    // The height expected at the stored width, rounded down, must match exactly. For a working
    // size of 500 x 375 and a stored width of 1000 it is 750, so 1000 x 751 is refused. The
    // product is taken in 64 bits, and the test of the widths prevents a division by zero.
    const int64_t matching_height = working.width > 0 && stored.width > 0
                                        ? int64_t{stored.width} * working.height / working.width
                                        : -1;
    if (matching_height != stored.height) {
      return Fail("reading the homograph transformation of the right image failed!");
    }
    // Disparities are pixels and scale with the width. From 1000 to 500 the scale is 0.5, and a
    // range of -31..90 becomes -15..45, as the casts truncate toward zero.
    const double scale = static_cast<double>(working.width) / stored.width;
    h = {Rescaled(h.first, scale), Rescaled(h.second, scale)};
    range = {static_cast<int>(range.min * scale), static_cast<int>(range.max * scale)};
  }
  estimator.rectification.homographies = h;
  estimator.rectification.range = range;
  return true;
}

}  // namespace lumiset
