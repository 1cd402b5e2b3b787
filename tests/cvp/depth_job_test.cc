/*
 * Runs the whole depth job on a synthetic scene of three cards against a test version of the CVP
 * hardware that can be told to fail. Pair owns the images and the job that views them, and the
 * fixture owns the front end, whose session lives from one run to the next until
 * CvpDepthJob_Release. The tests therefore release wherever a new session is wanted and call
 * Pair::Fresh before each run. The map is filled with a marker first, which shows whether a failed
 * run has written to it.
 */
#include "cvp/depth_job.h"

#include "config_file.h"
#include "cvp/testing.h"
#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

// A job's planes, filled from a scene whose disparities, from far to near, are -3, 3 and 9.
class Pair {
 public:
  // The planes are sized from the scene, so scene_ and size_ must stay declared before them. The
  // job is filled in the body because it views planes that have to exist by then.
  explicit Pair(int rotation = 0)
      : scene_(
            MakeScene({.size = {192, 144}, .disparities = {-3, 3, 9}, .rotation = 90 * rotation})),
        size_(SizeOf(scene_.main)),
        main_(size_, 0),
        aux_(size_, 0),
        map_(size_, 0),
        colors_(TD_COLOR_FMT_YUV24, size_, 0) {
    const auto pixels = PlaneCast<Pixel3>(PlaneBytes(colors_, 0));
    for (int y : pixels.Rows()) {
      for (int x = 0; x < size_.width; ++x) {
        const ChromaPair chroma = ChromaOf(scene_.main).At(x / 2, y / 2);
        // Chroma has half the resolution of luma, so four pixels share one pair, whose second part
        // is stored before its first.
        pixels.At(x, y) = {LumaOf(scene_.main).At(x, y), chroma.second, chroma.first};
      }
    }
    // Along the image's axis, disparities change sign where the auxiliary camera is left or above.
    const bool reversed = rotation == 1 || rotation == 2;
    // Reversing negates the range and swaps its ends: -6 to 14 becomes -14 to 6, still 20 wide.
    job = {.main = main_,
           .aux = aux_,
           .main_color = colors_,
           .map = map_,
           .rotation = rotation,
           .min_disparity = reversed ? -14 : -6,
           .max_disparity = reversed ? 6 : 14,
           .frame_size = size_,
           .blend_weight = 0.5f};
  }

  // Undoes what an earlier run or a test has painted into the planes. A test that wants other
  // images must paint them after this call. The verdict and the colours are left as they are.
  MatcherJob& Fresh() {
    CopyPlane(LumaOf(scene_.main), job.main);
    CopyPlane(LumaOf(scene_.aux), job.aux);
    FillPlane(job.map, kUnwritten);
    return job;
  }

  double Level(Card card) const { return MeanIn(map_, scene_.cards[card]); }
  bool MapUntouched() const {
    return std::all_of(map_.data, map_.data + size_.Area(),
                       [](uint8_t v) { return v == kUnwritten; });
  }

  MatcherJob job;

 private:
  Scene scene_;
  Size size_;
  TestPlane8 main_, aux_, map_;
  TestImage colors_;
};

class CvpDepthJob : public testing::Test {
 protected:
  // Releasing comes first, because an open session legitimately holds objects; whatever is left
  // afterwards has leaked.
  void TearDown() override {
    CvpDepthJob_Release(front_end_);
    EXPECT_EQ(CvpTest_LiveObjects(), 0);
  }
  Status Run(MatcherJob& job) { return CvpDepthJob_Run(front_end_, job); }

  // At this size the range of 20 pixels is 20 disparities, of 12 levels each.
  ConfigFile config_{"[Preview]\nimgWidth_CVP=192\nimgHeight_CVP=144"};
  // The settings file must exist before the front end gets its path, so config_ has to be declared
  // first.
  CvpFrontEnd front_end_ = {config_.path()};
};

TEST_F(CvpDepthJob, FindsTheCardsAtEveryRotation) {
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE(rotation);
    Pair pair(rotation);
    if (rotation > 0) {
      EXPECT_EQ(Run(pair.Fresh()), Status::kFailure) << "in another rotation's session";
    }
    CvpDepthJob_Release(front_end_);
    // The first run creates the session and the second uses it again; both must give the same
    // levels.
    for (int run = 0; run < 2; ++run) {
      ASSERT_OK(Run(pair.Fresh()));
      // Levels fall toward the camera by 12 per disparity, counted from the far end of the range:
      // the far card is at -3 - (-6) = 3, the others at 9 and 15.
      EXPECT_NEAR(pair.Level(kFarCard), 255 - 3 * 12 - 8, 6);
      EXPECT_NEAR(pair.Level(kMiddleCard), 255 - 9 * 12 - 8, 6);
      EXPECT_NEAR(pair.Level(kNearCard), 255 - 15 * 12 - 8, 6);
    }
  }
}

TEST_F(CvpDepthJob, RecoversFromEveryHardwareFault) {
  const std::pair<CvpStep, int> faults[] = {
      {CvpStep::kCreateSession, 1}, {CvpStep::kQueryImageInfo, 1}, {CvpStep::kQueryImageInfo, 2},
      {CvpStep::kMemAlloc, 1},      {CvpStep::kMemAlloc, 2},       {CvpStep::kMemAlloc, 3},
      {CvpStep::kMemAlloc, 4},      {CvpStep::kInitDfs, 1},        {CvpStep::kStartSession, 1},
      {CvpStep::kQueueFrame, 1},    {CvpStep::kCompleteFrame, 1}};
  Pair pair;
  for (const auto& [step, nth] : faults) {
    SCOPED_TRACE(static_cast<int>(step));
    // Without a session the next run goes through every creation step, where most of the faults
    // are planted.
    CvpDepthJob_Release(front_end_);
    CvpTest_Fail(step, nth);
    EXPECT_EQ(Run(pair.Fresh()), Status::kFailure);
    EXPECT_TRUE(pair.MapUntouched());
    // A fault during creation must free all that was made so far, while one in a frame keeps the
    // session. The comparison relies on the order of the steps in CvpStep.
    EXPECT_EQ(CvpTest_LiveObjects() > 0, step >= CvpStep::kQueueFrame);
    // No release comes between, so the front end has to recover by itself.
    EXPECT_OK(Run(pair.Fresh()));
  }
}

TEST_F(CvpDepthJob, SurvivesLackOfMemory) {
  Pair pair(1);
  pair.job.faces = {.rects = {{{50, 50, 80, 80}}}, .count = 1};
  ExpectSurvivesOutOfMemory([&] {
    const Status status = Run(pair.Fresh());
    EXPECT_EQ(pair.MapUntouched(), status != Status::kOk);
    // Each attempt starts without a session, so that the allocations made while creating one can
    // fail too.
    CvpDepthJob_Release(front_end_);
    return status;
  });
}

TEST_F(CvpDepthJob, RefusesACoveredLens) {
  Pair pair;
  FillWithNoise(pair.Fresh().main, 1);
  FillPlane(pair.job.aux, 30);
  EXPECT_EQ(Run(pair.job), Status::kFailure);
  EXPECT_EQ(pair.job.verdict, SceneVerdict::kFlat);
  EXPECT_TRUE(pair.MapUntouched());
}

TEST_F(CvpDepthJob, ReplacesAMapOfHolesByThePreviousOne) {
  Pair pair;
  const auto run_on_blank_wall = [&] {
    FillPlane(pair.Fresh().main, 128);
    FillPlane(pair.job.aux, 128);
    return Run(pair.job);
  };
  // Two even images offer nothing to match, and without an earlier map there is nothing to fall
  // back on. After a good run the same images succeed.
  EXPECT_EQ(run_on_blank_wall(), Status::kFailure);
  EXPECT_EQ(pair.job.verdict, SceneVerdict::kUndecided);
  ASSERT_OK(Run(pair.Fresh()));
  // A copy is needed because Fresh overwrites the job's map before the next run.
  const TestPlane8 previous = TestPlane8::CopyOf(pair.job.map);
  EXPECT_OK(run_on_blank_wall());
  EXPECT_TRUE(SamePlanes(pair.job.map, previous));
}

}  // namespace
}  // namespace lumiset
