// The loaders and evaluators, on the built-in models.
#include <array>
#include <cmath>
#include <vector>

#include "facedetect/cascade/face_mat.h"
#include "facedetect/cascade/square_root.h"
#include "facedetect/models/models.h"
#include "facedetect/pyramid/integrals.h"
#include "facedetect/pyramid/level.h"
#include "facedetect/workspace.h"
#include "imagelib/rotate.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// Places one textured window in a level, scores it through the cascades and compares the margins
// with plain arithmetic, with other evaluators, or with the same window turned or mirrored. The
// fixture lowers the thresholds after loading, so that margins show the scores of all stages. Show
// must come before any scoring, because norms, plain scans and packed copies all start from the
// planes and integrals it fills. The remaining tests check matrix headers, square roots and the
// scaling of box features by themselves.
constexpr int kClockwiseDegrees[] = {0, 270, 90, 180};

// Shows one window to the cascades. A stage's margin stands for its score.
class FaceCascades : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(space_.Allocate(kProcessHeap, 60));
    ASSERT_OK(models_.Load(kProcessHeap, space_.integrals, space_.planes));
    // No window fails any longer, so that every stage's score shows.
    for (int view = 0; view < kFaceViews; ++view) {
      for (auto& stage : models_.scanners[view]->stages) stage.header.threshold = kLowThreshold;
      for (auto& stage : models_.verifiers[view]->stages) stage.threshold = kLowThreshold;
    }
  }

  // The place keeps the window's size, so quarter turns need square windows. Pixels around it stay
  // as they were. The integrals are built last, from the turned pixels.
  void Show(ConstPlane8 window, int degrees = 0) {
    const Plane8 place = space_.planes[0].Crop(Rect::At(kCorner, window.size()));
    CopyPlane(window, place);
    RotateImage(degrees, window, place);
    AnalyseLevel(kSize, true, space_.integrals, space_.planes);
    FaceDetect_PatchIntegrals(space_.planes[0].Crop(Rect::Of(kSize)), space_.integrals.patch, {});
  }

  // Writes the norm into the entry in place, measured from what was last shown. The first
  // scanner's contrast serves the windows of all views here.
  FaceWindowEntry Window() {
    FaceWindowEntry window = FaceWindowEntry::At(kCorner);
    FaceDetect_NormalizeWindows(*models_.scanners[0], {&window, 1});
    return window;
  }

  Verdict Scan(int view, FaceRotation rotation = kUpright) {
    const FaceCascadeB& cascade = *models_.scanners[view];
    return FaceDetect_EvalWindowB(cascade, Window(), rotation, {0, cascade.StageCount()});
  }

  // Changes the cascade's scale and leaves it set, so a later call for another step has to set its
  // own.
  Verdict Verify(int view, int step, FaceRotation rotation = kUpright) {
    FaceCascadeA& cascade = *models_.verifiers[view];
    FaceDetect_SetScaleA(cascade, ScaleOfStep(step));
    return FaceDetect_EvalWindowA(cascade, kCorner, rotation, step, {0, cascade.StageCount()});
  }

  // Binds the packed tables of a scanner to copies of the level's planes in one set, and to blank
  // planes in the other. Offsets are kept to 16 bits, so they need planes smaller than the level's.
  FaceCascadeB& PackScanner(int view, int copied_set) {
    std::array<FeaturePlanes, 2> sets;
    for (int set = 0; set < 2; ++set) {
      // The pixels are kept in the fixture because the cascade goes on pointing at them after this
      // returns. They are copies, so an image shown later does not reach them.
      packed_pixels_[set].assign(kFeaturePlanes * kSize.Area(), 0);
      for (int k = 0; k < kFeaturePlanes; ++k) {
        sets[set][k] = Plane8::Packed(&packed_pixels_[set][k * kSize.Area()], kSize);
        if (set == copied_set) CopyPlane(space_.planes[k].Crop(Rect::Of(kSize)), sets[set][k]);
      }
    }
    FaceCascadeB& cascade = *models_.scanners[view];
    FaceDetect_PrepareCascadeBPacked(cascade, space_.integrals, sets[0], sets[1]);
    return cascade;
  }

  static TestPlane8 Texture(int step) {
    const int side = ScaledLength(kWindowSide, ScaleOfStep(step));
    // Values stay between 30 and 158 and so fit 8 bits. The pattern has no symmetry, so a wrong
    // turn or a missed mirroring changes the score.
    return TestPlane8::Of({side, side}, [](int x, int y) {
      return 80 + 50 * std::sin(0.6 * x + 0.02 * y * y) + (x * 37 + y * x * 11) % 29;
    });
  }

  // A score of 0 gives a margin of 8388608 >> 10 = 8192. Table values are at least -32768, so a
  // stage of up to 255 features stays above this threshold.
  static constexpr int32_t kLowThreshold = -(1 << 23);
  // The coordinates differ, so that swapping x and y would show.
  static constexpr Point kCorner = {5, 3};
  static constexpr Size kSize = {kPatchSide, kPatchSide};
  FaceWorkspace space_;
  FaceModels models_;
  std::array<std::vector<uint8_t>, 2> packed_pixels_;
};

int SumIn(ConstPlane8 image, const Rect& box) {
  int sum = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) sum += image.At(x, y);
  }
  return sum;
}

// The first shift drops the low bits and the second rounds to the nearest bin, 1 << 20 being half
// of 1 << 21. If the first leaves 2 and the scale is 1572864, the result is 1.5 and becomes bin 2.
// Bins outside the 48 entries take the first or last one. The 64-bit arguments keep the product
// from overflowing.
int TableValue(const uint8_t* table, Binning binning, int64_t value, int64_t norm) {
  const int64_t bin = (((binning.bias + value * norm) >> 14) * binning.scale + (1 << 20)) >> 21;
  return LoadFromBlob<int16_t>(table, std::clamp<int64_t>(bin, 0, 47));
}

TEST(FaceMatrixViews, CarryTheElementTypeAndTellPackedRows) {
  std::vector<uint8_t> pixels(512 * 4 * 60);
  FaceMat mat;
  const auto view = [&](const auto& image) { return FaceDetect_GetMat(image, &mat, nullptr); };

  ASSERT_EQ(view(FaceImage_Wrap<uint8_t>({50, 50}, pixels.data())), &mat);
  EXPECT_EQ(mat.type, FaceMat::kSignature | kFaceU8);  // rows of 52 bytes
  EXPECT_EQ(mat.step, 52);
  EXPECT_EQ(mat.rows * mat.cols, 2500);
  auto* sums = reinterpret_cast<uint32_t*>(pixels.data());
  // Rows of 51 sums take exactly 204 bytes, with no padding, so this view is continuous where the
  // one of 50 bytes in 52 was not.
  ASSERT_EQ(view(FaceImage_Wrap<uint32_t>({51, 51}, sums)), &mat);
  EXPECT_EQ(mat.type, FaceMat::kSignature | FaceMat::kContinuous | kFaceS32);
  EXPECT_EQ(mat.step, 204);
  auto* level = reinterpret_cast<uint16_t*>(pixels.data());
  // A single row has no next row to reach, so a step of 0 is accepted and counts as continuous.
  ASSERT_EQ(view(FaceImage<uint16_t>{level, 40, 1, 0}), &mat);
  EXPECT_EQ(mat.type, FaceMat::kSignature | FaceMat::kContinuous | kFaceS16);
  EXPECT_EQ(mat.step, 0);

  // Starts at -1 so that the write shows: coi is set to 0 even though the call returns null for
  // want of a header to fill.
  int32_t coi = -1;
  EXPECT_EQ(FaceDetect_GetMat(&mat, nullptr, &coi), nullptr);
  EXPECT_EQ(coi, 0);
  FaceMat other;
  // A matrix that is already one comes back itself, not as the header offered.
  EXPECT_EQ(FaceDetect_GetMat(&mat, &other, nullptr), &mat);
  // Refused are missing pixels, a width of 0, and rows of 8 pixels, which need 16 bytes, at a step
  // of 8.
  for (const FaceImage<uint16_t>& invalid :
       {FaceImage<uint16_t>{nullptr, 4, 4, 8}, FaceImage<uint16_t>{level, 0, 4, 8},
        FaceImage<uint16_t>{level, 8, 4, 8}}) {
    EXPECT_EQ(FaceDetect_GetMat(invalid, &other, nullptr), nullptr);
  }
  mat.data = nullptr;
  EXPECT_EQ(FaceDetect_GetMat(&mat, &other, nullptr), nullptr);
  mat.type = 0;
  EXPECT_EQ(FaceDetect_GetMat(&mat, &other, nullptr), nullptr);
}

TEST(FaceSquareRoots, AreExactOrSlightlyLow) {
  EXPECT_EQ(FaceDetect_ISqrtTable(-5), -1);
  EXPECT_EQ(FaceDetect_ISqrt64(~uint64_t{0}), ~uint32_t{0});
  // Tries each value up to 300, then moves on by about a third of a percent, which keeps the run
  // to 2^31 short.
  for (int64_t value = 0; value < int64_t{1} << 31; value += 1 + value / 300) {
    // A double holds these values exactly, so truncating its root gives the true integer root.
    const int root = int(std::sqrt(value));
    ASSERT_EQ(FaceDetect_ISqrt64(value), uint32_t(root));
    ASSERT_LE(FaceDetect_ISqrtTable(value), root);
    // For 10000, with root 100, the table may answer anything from 94 to 100. Below 256 it has to
    // be exact.
    ASSERT_GE(FaceDetect_ISqrtTable(value), value < 256 ? root : 0.94 * root);
  }
}

TEST_F(FaceCascades, TheNormIsTheInverseContrastEvenOfABrightWindow) {
  // The mean is 245 and each pixel lies 10 from it, which makes the expected norm 268435456 / 3240
  // = 82850. The 324 pixels sum to 79380, the square of which no longer fits 32 bits.
  Show(TestPlane8::Of({20, 20}, [](int x, int) { return x % 2 ? 255 : 235; }));
  EXPECT_NEAR(Window().norm, (1 << 28) / (324 * 10), 1000);
  // A narrow entry holds its corner as y * 256 + x, here 773.
  FaceWindowEntry narrow = {kCorner.y * 256 + kCorner.x};
  FaceDetect_NormalizeXYB(*models_.scanners[0], {&narrow, 1});
  EXPECT_EQ(narrow.norm, Window().norm);
  // Black touches just the first row and column. The norm of 0 shows that the contrast is measured
  // inside them, where the window is flat. The verifier then refuses it in spite of the lowered
  // thresholds.
  Show(TestPlane8::Of({20, 20}, [](int x, int y) { return x * y == 0 ? 0 : 255; }));
  EXPECT_EQ(Window().norm, 0);
  EXPECT_FALSE(Verify(kFrontView, kUnscaledStep).passed);
}

TEST_F(FaceCascades, ScannersScoreDifferencesOfBlockMeans) {
  const TestPlane8 window = Texture(kUnscaledStep);
  Show(window);
  int32_t margins = 0;
  for (const FaceStageB& stage : models_.scanners[kRightView]->stages) {
    const uint8_t* references = stage.references;
    int score = 0, feature = 0;
    for (int kind = 1; kind <= kKindsB; ++kind) {
      for (int n = 0; n < stage.header.kind_counts[kind - 1]; ++n, ++feature) {
        int value = 0;
        for (int i = 0; i < 2 * kind; ++i) {
          // The low five bits are x, the next five y, and the rest the power of two of the side.
          // For example 2149 is 2 * 1024 + 3 * 32 + 5, a block of 4 pixels at (5, 3).
          const int bits = TakeFromBlob<uint16_t>(references), side = 1 << (bits >> 10);
          const int sum = SumIn(window, Rect::At({bits & 31, bits >> 5 & 31}, {side, side}));
          // The first half of a feature's blocks is added and the second subtracted. Each mean is
          // truncated before they are added up, so dividing the total instead would give other
          // values.
          value += (i < kind ? sum : -sum) / (side * side);
        }
        // Features are numbered on across the kinds. A table takes 96 bytes, 48 entries of 16
        // bits.
        score += TableValue(stage.tables + 96 * feature,
                            LoadFromBlob<Binning>(stage.binnings, feature), value, Window().norm);
      }
    }
    // Shifted stage by stage, as the evaluators do: two stages of 1023 give 0, where their sum
    // would give 1.
    margins += (score - kLowThreshold) >> 10;
  }
  EXPECT_EQ(Scan(kRightView).margins, margins);
}

TEST_F(FaceCascades, PackedTablesOfSmallPlanesScoreAsThePlainOnes) {
  Show(Texture(kUnscaledStep));
  // The copies go into the first set and the other stays blank, so an evaluator reading the wrong
  // set would score differently.
  const FaceCascadeB& cascade = PackScanner(kLeftView, 0);

  FaceWindowEntry narrow = {kCorner.y * 256 + kCorner.x, Window().norm};
  for (FaceRotation rotation : kAllRotations) {
    const Verdict plain = Scan(kLeftView, rotation);
    const Verdict packed = FaceDetect_EvalEntryBPacked(cascade, narrow, rotation, 0);
    EXPECT_EQ(packed.margins, plain.margins);
    EXPECT_EQ(packed.Score(), plain.margins / cascade.StageCount());
  }
  const FaceStageB& last = cascade.stages[cascade.StageCount() - 1];
  const Verdict from_last =
      FaceDetect_EvalEntryBPacked(cascade, narrow, kUpright, cascade.StageCount() - 1);
  const int32_t score =
      FaceDetect_StageScorePacked(last, cascade.packed[0].Row(0) + last.first_reference / 2,
                                  narrow.norm, &cascade.packed_levels[0].At(kCorner.x, kCorner.y));
  EXPECT_EQ(from_last.margins, (score - kLowThreshold) >> kMarginShift);
  // The score divides by all stages of the cascade, even though one alone has run.
  EXPECT_EQ(from_last.Score(), from_last.margins / cascade.StageCount());
}

TEST_F(FaceCascades, ScannersThatNormTheirOwnWindowsScoreAsTheScan) {
  Show(Texture(kUnscaledStep));
  const FaceCascadeB& cascade = PackScanner(kFrontView, 1);
  for (FaceRotation rotation : kAllRotations) {
    const Verdict scan = Scan(kFrontView, rotation);
    for (const auto evaluate : {FaceDetect_EvalWindowBAlt, FaceDetect_EvalWindowBAlt2}) {
      // These evaluators get a bare corner without a norm, and read the second set of planes.
      const Verdict own = evaluate(cascade, kCorner, rotation);
      EXPECT_TRUE(own.passed);
      EXPECT_EQ(own.margins, scan.margins);
      EXPECT_EQ(own.Score(), scan.margins / cascade.StageCount());
    }
  }
}

TEST_F(FaceCascades, ScannersThatNormTheirOwnWindowsTakeDifferentOnesAsFlat) {
  Show(TestPlane8::Of({20, 20}, [](int, int) { return 90; }));
  const FaceCascadeB& cascade = PackScanner(kFrontView, 1);
  for (const auto evaluate : {FaceDetect_EvalWindowBAlt, FaceDetect_EvalWindowBAlt2}) {
    const Verdict flat = evaluate(cascade, kCorner, kUpright);
    EXPECT_FALSE(flat.passed);
    // No stage has run, and the score must still come out as 0.
    EXPECT_EQ(flat.stages_run, 0);
    EXPECT_EQ(flat.Score(), 0);
  }
  // Squares that no window can have make the spread negative. Taken as unsigned, it is no longer
  // flat, but so large that the norm is 0 and the biases alone score the window.
  for (int y = 0; y <= kSize.height; ++y) {
    std::fill_n(space_.integrals.squares.Row(y), kSize.width + 1, 0);
  }
  EXPECT_EQ(FaceDetect_EvalWindowBAlt(cascade, kCorner, kUpright).stages_run, 0);
  const Verdict unsigned_spread = FaceDetect_EvalWindowBAlt2(cascade, kCorner, kUpright);
  EXPECT_EQ(unsigned_spread.stages_run, cascade.StageCount());
  // In a window of one grey the block means cancel, so the scan too is left with the biases,
  // whatever its norm.
  EXPECT_EQ(unsigned_spread.margins, Scan(kFrontView).margins);
}

TEST_F(FaceCascades, VerifiersScoreWeightedBoxSumsFromEitherIntegral) {
  const TestPlane8 window = Texture(kUnscaledStep);
  Show(window);
  const FaceCascadeA& cascade = *models_.verifiers[kRightView];
  // Written out by kind rather than taken from the code under test.
  constexpr int kWeights[kKindsA] = {2, 2, 3, 3, 2, 1, 1, 3, 3, 4, 4};
  int32_t margins = 0;
  for (const FaceStageA& stage : cascade.stages) {
    int score = 0;
    for (int i : stage.features) {
      const FeatureA& feature = cascade.features[i];
      const auto sum = [&](int k) { return SumIn(window, feature.shape.rectangles[k].ToRect()); };
      // The first rectangle is subtracted and the others are weighted. With weight 2 a half inside
      // a whole gives the half minus the rest: sums of 600 and 800 give 2 * 600 - 800 = 400, which
      // is 600 - 200.
      const int value = kWeights[int(feature.shape.kind)] * (sum(1) + sum(2)) - sum(0);
      score += TableValue(feature.table, feature.binning, value, Window().norm);
    }
    margins += (score - kLowThreshold) >> 10;
  }
  EXPECT_EQ(Verify(kRightView, kUnscaledStep).margins, margins);

  FaceWindowEntry wide = FaceWindowEntry::At(kCorner), narrow = {kCorner.y * 256 + kCorner.x};
  // Each packed evaluator takes the norm from its entry, so the entries are normalised first.
  FaceDetect_NormalizeOffsetsA(cascade, {&wide, 1});
  FaceDetect_NormalizeXYA(cascade, {&narrow, 1});
  EXPECT_EQ(FaceDetect_EvalPackedA512(cascade, wide, kUpright, 0).margins, margins);
  EXPECT_EQ(FaceDetect_EvalPackedA256(cascade, narrow, kUpright, 0).margins, margins);
}

TEST_F(FaceCascades, ATurnedWindowScoresTheSameAtItsRotation) {
  // The steps whose contrast is measured in the very middle of the window.
  for (int step : {0, 1, kUnscaledStep}) {
    const TestPlane8 window = Texture(step);
    Show(window);
    const Verdict scan = Scan(kLeftView), verify = Verify(kLeftView, step);
    for (FaceRotation rotation : kAllRotations) {
      // The degrees are indexed by rotation - 1. The second rotation, for instance, is 270 degrees
      // clockwise, a quarter turn to the left.
      Show(window, kClockwiseDegrees[rotation - 1]);
      EXPECT_EQ(Verify(kLeftView, step, rotation).margins, verify.margins);
      // A scanner takes no step and sees the window unscaled, so its margins compare only at this
      // one.
      if (step == kUnscaledStep) {
        EXPECT_EQ(Scan(kLeftView, rotation).margins, scan.margins);
      }
    }
  }
}

TEST_F(FaceCascades, TheSecondOfAPairScoresTheMirrorImageTheSame) {
  const TestPlane8 window = Texture(kUnscaledStep);
  TestPlane8 mirrored(window.size());
  MirrorPlane<uint8_t>(window, mirrored);
  for (int view : {kHalfLeftView, kLeftView}) {
    Show(window);
    const Verdict scan = Scan(view), verify = Verify(view, kUnscaledStep);
    Show(mirrored);
    // Views come in neighbouring pairs, so the next index is the cascade for the mirror image.
    EXPECT_EQ(Scan(view + 1).margins, scan.margins);
    // A negated value on the edge of a bin may round the other way.
    EXPECT_NEAR(Verify(view + 1, kUnscaledStep).margins, verify.margins, 10);
    // Guards against a texture too symmetric to tell: the same view must score the mirror image
    // differently.
    EXPECT_GT(std::abs(Verify(view, kUnscaledStep).margins - verify.margins), 10);
  }
}

TEST_F(FaceCascades, ScaledFeaturesStayInsideTheirWindowAndBalanced) {
  // These reach the edges of the window, where rounding up would leave it. They balance before
  // scaling, as the middle row does at weight 3: 3 * 20 * 6 = 20 * 18.
  std::vector<BoxFeature> shapes = {
      {BoxKind::kLeftAndRight, {{{0, 0, 20, 20}, {0, 0, 10, 20}}}},
      {BoxKind::kChequer, {{{0, 0, 20, 20}, {0, 0, 10, 10}, {10, 10, 10, 10}}}},
      {BoxKind::kTwins, {{{10, 0, 10, 10}, {0, 10, 10, 10}}}},
      {BoxKind::kMiddleRow, {{{0, 2, 20, 18}, {0, 8, 20, 6}}}}};
  for (const auto& cascade : models_.verifiers) {
    for (const FeatureA& feature : cascade->features) shapes.push_back(feature.shape);
  }
  for (int step = 0; step < kScaleSteps; ++step) {
    const int side = ScaledLength(kWindowSide, ScaleOfStep(step));
    for (const BoxFeature& shape : shapes) {
      const auto pairs = ScaleBoxFeature(shape, step);
      for (const BoxPair& pair : std::span(pairs).first(PairCount(shape.kind))) {
        const Rect added = pair.added.ToRect(), subtracted = pair.subtracted.ToRect();
        ASSERT_LE(std::max({added.right, added.bottom, subtracted.right, subtracted.bottom}), side);
        // The areas must match exactly after rounding, or even brightness would no longer give 0.
        // A side of 25, for example, has no two equal halves in whole pixels.
        ASSERT_EQ(AddedWeight(shape.kind) * added.size().Area(), subtracted.size().Area());
      }
    }
  }
}

}  // namespace
}  // namespace lumiset
