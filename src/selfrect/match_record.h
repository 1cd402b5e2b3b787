// One scene point as both cameras see it.
#pragma once

namespace lumiset {

// Columns and rows, in pixels unless said otherwise.
struct MatchRecord {
  float main_x;
  float main_y;
  float aux_x;
  float aux_y;
};

}  // namespace lumiset
