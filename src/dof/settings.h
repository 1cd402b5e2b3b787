// What can be set about a depth-of-field render. The defaults are the still engine's.
#pragma once

namespace lumiset {

// The render mode that shows the part in focus on black; every other one blurs.
inline constexpr int kRenderModeCutOut = 6;

// The prepare option that keeps the masked blend, smooths the levels nearer to the focus and draws
// grain at full size.
inline constexpr int kPrepareFine = 1;

enum GrainMode { kNoGrain = 0, kSourceDetailGrain = 1, kSyntheticGrain = 2 };

struct GrainSettings {
  int mode = kNoGrain;

  // Source detail: what differs from its box mean by at most the limit.
  int detail_limit = 3;
  int box_radius = 2;

  // Synthetic grain.
  float sigma = 3;          // in grey levels, up to 20
  float density = 0;        // the share of pixels WITHOUT grain, below 1
  bool everywhere = true;   // and not only on what is blurred
  int noise_smoothing = 0;  // 1 corner median, 2 cross median, 3 Gaussian
};

// What makes a highlight a small compact spot, and the region that it lies in a light.
struct SpotSettings {
  int brightness = 5;      // of the region, above 195
  int greatest_area = 15;  // of the spot, in 100000ths of the picture
  int least_area = 20;     // in working pixels
  float bright_area_factor = 5;
  float max_aspect = 3;
  float min_fill = 0.35f;
};

struct DofSettings {
  bool MasksTheBlend() const { return !full_blend || prepare_option == kPrepareFine; }

  int render_mode = 0;
  float alt_threshold_factor = 1;  // how many level steps the cut-out keeps

  int prepare_option = 0;
  int pre_blur = 0;             // 1, 2 or 3 blurs the source IN PLACE, 3, 5 or 7 pixels wide
  bool full_size_work = false;  // blur at the source's size, not at half of it

  float strength = 1.4f;    // the exponent of the curve from depth to blur level
  int near_gain = 13;       // on the levels in front of the focus, in sixteenths
  int near_cap_tenths = 6;  // their limit, in tenths of the top level
  bool full_blend = false;  // blend between kernels everywhere, not only around highlights

  int highlight_spread = 3;  // the brightest percent of the luma range that count as highlights
  int highlight_gain = 64;   // the highlight value of white
  bool spot_option = false;  // keep highlights only on small compact spots

  SpotSettings spots;
  GrainSettings grain;
};

}  // namespace lumiset
