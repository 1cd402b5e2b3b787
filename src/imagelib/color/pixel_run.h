// The form in which pixels pass from one format to another: a short run with one array a channel.
// Every conversion reads a run, applies a formula to it and writes it, so that a format's layout
// and a formula's arithmetic are each written once, as a loop that vectorises.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "lumiset/records.h"

namespace lumiset {

struct PixelRun {
  static constexpr int kCapacity = 512;

  int count = 0;
  // R, G, B, A or Y, U, V, each at full resolution.
  alignas(32) uint8_t channel[4][kCapacity];
  alignas(32) uint8_t alternating_chroma[kCapacity];  // on its way in or out of packed 4:2:2
};

// Whether the format has one chroma sample for two columns, and for two rows.
bool HalvesChromaColumns(uint32_t format);
bool HalvesChromaRows(uint32_t format);

// Whether it keeps the pixels of a pair together with their chroma, as YUYV does.
bool IsPacked422(uint32_t format);

// Reads run.count pixels from `at` on, of the planes from `first_plane` on, replicating subsampled
// chroma. With halved chroma columns, at.x and the count must be even.
void ReadRun(const ImageDescriptor& image, Point at, int first_plane, PixelRun& run);

// Writes them, taking each chroma sample from the top-left pixel of its block. Blocks that the
// image's edge cuts have none. The run's chroma is spoilt.
void WriteRun(PixelRun& run, const ImageDescriptor& image, Point at, int first_plane);

}  // namespace lumiset
