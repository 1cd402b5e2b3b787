/*
 * Turns a stereo pair into a disparity plane and a validity plane, then packs both into tiles. The
 * steps share these planes and depend on their order: filling reads the validity that matching
 * left, the median smooths the filled values, and only then may the validity be overwritten. The
 * planes are reused for every pair, so an engine handles one pair at a time. Supports must accept
 * the configuration before construction, and Fits each image before Compute, which checks neither.
 */
#include "depth_engine.h"

#include <algorithm>
#include <cstring>

namespace cvp {
namespace {

constexpr int kTileSide = 4;
constexpr uint32_t kMaxSide = 2048;

// By value: choosing between references, as the standard ones do, keeps the loop from vectorising.
uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
uint8_t Max(uint8_t a, uint8_t b) { return a < b ? b : a; }
uint8_t Median(uint8_t a, uint8_t b, uint8_t c) { return Max(Min(a, b), Min(Max(a, b), c)); }

// With each column sorted, the median of nine is that of the greatest low, the middle middle and
// the least high.
void MedianRow(const uint8_t* __restrict in, int width, uint8_t* __restrict out) {
  for (int x = 1; x < width - 1; ++x) {
    uint8_t low = 0;
    uint8_t high = 255;
    uint8_t middles[3];
    for (int i = 0; i < 3; ++i) {
      const uint8_t* column = in + x + i - 1;
      low = Max(low, Min(Min(column[-width], column[0]), column[width]));
      high = Min(high, Max(Max(column[-width], column[0]), column[width]));
      middles[i] = Median(column[-width], column[0], column[width]);
    }
    // With columns (1,2,9), (3,4,5) and (6,7,8) the greatest low is 6, the middle middle 4 and the
    // least high 5; their median, 5, is that of all nine.
    out[x] = Median(low, Median(middles[0], middles[1], middles[2]), high);
  }
}

}  // namespace

bool DepthEngine::Supports(const DfsConfig& config) {
  const auto is_side = [](uint32_t side) {
    return side > 0 && side <= kMaxSide && side % kTileSide == 0;
  };
  // The sum is taken in 64 bits so that it cannot wrap. Offset 0 with 256 disparities reaches 255
  // and passes; offset 1 with 256 would need 256 and is refused.
  return is_side(config.left.width) && is_side(config.left.height) &&
         config.right.width == config.left.width && config.right.height == config.left.height &&
         config.max_disparity > 0 &&
         uint64_t{config.disparity_offset} + config.max_disparity <= 256;
}

DepthEngine::DepthEngine(const DfsConfig& config)
    : config_(config),
      width_(config.left.width),
      height_(config.left.height),
      matcher_(width_, height_, config.disparity_offset, config.max_disparity),
      disparity_(width_ * height_),
      unfiltered_(disparity_),
      valid_(disparity_) {}

DfsOutputSizes DepthEngine::OutputSizes() const {
  const uint32_t pixels = width_ * height_;
  // The division is exact, because sides that are multiples of 4 give a multiple of 16 pixels.
  return {pixels, pixels / 8};
}

bool DepthEngine::Fits(const CvpImage& image) const {
  return image.buffer && image.info.width == config_.left.width &&
         image.info.height == config_.left.height && image.info.stride >= image.info.width;
}

void DepthEngine::Compute(const CvpImage& left, const CvpImage& right, CostLimits limits,
                          const DfsOutput& output) {
  matcher_.Match({left.buffer, left.info.stride}, {right.buffer, right.info.stride}, limits,
                 disparity_.data(), valid_.data());
  if (config_.occlusion_filling) FillOcclusions();
  if (config_.median_filter) FilterMedian();
  if (!config_.occlusion_mask) std::fill(valid_.begin(), valid_.end(), 1);
  WriteTiles(output);
}

void DepthEngine::FilterMedian() {
  // The filter needs neighbours that it has not yet changed, hence the copy. The outermost rows
  // and columns are not filtered and keep their values.
  unfiltered_ = disparity_;
  for (int y = 1; y < height_ - 1; ++y)
    MedianRow(&unfiltered_[y * width_], width_, &disparity_[y * width_]);
}

// What only one camera sees is background, so of the two neighbours the farther is taken.
void DepthEngine::FillOcclusions() {
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = &disparity_[y * width_];
    const uint8_t* valid = &valid_[y * width_];
    for (int first = 0; first < width_; ++first) {
      // The run of invalid pixels is [first, end), empty if `first` is itself valid. Continuing
      // after `end` is right because that pixel is valid.
      const int end = std::find(valid + first, valid + width_, 1) - valid;
      // A row without any valid pixel has nothing to copy from and stays as matched.
      if (first > 0 || end < width_) {
        // A smaller disparity is farther, so 255 for a missing neighbour lets the other win.
        // Between 12 and 7 the gap becomes 7.
        const uint8_t farther =
            std::min<uint8_t>(first > 0 ? row[first - 1] : 255, end < width_ ? row[end] : 255);
        std::fill(row + first, row + end, farther);
      }
      first = end;
    }
  }
}

void DepthEngine::WriteTiles(const DfsOutput& output) const {
  uint8_t* bytes = output.disparity;
  uint8_t* bits = output.occlusion;
  for (int top = 0; top < height_; top += kTileSide) {
    for (int left = 0; left < width_; left += kTileSide) {
      uint32_t mask = 0;
      for (int row = 0; row < kTileSide; ++row, bytes += kTileSide) {
        const int start = (top + row) * width_ + left;
        std::memcpy(bytes, &disparity_[start], kTileSide);
        // Marks must be 0 or 1, or they would spill into other pixels' bits. Row 2, x 1 sets bit
        // 9, which is bit 1 of the tile's second byte.
        for (int x = 0; x < kTileSide; ++x) mask |= valid_[start + x] << (row * kTileSide + x);
      }
      *bits++ = mask;
      *bits++ = mask >> 8;
    }
  }
}

}  // namespace cvp
