// How each format code lays its pixels out in planes.
#pragma once

#include <array>
#include <cstdint>

#include "lumiset/records.h"

namespace lumiset {

// A plane has one sample of `bytes` bytes for each block of 2^x_shift by 2^y_shift pixels.
struct PlaneLayout {
  // For interleaved chroma a sample is the whole pair, so 2 bytes.
  int bytes = 0;
  int x_shift = 0;
  int y_shift = 0;
};

struct FormatLayout {
  int plane_count = 0;  // 0 for an unknown code
  std::array<PlaneLayout, 3> planes = {};
};

// Callers loop up to plane_count and may also read the shifts of planes that the format lacks,
// which are 0. Packed 4:2:2 counts as 2 bytes a pixel, so its halved chroma does not show here.
constexpr FormatLayout LayoutOf(uint32_t format) {
  constexpr auto packed = [](int bytes) { return FormatLayout{1, {{{bytes}}}}; };
  constexpr auto planar = [](int x_shift, int y_shift) {
    return FormatLayout{3, {{{1}, {1, x_shift, y_shift}, {1, x_shift, y_shift}}}};
  };
  constexpr auto semi_planar = [](int x_shift, int y_shift) {
    // The pair's 2 bytes offset the halved columns: an NV12 chroma row for 6 pixels has (6 >> 1) *
    // 2 = 6 bytes.
    return FormatLayout{2, {{{1}, {2, x_shift, y_shift}}}};
  };
  switch (format) {
    case TD_COLOR_FMT_GRAY:
      return packed(1);
    case TD_COLOR_FMT_BGR565:
    case TD_COLOR_FMT_RGB565:
    case TD_COLOR_FMT_YUYV:
    case TD_COLOR_FMT_YVYU:
    case TD_COLOR_FMT_UYVY:
    case TD_COLOR_FMT_VYUY:
      return packed(2);
    case TD_COLOR_FMT_BGR24:
    case TD_COLOR_FMT_RGB24:
    case TD_COLOR_FMT_YUV24:
      return packed(3);
    case TD_COLOR_FMT_BGRA32:
    case TD_COLOR_FMT_ARGB32:
    case TD_COLOR_FMT_RGBA32:
    case TD_COLOR_FMT_32BIT:
      return packed(4);
    case TD_COLOR_FMT_I420:
    case TD_COLOR_FMT_YV12:
      return planar(1, 1);
    case TD_COLOR_FMT_I440:
      return planar(0, 1);
    case TD_COLOR_FMT_I422:
      return planar(1, 0);
    case TD_COLOR_FMT_I444:
    case TD_COLOR_FMT_YV24:
      return planar(0, 0);
    case TD_COLOR_FMT_NV12:
    case TD_COLOR_FMT_NV21:
      return semi_planar(1, 1);
    case TD_COLOR_FMT_NV16:
    case TD_COLOR_FMT_NV61:
      return semi_planar(1, 0);
    case TD_COLOR_FMT_YVU410SP:
      return semi_planar(2, 2);
    default:
      // Without planes, loops over an unknown format do nothing, so callers that must reject one
      // have to test for it.
      return {};
  }
}

// NV16 and NV61 do not count, as their chroma keeps its full height.
constexpr bool IsSemiPlanar420(uint32_t format) {
  return format == TD_COLOR_FMT_NV12 || format == TD_COLOR_FMT_NV21;
}

constexpr bool IsPacked24(uint32_t format) {
  return format == TD_COLOR_FMT_BGR24 || format == TD_COLOR_FMT_RGB24;
}

}  // namespace lumiset
