/*
 * Checks the matching of one luma plane's brightness to another's, and the logarithmic lookup
 * table. ToneMatch_Pair changes its second plane in place, so the cases compare that plane with
 * the reference or with its own former level.
 */
#include "still/capture/tone_match.h"

#include <algorithm>
#include <cmath>

#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

// Large enough to be sampled.
TestPlane8 Ramp(double gamma) {
  return TestPlane8::Of({1000, 8}, [&](int x, int) { return 255 * std::pow(x / 1000.0, gamma); });
}

double MeanOf(ConstPlane8 plane) { return MeanIn(plane, Rect::Of(plane.size())); }

TEST(ToneMatch, BringsTheMeansTogetherAndKeepsTheOrder) {
  const TestPlane8 reference = Ramp(1);
  for (double gamma : {0.5, 0.8, 1.3, 2.0}) {
    const TestPlane8 adjusted = Ramp(gamma);
    ToneMatch_Pair(reference, adjusted);
    EXPECT_NEAR(MeanOf(adjusted), MeanOf(reference), 3) << "gamma " << gamma;
    // A tone curve must never swap two levels, so a rising ramp has to stay sorted.
    EXPECT_TRUE(std::is_sorted(adjusted.Row(7), adjusted.Row(7) + adjusted.width));
    EXPECT_TRUE(adjusted.PaddingIntact());
  }
}

TEST(ToneMatch, LeavesLessThanFivePercentAlone) {
  // A flat plane measures one below its level.
  const auto matched = [](int reference, int level) {
    const auto flat = [](int value) {
      return TestPlane8::Of({32, 32}, [&](int, int) { return value; });
    };
    const TestPlane8 adjusted = flat(level);
    ToneMatch_Pair(flat(reference), adjusted);
    return int{adjusted.At(0, 0)};
  };
  // Measured as 100 and 104, the planes differ by 4 percent and nothing happens. A level of 106
  // measures 105, which is 5 percent, and is corrected.
  EXPECT_EQ(matched(101, 105), 105);
  EXPECT_LE(matched(101, 106), 103);
  // Nothing reaches black, so the search ends at its strongest curve.
  EXPECT_NEAR(matched(0, 128), 255 * std::pow(128 / 255.0, 2.3), 1);
}

TEST(ToneLutLog, LiftsShadowsAndSaturatesAtBeta) {
  const LevelTable lut = ToneLut_Log(1.6, 224);
  EXPECT_EQ((std::array{lut[0], lut[1], lut[112], lut[223], lut[224], lut[255]}),
            (std::array<uint8_t, 6>{1, 1, 142, 254, 255, 255}));
  // With a first argument of 1 the curve leaves level 100 as it is, although beta is still 224.
  EXPECT_EQ(ToneLut_Log(1, 224)[100], 100);
}

}  // namespace
}  // namespace lumiset
