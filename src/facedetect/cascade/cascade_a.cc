/*
 * Reads a cascade out of a blob, fits its boxes to each scale step and rotation, and runs windows
 * through its stages. A stage adds up the scores of its features and takes off its threshold.
 * Loading fixes where each stage begins in the shared tables; preparing fills those tables in the
 * same feature order, so both must step by the same counts. Windows in the patch get their norm
 * during evaluation, while windows in a level must carry one already, so the normalising functions
 * run before the packed ones.
 */
#include "facedetect/cascade/cascade_a.h"

#include "facedetect/cascade/box_kernels.h"
#include "facedetect/memory/face_arena.h"
#include "facedetect/pyramid/integrals.h"

namespace lumiset {
namespace {

// Calls `visit(kind)` once for each feature of a stage, in their order.
template <typename Visit>
void ForEachKind(const StageHeaderA& header, const Visit& visit) {
  for (int kind = 0; kind < kKindsA; ++kind) {
    for (int i = 0; i < header.kind_counts[kind]; ++i) visit(static_cast<BoxKind>(kind));
  }
}

// Walks the stages just as the load does, but on its own copy of the pointer, so the caller's blob
// stays at the first stage header. It steps by `kind_counts` and adds up `feature_count`; the load
// fills one feature for each kind count, so the two must agree.
int CountFeatures(const uint8_t* blob, int stage_count, bool mirrored) {
  int features = 0;
  for (int stage = 0; stage < stage_count; ++stage) {
    const auto header = TakeFromBlob<StageHeaderA>(blob);
    features += header.feature_count;
    ForEachKind(header, [&](BoxKind kind) {
      blob += RectangleCount(kind) * sizeof(WindowBox) + sizeof(Binning);
      // The mirrored member carries tables only for the kinds that mirroring negates. Counting
      // others here would put the next header at the wrong place.
      if (!mirrored || MirroringNegates(kind)) blob += sizeof(ScoreTable);
    });
  }
  return features;
}

FeatureA TakeFeature(const uint8_t*& blob, BoxKind kind) {
  FeatureA feature = {{kind}};
  for (int i = 0; i < RectangleCount(kind); ++i) {
    feature.shape.rectangles[i] = TakeFromBlob<WindowBox>(blob);
  }
  const auto first_bin = TakeFromBlob<uint32_t>(blob);
  // Joins the rounding term and the first bin into one bias. The subtraction is unsigned, so it
  // wraps around where a signed one could overflow.
  feature.binning.bias = static_cast<int32_t>(uint32_t{Binning::kValueRounding} - first_bin);
  feature.binning.scale = TakeFromBlob<int32_t>(blob);
  return feature;
}

// Needs the kinds of the stage's features, so it runs after TakeFeature has read them all. The
// first pass serves the negated kinds, the second the rest. If features 4, 5 and 6 are plain,
// negated and plain, the tables lie in the order 5, 4, 6; with a `base`, only that of 5 is read
// from the blob. An index means the same feature in both members, which must therefore have the
// same layout.
void TakeTables(const uint8_t*& blob, const FaceCascadeA* base, RowRange features,
                FaceCascadeA& cascade) {
  for (bool negated : {true, false}) {
    for (int i : features) {
      FeatureA& feature = cascade.features[i];
      if (MirroringNegates(feature.shape.kind) != negated) continue;
      if (base && !negated) {
        feature.table = base->features[i].table;
      } else {
        feature.table = blob;
        blob += sizeof(ScoreTable);
      }
    }
  }
}

Verdict EvalInLevel(const FaceCascadeA& cascade, FaceWindowEntry window, int pitch,
                    FaceRotation rotation, int first_stage) {
  const Plane<uint16_t> level = cascade.contrast.integrals().level;
  const Point corner = window.Corner(pitch);
  // Rotations count from 1, rows from 0. A row has one word for each feature, so a stage's first
  // feature is also its first word.
  const uint32_t* words = cascade.packed.Row(rotation - 1);
  Verdict verdict = RunStages({first_stage, cascade.StageCount()}, [&](int index) {
    const FaceStageA& stage = cascade.stages[index];
    return StagePackedA(rotation, cascade.Features(stage), words + stage.features.first,
                        static_cast<int>(level.stride / sizeof(uint16_t)), window.norm,
                        &level.At(corner.x, corner.y)) -
           stage.threshold;
  });
  // Makes the score a mean over the whole cascade even when the run starts at a later stage.
  verdict.stages_run = cascade.StageCount();
  return verdict;
}

}  // namespace

FaceCascadeA* FaceDetect_LoadCascadeA(MemContext context, const FaceCascadeA* base,
                                      const uint8_t* blob) {
  const auto header = TakeFromBlob<BlobHeader>(blob);
  const int feature_count = CountFeatures(blob, header.stage_count, base != nullptr);
  CascadeAOwner cascade(NewFaceRecord<FaceCascadeA>(context));
  // From here on the owner frees the cascade on every early return, including what was allocated
  // so far.
  if (!cascade || cascade->stages.Allocate(context, header.stage_count) != Status::kOk ||
      cascade->features.Allocate(context, feature_count) != Status::kOk) {
    return nullptr;
  }
  cascade->window = {header.window_width, header.window_height};

  int features = 0, pairs = 0, words = 0;
  for (FaceStageA& stage : cascade->stages) {
    const auto counts = TakeFromBlob<StageHeaderA>(blob);
    // Must come before the walk below, which moves the running totals on. If the first stage has 3
    // features, its range is 0 to 3 and the second stage starts at 3.
    stage = {counts.threshold, {features, features + counts.feature_count}, pairs, words};
    ForEachKind(counts, [&](BoxKind kind) {
      cascade->features[features++] = TakeFeature(blob, kind);
      pairs += PairCount(kind);
      words += EntryWords(kind);
    });
    TakeTables(blob, base, stage.features, *cascade);
  }
  constexpr int kTables = kScaleSteps * kRotations;
  // Only now are the totals of pairs and entry words known, since they depend on the kind of each
  // feature.
  if (cascade->pairs.Allocate(context, {pairs, kTables}) != Status::kOk ||
      cascade->entries.Allocate(context, {words, kTables}) != Status::kOk ||
      cascade->packed.Allocate(context, {features, kRotations}) != Status::kOk) {
    return nullptr;
  }
  return cascade.release();
}

void FaceDetect_FreeCascadeA(FaceCascadeA* cascade) { DeleteFaceRecord(cascade); }

void FaceDetect_PrepareCascadeA(FaceCascadeA& cascade, const FaceIntegrals& integrals) {
  cascade.contrast.Attach(integrals);
  for (int step = 0; step < kScaleSteps; ++step) {
    BoxPair* const upright = cascade.Pairs(step, kUpright);
    BoxPair* next = upright;
    for (const FeatureA& feature : cascade.features) {
      // Boxes are scaled first and turned afterwards, so all rotations of a step share one
      // rounding.
      const auto pairs = ScaleBoxFeature(feature.shape, step);
      next = std::copy_n(pairs.begin(), PairCount(feature.shape.kind), next);
    }
    // The turn is made within the scaled window, hence its side and not the unscaled one.
    const int side = ScaledLength(kWindowSide, ScaleOfStep(step));
    for (FaceRotation rotation : {kTurnedLeft, kTurnedRight, kUpsideDown}) {
      const auto turn = [&](WindowBox box) {
        return WindowBox::Of(TurnedInWindow(box.ToRect(), side, rotation));
      };
      std::transform(upright, next, cascade.Pairs(step, rotation), [&](BoxPair pair) {
        return BoxPair{turn(pair.added), turn(pair.subtracted)};
      });
    }
    // The stride is in bytes and the pitch in elements: 208 bytes make 52. StoreEntry takes this
    // pitch; packed words are made without one, and EvalInLevel hands the level's pitch to the
    // kernel.
    const int pitch = static_cast<int>(integrals.patch.stride / sizeof(uint32_t));
    for (FaceRotation rotation : kAllRotations) {
      const BoxPair* pairs = cascade.Pairs(step, rotation);
      int32_t* words = cascade.Entries(step, rotation);
      uint32_t* packed = cascade.packed.Row(rotation - 1);
      for (const FeatureA& feature : cascade.features) {
        const BoxKind kind = feature.shape.kind;
        const BoxEntry entry = EntryOfPairs(kind, pairs, rotation);
        words = StoreEntry(kind, entry, pitch, words);
        if (step == kUnscaledStep) *packed++ = PackEntry(kind, entry);
        pairs += PairCount(kind);
      }
    }
  }
}

void FaceDetect_SetScaleA(FaceCascadeA& cascade, double scale) {
  cascade.contrast.SetScale(cascade.window, scale);
}

Verdict FaceDetect_EvalWindowA(const FaceCascadeA& cascade, Point corner, FaceRotation rotation,
                               int scale_step, RowRange stages) {
  // The norm follows the scale last set, but the boxes follow `scale_step`, so the two must match.
  const int32_t norm = cascade.contrast.NormInPatch(corner);
  if (norm == 0) return {};
  const uint32_t* origin = &cascade.contrast.integrals().patch.At(corner.x, corner.y);
  const int32_t* entries = cascade.Entries(scale_step, rotation);
  const StageKernelA kernel = kStageKernelsA[rotation - 1];
  return RunStages(stages, [&](int index) {
    const FaceStageA& stage = cascade.stages[index];
    return kernel(cascade.Features(stage), entries + stage.first_entry_word, norm, origin) -
           stage.threshold;
  });
}

void FaceDetect_NormalizeOffsetsA(const FaceCascadeA& cascade, std::span<FaceWindowEntry> windows) {
  cascade.contrast.NormalizeInLevel(windows, FaceWindowEntry::kPitch);
}

void FaceDetect_NormalizeXYA(const FaceCascadeA& cascade, std::span<FaceWindowEntry> windows) {
  cascade.contrast.NormalizeInLevel(windows, FaceWindowEntry::kNarrowPitch);
}

// Position 1034 is row 2, column 10 here, as 2 x 512 + 10. The norm is used as it stands in
// `window`.
Verdict FaceDetect_EvalPackedA512(const FaceCascadeA& cascade, FaceWindowEntry window,
                                  FaceRotation rotation, int first_stage) {
  return EvalInLevel(cascade, window, FaceWindowEntry::kPitch, rotation, first_stage);
}

Verdict FaceDetect_EvalPackedA256(const FaceCascadeA& cascade, FaceWindowEntry window,
                                  FaceRotation rotation, int first_stage) {
  return EvalInLevel(cascade, window, FaceWindowEntry::kNarrowPitch, rotation, first_stage);
}

}  // namespace lumiset
