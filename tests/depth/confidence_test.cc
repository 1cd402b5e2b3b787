/*
 * Runs the weight adjustments on small planes and checks single pixels or the whole result. Both
 * functions change the weights in place, so each case starts from a fresh plane.
 */
#include "depth/confidence.h"

#include "fixtures.h"

namespace lumiset {
namespace {

TEST(FillZerosWithOne, LeavesOtherWeights) {
  auto weights = TestPlane<int32_t>::Of({19, 3}, [](int x, int) { return x % 2 * 900; });
  FillZerosWithOne(weights);
  EXPECT_TRUE(SamePlanes(
      weights, TestPlane<int32_t>::Of({19, 3}, [](int x, int) { return x % 2 ? 900 : 1; })));
}

TEST(CentrePrior, FadesTheCornersOfEitherOrientation) {
  auto wide = Uniform({800, 600}, kConfidentWeight), tall = Uniform({600, 800}, kConfidentWeight);
  CentrePrior({}, false, wide);
  CentrePrior({}, false, tall);
  const struct {
    int x, y, weight;
  } cases[] = {{0, 0, 1},        {799, 599, 1},     {0, 300, 16384},
               {50, 100, 14563}, {750, 500, 14563}, {100, 0, 16384}};
  for (const auto& c : cases) {
    EXPECT_EQ(wide.At(c.x, c.y), c.weight) << c.x << ", " << c.y;
    // Swapped coordinates must give the same weight, as the tall plane is the wide one transposed.
    EXPECT_EQ(tall.At(c.y, c.x), c.weight) << c.x << ", " << c.y;
  }
}

TEST(CentrePrior, WithTheFaceCheckNeedsFacesThatAreAllSmall) {
  // The first face is small enough for the prior to apply. The second is only 5 wide but 19 high,
  // and that alone switches the prior off, as does having no face.
  const FaceRect faces[] = {{0, 0, 17, 17}, {0, 0, 5, 19}};
  for (int count : {0, 1, 2}) {
    auto weights = Uniform({100, 50}, 99);
    CentrePrior({faces, nullptr, count}, true, weights);
    EXPECT_EQ(weights.At(0, 0), count == 1 ? 1 : 99);
  }
}

}  // namespace
}  // namespace lumiset
