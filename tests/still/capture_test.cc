// Scenes of known depth, taken through the whole disparity pass.

#include <cmath>

#include "calibration/blob.h"
#include "still/capture/grid_build.h"
#include "still/disparity_blob.h"
#include "still/disparity_container.h"
#include "still/disparity_pass.h"
#include "still/still_engine.h"
#include "support/checks.h"
#include "support/clients.h"

namespace lumiset {
namespace {

constexpr Size kSmall = {400, 300};

constexpr AuxCamera kUnlikeCamera = {.size_factor = 0.8,
                                     .zoom = 0.95,
                                     .k1 = 0.06,
                                     .tilt = {0.02, -0.015, 0.025},
                                     .drift = {0.004, 0, -0.004},
                                     .gamma = 1.4};

// Unwraps a container and reads the blob within. The view's map points into the local blob, so the
// result has to be a copy.
TestPlane8 MapIn(const std::vector<uint8_t>& container) {
  int32_t size = 0;
  EXPECT_OK(DispContainer_BlobSize(container, size));
  std::vector<uint8_t> blob(size);
  DisparityView view;
  EXPECT_OK(DispContainer_Unwrap(container, blob));
  EXPECT_OK(DispBlob_Read(blob, view));
  return TestPlane8::CopyOf(view.map);
}

// Levels are linear in the disparity, with an offset and a scale of the capture's own. These are
// taken from the far and the near card, and the whole map is then held against the truth.
void ExpectKnownDepth(ConstPlane8 map, const Scene& scene) {
  ASSERT_FALSE(map.Empty());
  const Size image = SizeOf(scene.main);
  // Averages over a card's rectangle, scaled from the frame to the map, which may be smaller.
  const auto level_of = [&](Card card) {
    return MeanIn(map, ScaleRect(scene.cards[card], image, map.size()));
  };
  const auto disparity_of = [&](Card card) {
    const Point centre = CentreOf(scene.cards[card]);
    return scene.disparity.At(centre.x, centre.y);
  };
  // Levels fall as the disparity grows, so the far card has the higher one. A range above 40 also
  // keeps the tolerances below, which are fractions of it, from shrinking to nothing.
  const double far = level_of(kFarCard), range = far - level_of(kNearCard);
  ASSERT_GT(range, 40);
  // A straight line through the two cards. With disparities 8, 28 and 52, a far level of 200 and a
  // range of 100, the middle card should read 200 - 100 * 20 / 44, about 154.5, and may miss that
  // by 8.
  const auto true_level = [&](double disparity) {
    return far - range * (disparity - disparity_of(kFarCard)) /
                     (disparity_of(kNearCard) - disparity_of(kFarCard));
  };
  EXPECT_NEAR(level_of(kMiddleCard), true_level(disparity_of(kMiddleCard)), 0.08 * range);

  double right = 0;
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      const float truth =
          scene.disparity.At(x * image.width / map.width, y * image.height / map.height);
      // Counts the pixels whose level is within 12% of the range; up to 2% of the map may miss.
      right += std::abs(map.At(x, y) - true_level(truth)) < 0.12 * range;
    }
  }
  EXPECT_GT(right / map.size().Area(), 0.98);
}

TEST(Capture, RecoversDepthAtEveryRotation) {
  // The scene is built at the same rotation that the capture is told of. SCOPED_TRACE names it in
  // failures raised inside the helpers.
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const Scene scene = MakeScene({.size = kSmall, .rotation = rotation});
    const TestPlane8 map = MapIn(CaptureContainer(scene, rotation));
    // At 400x300 the map keeps the frame's full size; larger frames are reduced.
    EXPECT_EQ(map.size(), SizeOf(scene.main));
    ExpectKnownDepth(map, scene);
  }
}

TEST(Capture, RecoversDepthWithAnUnlikeCameraThatIsOffItsCalibration) {
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const Scene scene = MakeScene({.rotation = rotation, .aux = kUnlikeCamera});
    ExpectKnownDepth(MapIn(CaptureContainer(scene, rotation)), scene);
  }
}

TEST(Capture, ReducesLargeFramesThatAreSmallerThanTheCalibration) {
  Scene scene = MakeScene({.size = {1100, 600}, .disparities = {8, 28, 52}, .aux = kUnlikeCamera});
  // Calibration and image info both describe frames four times as large as the captured ones,
  // 4400x2400 against 1100x600. The calibration struct only points into this blob, so the blob
  // must stay in scope for the call that reads it.
  const std::vector<uint8_t> blob = MakeCalibration({4400, 2400}, kUnlikeCamera);
  const CaliData calibration = {blob.data(), kCaliBlobBytes};
  const CameraImageInfo info = {4400, 2400, 4 * scene.aux.width, 4 * scene.aux.height};
  StillClient camera;
  std::vector<uint8_t> container;
  ASSERT_EQ(camera.Init(), LUMISET_OK);
  ASSERT_EQ(QNR_TASO_SetCaliData_T(camera.handle, &calibration), LUMISET_OK);
  ASSERT_EQ(QNR_TASO_SetCameraImageInfo_T(camera.handle, &info), LUMISET_OK);
  ASSERT_EQ(camera.Capture(scene), LUMISET_OK);
  ASSERT_EQ(camera.Fetch(container), LUMISET_OK);
  const TestPlane8 map = MapIn(container);
  // Half the frame in each direction. ExpectKnownDepth rescales its positions, so it serves
  // reduced maps as well.
  EXPECT_EQ(map.size(), (Size{550, 300}));
  ExpectKnownDepth(map, scene);
}

TEST(Capture, GivesTheSameContainerForNv12AndForASecondCapture) {
  Scene scene = MakeScene({.size = kSmall});
  // Taken before the chroma is swapped, so this is the NV21 result from a fresh client.
  const std::vector<uint8_t> expected = CaptureContainer(scene);
  for (TestImage* image : {&scene.main, &scene.aux}) {
    // NV12 and NV21 differ in the order of the two chroma bytes. Changing the label and swapping
    // each pair therefore leaves the picture as it was.
    image->format = TD_COLOR_FMT_NV12;
    const ChromaPlane chroma = ChromaOf(*image);
    for (int y : chroma.Rows()) {
      for (int x = 0; x < chroma.width; ++x) {
        std::swap(chroma.At(x, y).first, chroma.At(x, y).second);
      }
    }
  }
  StillClient camera;
  std::vector<uint8_t> container;
  ASSERT_EQ(camera.Init(), LUMISET_OK);
  ASSERT_EQ(camera.Calibrate(scene), LUMISET_OK);
  // Leaves another scene's results in the handle, taken at another rotation. The capture that
  // follows must match the fresh client's container byte for byte, so nothing of this one may
  // carry over.
  ASSERT_EQ(camera.Capture(MakeScene({.size = kSmall, .rotation = 180, .seed = 2}), 180),
            LUMISET_OK);
  ASSERT_EQ(camera.Capture(scene), LUMISET_OK);
  ASSERT_EQ(camera.Fetch(container), LUMISET_OK);
  EXPECT_EQ(container, expected);
}

// Builds an engine beneath the exported functions, which lets a test choose capture options or, by
// passing null, leave out the calibration.
StillEngineOwner EngineFor(const Scene* calibrated_by, const CaptureOptions& options = {}) {
  StillEngineOwner engine;
  EXPECT_OK(StillEngine_Create(LUMISET_STILL_CAPTURE, engine));
  engine->capture = options;
  if (calibrated_by) StillEngine_SetCali(*engine, CaliBlob_Decode(calibrated_by->Calibration()));
  return engine;
}

TEST(DisparityPass, RecoversDepthWithoutACalibration) {
  const Scene scene =
      MakeScene({.size = kSmall,
                 .rotation = 270,
                 .aux = {.size_factor = 1.5, .drift = {0.004, 0, 0.006}, .gamma = 0.7}});
  // The exported capture refuses to run without a calibration, but the engine's own pass does not.
  // It has to cope here with a second camera of another size, drift and gamma.
  const auto engine = EngineFor(nullptr);
  ASSERT_OK(StillEngine_ComputeDisparity(*engine, scene.main, scene.aux, {270, 64}));
  ExpectKnownDepth(engine->disparity.levels, scene);
}

TEST(DisparityPass, RecoversDepthAndCarriesFacesWithEveryOption) {
  const Scene scene = MakeScene({.size = {720, 540}, .disparities = {8, 28, 52}, .rotation = 90});
  const auto engine = EngineFor(&scene, {.geometry = {.size_preset = 3, .rotation_margin = true},
                                         .cost_mode = 3,
                                         .face_refine = true,
                                         .centre_prior = true});
  const Point centre = CentreOf(scene.cards[kNearCard]);
  const FaceRect face = {centre.x - 40, centre.y - 30, centre.x + 40, centre.y + 30};
  // Reaches beyond the frame's left edge. It belongs to the auxiliary image and does not appear
  // among the faces checked below.
  const FaceRect second_face = {-20, 20, 40, 80};
  const uint32_t orientation = 2;
  ASSERT_OK(StillEngine_ComputeDisparity(
      *engine, scene.main, scene.aux,
      {90, 64, {&face, &orientation, 1}, {&second_face, &orientation, 1}}));
  ExpectKnownDepth(engine->disparity.levels, scene);

  const ScaledFaces& faces = engine->disparity.faces;
  ASSERT_EQ(faces.count, 1);
  EXPECT_EQ(faces.orientations[0], orientation);
  // Faces are kept at half the frame's scale, with odd coordinates rounded up: 33 would become 17.
  EXPECT_EQ(faces.rects[0].left, (face.left + 1) / 2);
  EXPECT_EQ(faces.rects[0].bottom, (face.bottom + 1) / 2);
}

TEST(DisparityPass, ReportsEveryLackOfMemory) {
  const Scene scene = MakeScene({.size = {160, 96}, .disparities = {2, 6, 11}, .rotation = 90});
  const auto engine = EngineFor(&scene);
  ExpectSurvivesOutOfMemory([&] {
    // The status is saved first because the cleanup must follow failed runs too. Dropping the
    // results and the geometry makes the next run allocate them again; buffers kept from an
    // earlier run would hide allocations that should get their turn to fail.
    const Status status = StillEngine_ComputeDisparity(*engine, scene.main, scene.aux, {90, 64});
    StillEngine_Reset(*engine);
    engine->geometry.reset();
    return status;
  });
}

TEST(GridBuildTask, BuildsTheSolverOnlyWithItsPool) {
  PlaneBuffer<uint8_t> luma;
  PlaneBuffer<ChromaPair> chroma;
  ASSERT_OK(luma.AllocateZeroed(kProcessHeap, {64, 48}));
  ASSERT_OK(chroma.AllocateZeroed(kProcessHeap, {32, 24}));
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 2));
  // The cast gives both elements one type, without which the braced list could not be deduced.
  for (ParallelEngine* given : {pool.get(), static_cast<ParallelEngine*>(nullptr)}) {
    GridBuildArgs args = {given, luma, chroma};
    // The task's return value is null in both cases, so the outcome has to be read from the
    // arguments: the status and, on success alone, the solver.
    EXPECT_EQ(GridBuildTask(&args), nullptr);
    EXPECT_EQ(args.status, given ? Status::kOk : Status::kInvalidArgument);
    EXPECT_EQ(args.solver != nullptr, given != nullptr);
  }
}

}  // namespace
}  // namespace lumiset
