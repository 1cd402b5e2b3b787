/*
 * Runs the whole stereo matcher on a made-up scene with three cards at known disparities. Matcher
 * bundles the input views, the parameters and the output planes, so a test builds one, changes a
 * field and calls Run. The first test looks at the quality and consistency of the outputs, the
 * second at which inputs are refused and with what status.
 */
#include "depth/matching/pipeline.h"

#include <functional>

#include "fixtures.h"
#include "support/scene.h"

namespace lumiset {
namespace {

struct Matcher {
  // The input holds crops of the scene's pictures rather than copies, so the scene must outlive
  // the Matcher. Chroma has half the luma size in each direction and is cropped to match.
  explicit Matcher(const Scene& scene, Size size)
      : input{LumaOf(scene.main).Crop(Rect::Of(size)), LumaOf(scene.aux).Crop(Rect::Of(size)),
              ChromaOf(scene.main).Crop(Rect::Of(size.Halved()))},
        disparity(size),
        weights(size),
        texture(size),
        ambiguous(size) {}

  Status Run(ParallelEngine* pool) const {
    return StereoPipeline_Run(pool, kProcessHeap, input, params,
                              {disparity, weights, texture, ambiguous});
  }

  PipelineInput input;
  StereoParams params = {.range = {0, 16}};
  TestPlane<int16_t> disparity;
  TestPlane<int32_t> weights;
  TestPlane8 texture, ambiguous;
};

constexpr SceneOptions kOptions = {.size = {240, 160}, .disparities = {2, 6.5, 12}};

TEST(Pipeline, FindsEachCardAtEveryStepAndInEveryMode) {
  const PoolOwner pool = MakePool();
  const Scene scene = MakeScene(kOptions);
  const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 2}, {4, 3}};
  for (const auto& [step, mode] : cases) {
    SCOPED_TRACE(testing::Message() << "step " << step << ", mode " << mode);
    Matcher matcher(scene, {239, 159});  // not whole blocks
    matcher.input.step = step;
    matcher.params.mode = static_cast<CostMode>(mode);
    ASSERT_OK(matcher.Run(pool.get()));

    for (Card card : {kFarCard, kMiddleCard, kNearCard}) {
      const auto right = [&](int found) {
        // Disparities are in sixteenths, so the middle card at 6.5 pixels is 104 and values from
        // 98 to 110 pass.
        return std::abs(found - 16 * kOptions.disparities[card]) < 7;
      };
      EXPECT_GT(ShareIn(matcher.disparity, scene.cards[card], right), 0.9) << "card " << card;
    }
    for (int y : matcher.weights.Rows()) {
      for (int x = 0; x < matcher.weights.width; ++x) {
        const int weight = matcher.weights.At(x, y);
        ASSERT_TRUE(weight == 0 || weight == 8192 || weight == 16384) << weight;
        // A pixel has weight 0 exactly when its disparity is the marker -16, so a reader may test
        // either one.
        ASSERT_EQ(matcher.disparity.At(x, y) == -16, weight == 0);
        ASSERT_LE(matcher.texture.At(x, y), 31);
        ASSERT_EQ(matcher.ambiguous.At(x, y) % 255, 0);
      }
    }
    EXPECT_TRUE(matcher.disparity.PaddingIntact() && matcher.weights.PaddingIntact());
  }
}

TEST(Pipeline, RefusesBadSettingsBeforeAllocating) {
  const Scene scene = MakeScene(kOptions);
  const std::function<void(Matcher&)> faults[] = {
      [](Matcher& m) { m.input.step = 0; },
      [](Matcher& m) { m.input.step = 5; },
      [](Matcher& m) { m.input.main_chroma.data = nullptr; },
      [](Matcher& m) { m.input.aux_luma.height -= 1; },
      [](Matcher& m) { m.params.mode = static_cast<CostMode>(4); },
      [](Matcher& m) { m.params.range.count = 0; },
      [](Matcher& m) { m.params.arms.far_tolerance = m.params.arms.near_tolerance; },
      [](Matcher& m) { m.params.arms.near_length = m.params.arms.far_length; },
      [](Matcher& m) { m.params.arms.far_length = 90; },
  };
  for (const auto& fault : faults) {
    Matcher matcher(scene, {64, 16});
    fault(matcher);
    // Makes the first allocation fail, so settings that were checked only after allocating would
    // give another status. The call with 0 ends this before the next case builds its planes.
    YorvatTest_FailAllocation(1);
    EXPECT_EQ(matcher.Run(nullptr), Status::kInvalidArgument) << "case " << &fault - faults;
    YorvatTest_FailAllocation(0);
  }
  // With 16 disparities to search, 16 columns are too few and 17 are enough, even at a height of
  // 2.
  EXPECT_EQ(Matcher(scene, {16, 16}).Run(nullptr), Status::kUnusableScene);
  EXPECT_OK(Matcher(scene, {17, 2}).Run(nullptr));
}

}  // namespace
}  // namespace lumiset
