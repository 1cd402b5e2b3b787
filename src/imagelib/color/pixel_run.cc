/*
 * Moves short runs of pixels between an image's planes and one array a channel. ReadRun and
 * WriteRun look up the format's plane layout and its order of letters, find each plane's address
 * with SampleAt, and let MoveGroups choose a loop for the number of letters. Packed 4:2:2 takes
 * two steps, with the alternating chroma array between them. The caller sets run.count, at most
 * kCapacity, before either call. Writing squeezes the chroma in place, so anything else that needs
 * it must come first.
 */
#include "imagelib/color/pixel_run.h"

#include <array>
#include <cstring>
#include <string_view>

#include "imagelib/image.h"

namespace lumiset {
namespace {

// The order of the channels in each plane. Packed 4:2:2 alternates luma with chroma ('C'), whose
// own order stands second.
using ChannelOrder = std::array<std::string_view, 3>;

constexpr ChannelOrder OrderOf(uint32_t format) {
  // clang-format off
  switch (format) {
    case TD_COLOR_FMT_BGR565:
    case TD_COLOR_FMT_BGR24:  return {"BGR"};
    case TD_COLOR_FMT_RGB565:
    case TD_COLOR_FMT_RGB24:  return {"RGB"};
    case TD_COLOR_FMT_BGRA32: return {"BGRA"};
    case TD_COLOR_FMT_ARGB32: return {"ARGB"};
    case TD_COLOR_FMT_RGBA32: return {"RGBA"};
    case TD_COLOR_FMT_YUV24:  return {"YUV"};
    case TD_COLOR_FMT_YUYV:   return {"YC", "UV"};
    case TD_COLOR_FMT_YVYU:   return {"YC", "VU"};
    case TD_COLOR_FMT_UYVY:   return {"CY", "UV"};
    case TD_COLOR_FMT_VYUY:   return {"CY", "VU"};
    case TD_COLOR_FMT_NV12:
    case TD_COLOR_FMT_NV16:   return {"Y", "UV"};
    case TD_COLOR_FMT_NV21:   return {"Y", "VU"};
    case TD_COLOR_FMT_YV12:
    case TD_COLOR_FMT_YV24:   return {"Y", "V", "U"};
    default:                  return {"Y", "U", "V"};
  }
  // clang-format on
}

// Y, U and V stand four places after R, G and B in the string, so the remainder maps both families
// to the same arrays: 'B' is 2, and 'V' is 6 % 4 = 2. A letter that is in neither the string nor
// the test for 'C' must not be passed.
uint8_t* ChannelOf(PixelRun& run, char letter) {
  constexpr std::string_view kLetters = "RGBAYUV";
  return letter == 'C' ? run.alternating_chroma : run.channel[kLetters.find(letter) % 4];
}

enum class Direction { kSplit, kMerge };

template <Direction kDirection, int kChannels>
void Interleave(uint8_t* __restrict bytes, uint8_t* __restrict a, uint8_t* __restrict b,
                uint8_t* __restrict c, uint8_t* __restrict d, int count) {
  const auto move = [](uint8_t& in_image, uint8_t& in_run) {
    kDirection == Direction::kSplit ? in_run = in_image : in_image = in_run;
  };
  for (int x = 0; x < count; ++x) {
    uint8_t* group = bytes + kChannels * x;
    move(group[0], a[x]);
    if constexpr (kChannels > 1) move(group[1], b[x]);
    if constexpr (kChannels > 2) move(group[2], c[x]);
    if constexpr (kChannels > 3) move(group[3], d[x]);
  }
}

// Moves `count` groups of bytes in the given order into the run's channels, or back.
template <Direction kDirection>
void MoveGroups(uint8_t* bytes, std::string_view order, int count, PixelRun& run) {
  // Indexed by the number of letters less one, so an order must have 1 to 4 of them. Channels
  // without a letter stay null, and the chosen loop does not touch them.
  constexpr std::array kLoops = {Interleave<kDirection, 1>, Interleave<kDirection, 2>,
                                 Interleave<kDirection, 3>, Interleave<kDirection, 4>};
  uint8_t* channels[4] = {};
  for (size_t k = 0; k < order.size(); ++k) channels[k] = ChannelOf(run, order[k]);
  kLoops[order.size() - 1](bytes, channels[0], channels[1], channels[2], channels[3], count);
}

void DoubleSamples(uint8_t* samples, int pairs) {
  uint8_t halved[PixelRun::kCapacity / 2];
  // The source must be copied first, as the doubled samples overwrite it: 10, 20 becomes 10, 10,
  // 20, 20, and the second 10 lands where the 20 was.
  std::memcpy(halved, samples, sizeof(halved));
  for (int x = 0; x < pairs; ++x) samples[2 * x] = samples[2 * x + 1] = halved[x];
}

void KeepEvenSamples(uint8_t* samples, int pairs) {
  uint8_t halved[PixelRun::kCapacity / 2];
  for (int x = 0; x < pairs; ++x) halved[x] = samples[2 * x];
  std::memcpy(samples, halved, pairs);
}

void Write565(PixelRun& run, std::string_view order, uint8_t* __restrict out) {
  const uint8_t* high = ChannelOf(run, order[0]);
  const uint8_t* middle = ChannelOf(run, order[1]);
  const uint8_t* low = ChannelOf(run, order[2]);
  for (int x = 0; x < run.count; ++x) {
    // Keeps the top 5, 6 and 5 bits. For 255, 128 and 8 the word is 31 << 11 | 32 << 5 | 1 =
    // 0xFC01, stored low byte first as 01 FC.
    const int word = high[x] >> 3 << 11 | middle[x] >> 2 << 5 | low[x] >> 3;
    out[2 * x] = static_cast<uint8_t>(word);
    out[2 * x + 1] = static_cast<uint8_t>(word >> 8);
  }
}

// The shifts turn a pixel position into a sample position: in NV12, pixel (6, 5) has its chroma in
// row 2, at byte 2 * 3 = 6.
uint8_t* SampleAt(const ImageDescriptor& image, int index, PlaneLayout layout, Point at) {
  return image.plane[index] + ptrdiff_t{image.pitch[index]} * (at.y >> layout.y_shift) +
         layout.bytes * (at.x >> layout.x_shift);
}

}  // namespace

// Relies on the four packed codes being consecutive, with YUYV the lowest and VYUY the highest.
bool IsPacked422(uint32_t format) {
  return format >= TD_COLOR_FMT_YUYV && format <= TD_COLOR_FMT_VYUY;
}

bool HalvesChromaColumns(uint32_t format) {
  // Packed 4:2:2 has to be asked for separately: its layout is a single plane of 2 bytes a pixel,
  // which shows no shift.
  return IsPacked422(format) || LayoutOf(format).planes[1].x_shift > 0;
}

bool HalvesChromaRows(uint32_t format) { return LayoutOf(format).planes[1].y_shift > 0; }

void ReadRun(const ImageDescriptor& image, Point at, int first_plane, PixelRun& run) {
  const FormatLayout layout = LayoutOf(image.format);
  const ChannelOrder order = OrderOf(image.format);
  for (int k = first_plane; k < layout.plane_count; ++k) {
    const PlaneLayout plane = layout.planes[k];
    MoveGroups<Direction::kSplit>(SampleAt(image, k, plane, at), order[k],
                                  run.count >> plane.x_shift, run);
  }
  const int pairs = run.count / 2;
  // The plane loop has left luma in its channel and the chroma still mixed. This second split
  // needs that result, and must itself come before the doubling, which expects U and V apart.
  if (IsPacked422(image.format)) {
    MoveGroups<Direction::kSplit>(ChannelOf(run, 'C'), order[1], pairs, run);
  }
  if (HalvesChromaColumns(image.format)) {
    for (const char letter : {'U', 'V'}) DoubleSamples(ChannelOf(run, letter), pairs);
  }
}

void WriteRun(PixelRun& run, const ImageDescriptor& image, Point at, int first_plane) {
  const FormatLayout layout = LayoutOf(image.format);
  const ChannelOrder order = OrderOf(image.format);
  if (image.format == TD_COLOR_FMT_BGR565 || image.format == TD_COLOR_FMT_RGB565) {
    return Write565(run, order[0], SampleAt(image, 0, layout.planes[0], at));
  }

  // With halved chroma rows, the upper row of a complete pair writes the chroma. At height 5 these
  // are rows 0 and 2; row 4 has no partner, and the plane has just 5 >> 1 = 2 chroma rows.
  const bool has_chroma =
      !HalvesChromaRows(image.format) || (at.y % 2 == 0 && at.y + 1 < image.height);
  const int pairs = run.count / 2;
  // The chroma must be thinned before it is merged, since the loops below take `pairs` samples
  // from the front of each array.
  if (has_chroma && HalvesChromaColumns(image.format)) {
    for (const char letter : {'U', 'V'}) KeepEvenSamples(ChannelOf(run, letter), pairs);
  }
  if (IsPacked422(image.format)) {
    MoveGroups<Direction::kMerge>(ChannelOf(run, 'C'), order[1], pairs, run);
  }
  for (int k = first_plane; k < (has_chroma ? layout.plane_count : 1); ++k) {
    const PlaneLayout plane = layout.planes[k];
    MoveGroups<Direction::kMerge>(SampleAt(image, k, plane, at), order[k],
                                  run.count >> plane.x_shift, run);
  }
}

}  // namespace lumiset
