// The stage kernels of type-1 cascades, and the type-2 evaluators that measure their own windows,
// against plain sums over the built-in models.
#include "facedetect/cascade/box_kernels.h"

#include <vector>

#include "facedetect/models/models.h"
#include "facedetect/pyramid/integrals.h"
#include "facedetect/pyramid/level.h"
#include "facedetect/workspace.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// Recomputes stage scores by adding up pixels one by one and requires the kernels, which work from
// integrals, to agree exactly. A test first shows an image, which fills the level, the patch and
// the integrals that the models were bound to when loaded. It then sets a cascade's scale, takes
// the norm of a window and scores its stages at several corners. The plain kernels are held
// against the pixel sums and the packed ones against the plain kernels, so the second comparison
// rests on the first. The corners in entries and packed words are also checked without any pixels.
constexpr Size kSize = {kPatchSide, kPatchSide};

// Right and bottom are exclusive, so an empty box sums to 0.
int SumIn(ConstPlane8 image, const Rect& box) {
  int sum = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) sum += image.At(x, y);
  }
  return sum;
}

// A stage's score from the pixels inside its boxes, turned and scaled as a window has them.
int32_t PlainStageScore(const FaceCascadeA& cascade, const FaceStageA& stage, const BoxPair* pairs,
                        ConstPlane8 window, int32_t norm) {
  // The caller passes the stage's first pair. The pointer then runs on from feature to feature,
  // because kinds differ in how many pairs they have.
  int32_t score = 0;
  for (const FeatureA& feature : cascade.Features(stage)) {
    const BoxKind kind = feature.shape.kind;
    int32_t value = 0;
    for (int k = 0; k < PairCount(kind); ++k, ++pairs) {
      // The weight evens out the areas of the two boxes, so that a window of one brightness gives
      // 0.
      value += AddedWeight(kind) * SumIn(window, pairs->added.ToRect()) -
               SumIn(window, pairs->subtracted.ToRect());
    }
    score += LoadFromBlob<int16_t>(feature.table, feature.binning.Bin(value, norm));
  }
  return score;
}

class BoxKernels : public testing::Test {
 protected:
  void SetUp() override {
    // The models are bound to these integrals and planes, so the workspace has to be allocated
    // first. A fatal failure here also keeps the test body from running.
    ASSERT_OK(space_.Allocate(kProcessHeap, 60));
    ASSERT_OK(models_.Load(kProcessHeap, space_.integrals, space_.planes));
  }

  // Puts `image` into the level and the patch, with all their integrals.
  void Show(ConstPlane8 image) {
    CopyPlane(image, space_.planes[0].Crop(Rect::Of(kSize)));
    // The level is analysed from the plane just filled, so the copy must come first. The patch
    // sums are taken from the image itself.
    AnalyseLevel(kSize, true, space_.integrals, space_.planes);
    FaceDetect_PatchIntegrals(image, space_.integrals.patch, space_.integrals.squares);
  }

  // Corners of windows of `side` that lie inside the patch, its own corners among them.
  static std::vector<Point> Corners(int side, uint32_t seed) {
    std::vector<Point> corners = {{0, 0}, {kPatchSide - side, kPatchSide - side}};
    for (int i = 0; i < 6; ++i) {
      // Unsigned arithmetic wraps, so a seed gives the same corners on each run. The shifts leave
      // 24 and 12 bits, which stay non-negative as int, and the remainders reach up to the last
      // corner that still fits.
      seed = seed * 1664525 + 1013904223;
      corners.push_back(
          {int(seed >> 8) % (kPatchSide - side + 1), int(seed >> 20) % (kPatchSide - side + 1)});
    }
    return corners;
  }

  // Declared before the models that refer to its memory, so that it is destroyed after them.
  FaceWorkspace space_;
  FaceModels models_;
};

TEST(BoxEntries, NameTheCornerThatEachRotationReadsFrom) {
  // A left half of 4 x 6 pixels at (3, 2) in a window of 20.
  const Rect added = Rect::At({3, 2}, {4, 6}), subtracted = Rect::At({7, 2}, {4, 6});
  // The box spans 3 to 7 across and 2 to 8 down. Turned left, (x, y) goes to (y, 20 - x), so it
  // spans 2 to 8 and 13 to 17 and is read from its bottom right, (8, 17). Turned right it spans 12
  // to 18 and 3 to 7 and is read from its top left. Quarter turns also swap the sides of the part.
  const struct {
    FaceRotation rotation;
    Point corner;
    Size part;
  } kCases[] = {{kUpright, {3, 2}, {4, 6}},
                {kTurnedLeft, {8, 17}, {6, 4}},
                {kTurnedRight, {12, 3}, {6, 4}},
                {kUpsideDown, {17, 18}, {4, 6}}};
  for (const auto& c : kCases) {
    const auto turn = [&](const Rect& box) {
      return WindowBox::Of(TurnedInWindow(box, kWindowSide, c.rotation));
    };
    const BoxPair pair = {turn(added), turn(subtracted)};
    const BoxEntry entry = EntryOfPairs(BoxKind::kLeftAndRight, &pair, c.rotation);
    EXPECT_EQ(entry.corner, c.corner) << c.rotation;
    EXPECT_EQ(entry.part, c.part) << c.rotation;
  }
}

TEST_F(BoxKernels, ScoreTheTurnedBoxesAtEveryStepAndRotation) {
  for (uint32_t seed : {1u, 2u}) {
    const TestPlane8 patch = TestPlane8::Noise(kSize, seed);
    Show(patch);
    for (const auto& cascade : models_.verifiers) {
      for (int step = 0; step < kScaleSteps; ++step) {
        // The scale is state of the cascade, set apart from the step that the tables and the
        // evaluator are given. Both must name the same scale, or norm and boxes belong to windows
        // of different sizes.
        FaceDetect_SetScaleA(*cascade, ScaleOfStep(step));
        const int side = ScaledLength(kWindowSide, ScaleOfStep(step));
        for (FaceRotation rotation : kAllRotations) {
          // The seed leaves the rotation out, so the four rotations are compared at the same
          // corners.
          for (Point corner : Corners(side, seed * 31 + step)) {
            const int32_t norm = cascade->contrast.NormInPatch(corner);
            const ConstPlane8 window = patch.Crop(Rect::At(corner, {side, side}));
            // The kernel reads its boxes relative to this entry, just as the plain sums read
            // theirs relative to the crop.
            const uint32_t* origin = &space_.integrals.patch.At(corner.x, corner.y);
            int32_t margins = 0;
            bool passed = true;
            for (const FaceStageA& stage : cascade->stages) {
              const int32_t plain = PlainStageScore(
                  *cascade, stage, cascade->Pairs(step, rotation) + stage.first_pair, window, norm);
              ASSERT_EQ(
                  kStageKernelsA[rotation - 1](
                      cascade->Features(stage),
                      cascade->Entries(step, rotation) + stage.first_entry_word, norm, origin),
                  plain);
              // A score equal to the threshold fails. The failing stage and those after it add
              // nothing to the margins, though their kernels are still compared.
              if (passed && plain - stage.threshold <= 0) passed = false;
              if (passed) margins += (plain - stage.threshold) >> kMarginShift;
            }
            const Verdict verdict = FaceDetect_EvalWindowA(*cascade, corner, rotation, step,
                                                           {0, cascade->StageCount()});
            EXPECT_EQ(verdict.passed, passed);
            EXPECT_EQ(verdict.margins, margins);
          }
        }
      }
    }
  }
}

TEST_F(BoxKernels, PackedWordsScoreAsThePlainEntriesWhereBoxSumsFit) {
  // No box of an unscaled window, at most 400 pixels, can then reach 2^16, or sum to 0.
  const TestPlane8 patch = TestPlane8::Of(
      kSize, [](int x, int y) { return 1 + (x * 7919 + y * y * 104729 + x * y * 31) % 160; });
  Show(patch);
  const auto integral = [&](int pitch, std::vector<uint16_t>& entries) {
    // The pitch counts entries here but bytes in the plane below. The vector belongs to the
    // caller, since the returned plane merely points into it.
    entries.assign(pitch * (kPatchSide + 1), 0);
    const Plane<uint16_t> sums = {entries.data(), kPatchSide + 1, kPatchSide + 1,
                                  pitch * ptrdiff_t{sizeof(uint16_t)}};
    FaceDetect_BuildIntegrals(patch, sums, {});
    return sums;
  };
  std::vector<uint16_t> wide_entries, narrow_entries;
  const Plane<uint16_t> wide = integral(FaceWindowEntry::kPitch, wide_entries);
  const Plane<uint16_t> narrow = integral(FaceWindowEntry::kNarrowPitch, narrow_entries);

  for (const auto& cascade : models_.verifiers) {
    FaceDetect_SetScaleA(*cascade, 1.0);
    for (FaceRotation rotation : kAllRotations) {
      const int32_t* entries = cascade->Entries(kUnscaledStep, rotation);
      const uint32_t* words = cascade->packed.Row(rotation - 1);
      for (Point corner : Corners(kWindowSide, rotation)) {
        const int32_t norm = cascade->contrast.NormInPatch(corner);
        const uint32_t* origin = &space_.integrals.patch.At(corner.x, corner.y);
        for (const FaceStageA& stage : cascade->stages) {
          const auto features = cascade->Features(stage);
          const int32_t plain = kStageKernelsA[rotation - 1](
              features, entries + stage.first_entry_word, norm, origin);
          // A packed row has one word for each feature of the cascade, whatever its kind, so the
          // feature's index finds it. Plain entries vary in length and need the stage's own start.
          const uint32_t* stage_words = words + stage.features.first;
          ASSERT_EQ(FaceDetect_StagePackedA512(rotation, features, stage_words, norm,
                                               &wide.At(corner.x, corner.y)),
                    plain);
          ASSERT_EQ(FaceDetect_StagePackedA256(rotation, features, stage_words, norm,
                                               &narrow.At(corner.x, corner.y)),
                    plain);
        }
      }
    }
  }
}

TEST_F(BoxKernels, PackedWordsHoldTheUnscaledEntries) {
  for (const auto& cascade : models_.verifiers) {
    for (FaceRotation rotation : kAllRotations) {
      const BoxPair* pairs = cascade->Pairs(kUnscaledStep, rotation);
      const uint32_t* word = cascade->packed.Row(rotation - 1);
      for (const FeatureA& feature : cascade->features) {
        const BoxKind kind = feature.shape.kind;
        const BoxEntry entry = EntryOfPairs(kind, pairs, rotation);
        const BoxEntry unpacked = UnpackEntry(kind, *word++);
        ASSERT_EQ(unpacked.corner, entry.corner);
        ASSERT_EQ(unpacked.part, entry.part);
        // Short entries have neither a second corner nor a second part to compare, so these checks
        // depend on the length.
        if (EntryWords(kind) > 3) {
          ASSERT_EQ(unpacked.second_corner, entry.second_corner);
        }
        if (EntryWords(kind) > 4) {
          ASSERT_EQ(unpacked.second_part, entry.second_part);
        }
        // Words advance by one for a feature, pairs by as many as its kind has.
        pairs += PairCount(kind);
      }
    }
  }
}

}  // namespace
}  // namespace lumiset
