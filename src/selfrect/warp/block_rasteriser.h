// Fills the blocks of a warp's destination.
#pragma once

#include "selfrect/warp/homography_warp.h"

namespace lumiset {

struct WarpJob {
  ImageDescriptor src;
  ImageDescriptor dst;
  Homography to_source;
  WarpMode mode;
  WarpMargins margins;
  int block_bits;  // a block's side is 2^block_bits pixels
};

// Where a destination pixel comes from. One on or behind the horizon comes from its own place.
Position SourceOf(const Homography& to_source, Point pixel);

// Fills what has a source in one row of blocks, and writes no other rows.
void WarpBlockRow(const WarpJob& job, int block_row);

}  // namespace lumiset
