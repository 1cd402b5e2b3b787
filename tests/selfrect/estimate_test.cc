/*
 * Tests the whole estimate that aligns the rows of a camera pair, from two grey images to a pair
 * of homographies. The fixture holds the thread pool and the result, and its helper fills in the
 * shift limit and a focal length guessed from the width. A call overwrites the shared result, so
 * checks refer to the latest estimate.
 */
#include "selfrect/estimate.h"

#include <gtest/gtest.h>

#include "base/arena.h"
#include "selfrect/pair_warp.h"
#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

constexpr int kMaxShift = 128;

class EstimateTest : public testing::Test {
 protected:
  Status Estimate(ConstPlane8 main, ConstPlane8 aux, MemContext context = kProcessHeap) {
    return Rect_Estimate(pool_.get(), context, main, aux, kMaxShift, 0.8f * main.width, result_);
  }

  PoolOwner pool_{ParallelEngine_Create(kProcessHeap, 2)};
  SelfRectification result_;
};

TEST_F(EstimateTest, UndoesTheDriftOfTheAuxiliaryCamera) {
  const Scene scene = MakeScene({.aux = {.drift = {0.008, -0.004, 0.01}}});
  const Size size = SizeOf(scene.main);
  for (bool with_pool : {true, false}) {
    // From the second round on the pool is null, which makes the same work run without threads.
    if (!with_pool) pool_.reset();
    Arena arena;
    // One arena of the stated work size has to serve both the estimate and the warp that follows.
    ASSERT_OK(arena.Create(kProcessHeap, Rect_WorkSize(size, true)));
    ASSERT_OK(Estimate(LumaOf(scene.main), LumaOf(scene.aux), arena.context()));
    EXPECT_GT(result_.matches.size(), 300u);
    // The cards lie at disparities from 4 to 26, so the spread should be about 22.
    EXPECT_NEAR(result_.max_disparity - result_.min_disparity, 26 - 4, 5);

    // A second look at the warped pair finds its rows aligned.
    const auto main = TestPlane8::CopyOf(LumaOf(scene.main));
    const auto aux = TestPlane8::CopyOf(LumaOf(scene.aux));
    ASSERT_OK(Rect_ApplyToPair(pool_.get(), arena.context(),
                               {LumaOf(scene.main), main, LumaOf(scene.aux), aux}, result_.main,
                               result_.aux));
    // Reads the result by reference: before the second estimate it measures the correction found
    // for the drift, and after it what is left over.
    const auto row_offset = [&](Position at) {
      return HomographyApply(result_.main, at).y - HomographyApply(result_.aux, at).y;
    };
    EXPECT_GT(std::abs(row_offset({320, 240})), 3);
    ASSERT_OK(Estimate(main, aux));
    for (Position at : {Position{50, 50}, {590, 50}, {320, 240}, {50, 430}, {590, 430}}) {
      EXPECT_NEAR(row_offset(at), 0, 0.3);
    }
  }
}

TEST_F(EstimateTest, AcceptsAPerfectlyAlignedPair) {
  const Scene scene = MakeScene({.size = {160, 120}});
  // Both views are the same image, so the disparity must be zero and the rows must stay where they
  // are.
  ExpectSurvivesOutOfMemory([&] { return Estimate(LumaOf(scene.main), LumaOf(scene.main)); });
  EXPECT_NEAR(result_.min_disparity, 0, 1);
  EXPECT_NEAR(result_.max_disparity, 0, 1);
  EXPECT_NEAR(HomographyApply(result_.aux, {10, 20}).y, 20, 1e-6);
}

TEST_F(EstimateTest, RefusesPairsWithoutEnoughCorners) {
  const auto flat = TestPlane8::Of({100, 80}, [](int, int) { return 90; });
  EXPECT_EQ(Estimate(flat, flat), Status::kUnusableScene);
  // These are noise, so texture is not lacking; the images are too small to give enough corners.
  for (Size size : {Size{1, 1}, {19, 300}, {20, 20}, {33, 35}}) {
    const auto noise = TestPlane8::Noise(size, 1);
    EXPECT_EQ(Estimate(noise, noise), Status::kUnusableScene);
  }
  // Corners against pure black are no scene points.
  const auto squares = [](int dark) {
    // Squares of 16 pixels repeat every 32. The ramp makes neighbours in a row differ by 16 grey
    // levels, so that they can be told apart.
    return TestPlane8::Of(
        {200, 200}, [=](int x, int y) { return x % 32 < 16 && y % 32 < 16 ? 100 + x / 2 : dark; });
  };
  EXPECT_EQ(Estimate(squares(0), squares(0)), Status::kUnusableScene);
  EXPECT_TRUE(result_.matches.empty());
  // Raising the background from 0 to 1 is the one change, which shows that pure black caused the
  // refusal.
  EXPECT_OK(Estimate(squares(1), squares(1)));
}

}  // namespace
}  // namespace lumiset
