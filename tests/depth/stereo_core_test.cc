/*
 * Runs the whole stereo core on synthetic scenes of three cards whose disparities are known. Core
 * owns the scene and the output planes and hands views of them to StereoCore_Run, after which a
 * test reads the planes directly and turns map values back into disparities. The other cases cover
 * refused scenes, the computed work size and failing allocations.
 */
#include "depth/stereo_core.h"

#include "base/arena.h"
#include "fixtures.h"
#include "support/scene.h"

namespace lumiset {
namespace {

// Members are initialised in the order of their declaration, so the scene and the planes must stay
// above input and output, which take views of them.
struct Core {
  explicit Core(const SceneOptions& options)
      : scene(MakeScene(options)),
        map(options.size),
        map_copy(options.size),
        raw_map(options.size),
        texture(options.size),
        weights(options.size),
        input{.main_luma = LumaOf(scene.main),
              .aux_luma = LumaOf(scene.aux),
              .main_chroma = ChromaOf(scene.main),
              .min_disparity = static_cast<int>(options.disparities[kFarCard]),
              .max_disparity = static_cast<int>(options.disparities[kNearCard])},
        output{map, weights, map_copy, raw_map, texture} {}

  Status Run(ParallelEngine* pool, MemContext mem = kProcessHeap) {
    return StereoCore_Run(pool, mem, input, output);
  }

  // Valid only after Run, which sets the shift and the count. With a shift of 3 and a count of 17,
  // value 254 gives 3 * 17 / 255 - 3 = -2.8 and value 0 gives 14.13, so greater values are farther
  // away.
  double DisparityOf(int value) const {
    return (254 - value + output.shift) * output.disparity_count / 255.0 - output.shift;
  }

  Scene scene;
  TestPlane8 map, map_copy, raw_map, texture;
  TestPlane<int32_t> weights;
  StereoInput input;
  StereoOutput output;
};

constexpr SceneOptions kOptions = {.size = {320, 200}, .disparities = {-3, 5, 14}};

TEST(StereoCore, RecoversTheCardsAndWarpsEveryPlaneBack) {
  const PoolOwner pool = MakePool();
  Core core(kOptions);
  ASSERT_OK(core.Run(pool.get()));
  for (Card card : {kFarCard, kMiddleCard, kNearCard}) {
    const auto right = [&](int value) {
      return std::abs(core.DisparityOf(value) - kOptions.disparities[card]) < 0.6;
    };
    for (ConstPlane8 map : {core.output.map, core.output.map_copy, core.output.raw_map}) {
      EXPECT_GT(ShareIn(map, core.scene.cards[card], right), 0.9) << "card " << card;
    }
  }
  EXPECT_EQ(ShareIn(core.weights, Rect::Of(kOptions.size), [](int w) { return w >= 1; }), 1);

  Core moved(kOptions);
  // A translation by 30 rows: row 50 of the moved planes must equal row 20 of the first run's. The
  // top 30 rows have no source, and the map copy holds 0 there.
  moved.input.back_homography = {1, 0, 0, 0, 1, 30, 0, 0, 1};
  ASSERT_OK(moved.Run(pool.get()));
  const Rect from = {0, 20, 320, 150}, to = {0, 50, 320, 180};
  EXPECT_TRUE(SamePlanes(moved.map.Crop(to), core.map.Crop(from)));
  EXPECT_TRUE(SamePlanes(moved.weights.Crop(to), core.weights.Crop(from)));
  EXPECT_TRUE(SamePlanes(moved.raw_map.Crop(to), core.raw_map.Crop(from)));
  EXPECT_TRUE(SamePlanes(moved.texture.Crop(to), core.texture.Crop(from)));
  EXPECT_EQ(MeanIn(moved.map_copy, {0, 0, 320, 30}), 0);
}

TEST(StereoCore, RefusesFlatAndNarrowScenes) {
  EXPECT_EQ(Core({.size = {160, 100}, .disparities = {5, 5, 5}}).Run(nullptr),
            Status::kUnusableScene);
  EXPECT_EQ(Core({.size = {48, 100}, .disparities = {0, 5, 10}}).Run(nullptr),
            Status::kUnusableScene);
}

TEST(StereoCore, FitsItsWorkSize) {
  const PoolOwner pool = MakePool();
  Core core({.size = {640, 480}});  // large enough for the fixed slack not to hide a shortfall
  core.input.cost_mode = 3;
  core.input.max_disparity = 120;
  Arena arena;
  ASSERT_OK(arena.Create(kProcessHeap, DisparityWorkSize({640, 480}, 3, 128)));
  EXPECT_OK(core.Run(pool.get(), arena.context()));
}

TEST(StereoCore, SurvivesOutOfMemory) {
  const PoolOwner pool = MakePool();
  Core core({.size = {96, 64}, .disparities = {0, 4, 8}});
  const FaceRect face = {20, 14, 76, 56};
  // The input keeps pointers to the face and its orientation, so both must outlive the runs below.
  const uint32_t orientation = 1;
  core.input.faces = {&face, &orientation, 1};
  core.input.face_refine = true;
  core.input.cost_mode = 3;
  ExpectSurvivesOutOfMemory([&] { return core.Run(pool.get()); });
}

}  // namespace
}  // namespace lumiset
