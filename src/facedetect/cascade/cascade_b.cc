/*
 * Loads cascades that compare pixels, turns their references into byte offsets and scores windows
 * with them. A window then costs only additions to its corner's address, as the rotation and the
 * plane are already part of each offset. Offsets are kept plain or packed two to a word, and one
 * walk over the features serves both forms through a small accessor type. Load comes first, then
 * one of the two prepare functions, depending on which evaluation will be used, and then the
 * scale, before norms or spreads are taken.
 */
#include "facedetect/cascade/cascade_b.h"

#include <algorithm>
#include <limits>

#include "facedetect/cascade/square_root.h"
#include "facedetect/memory/face_arena.h"

namespace lumiset {
namespace {

// Leaves `blob` at the next stage's header. A feature of kind m has 2m references, so kind counts
// of 3, 2, 0 and 1 give 6 + 8 + 0 + 8 = 22 references, or 44 bytes. A mirrored stage has
// references of its own but shares binnings and tables, so its features must match those of the
// base stage in number and order.
FaceStageB TakeStage(const uint8_t*& blob, const FaceStageB* base, int first_reference) {
  FaceStageB stage = {TakeFromBlob<StageHeaderB>(blob), first_reference};
  for (int kind = 1; kind <= kKindsB; ++kind) {
    stage.reference_count += 2 * kind * stage.header.kind_counts[kind - 1];
  }
  stage.references = blob;
  blob += stage.reference_count * sizeof(uint16_t);
  if (base) {
    stage.binnings = base->binnings;
    stage.tables = base->tables;
  } else {
    stage.binnings = blob;
    stage.tables = stage.binnings + stage.header.feature_count * sizeof(Binning);
    blob = stage.tables + stage.header.feature_count * sizeof(ScoreTable);
  }
  return stage;
}

// The offsets of a stage's references, one after the other.
struct PlainOffsets {
  const int32_t* offsets;

  int32_t operator[](int reference) const { return offsets[reference]; }
  void Skip(int references) { offsets += references; }
};

// Two references to a word. A feature has an even number of references.
struct PackedOffsets {
  const uint32_t* words;

  // Reference 3 is the high half of word 1. Each feature starts on a whole word because the ones
  // before it used an even number of references.
  int32_t operator[](int reference) const {
    return int32_t(words[reference >> 1] >> (16 * (reference & 1)) & 0xFFFF);
  }
  void Skip(int references) { words += references >> 1; }
};

// Walks through the features of a stage, which are sorted by kind.
template <typename Offsets>
struct FeatureWalk {
  const uint8_t* origin;
  int32_t norm;
  Offsets offsets;
  const uint8_t* binning;
  const uint8_t* table;
  int32_t score = 0;

  // Can be called for one kind after another, since the offsets, binnings and tables stay where
  // the last feature ended.
  template <int kKind>
  void Add(int count) {
    for (int i = 0; i < count; ++i) {
      int value = 0;
      // The first half of a feature's references is added, the second subtracted: for kind 2,
      // references 0 and 1 less 2 and 3. The value stays within 255 x kKind either way, so within
      // 1020 for kind 4.
      for (int k = 0; k < kKind; ++k) value += origin[offsets[k]] - origin[offsets[kKind + k]];
      // Reading the binning moves its pointer on, but the table is only indexed by the bin and has
      // to be advanced separately below.
      score += LoadFromBlob<int16_t>(table, TakeFromBlob<Binning>(binning).Bin(value, norm));
      offsets.Skip(2 * kKind);
      table += sizeof(ScoreTable);
    }
  }
};

template <typename Offsets>
int32_t StageScore(const FaceStageB& stage, Offsets offsets, int32_t norm, const uint8_t* origin) {
  FeatureWalk<Offsets> walk = {origin, norm, offsets, stage.binnings, stage.tables};
  // The kinds must be added in rising order, as the blob stores them.
  walk.template Add<1>(stage.header.kind_counts[0]);
  walk.template Add<2>(stage.header.kind_counts[1]);
  walk.template Add<3>(stage.header.kind_counts[2]);
  walk.template Add<4>(stage.header.kind_counts[3]);
  return walk.score;
}

// Calls `visit(offset)` for every reference of the cascade, in order, turned by `rotation`. The
// offset is that of the reference's block in its plane from a window's corner in plane 0.
template <typename Visit>
void ForEachOffset(const FaceCascadeB& cascade, const FeaturePlanes& planes, FaceRotation rotation,
                   const Visit& visit) {
  for (const FaceStageB& stage : cascade.stages) {
    for (int i = 0; i < stage.reference_count; ++i) {
      const auto reference = PixelReference::Unpack(LoadFromBlob<uint16_t>(stage.references, i));
      // The block is turned as a whole, so that its new top left corner is found. Upside down in a
      // window 20 wide, a block 4 wide at x = 3 moves to x = 13, whereas its corner pixel alone
      // would land on 16. The width serves as the side of a square window.
      const Rect block = TurnedInWindow(reference.Block(), cascade.window.width, rotation);
      const uint8_t* pixel = &planes[reference.plane].At(block.left, block.top);
      // One offset works from any corner only because the planes share a stride and an allocation.
      // With a stride of 100 and a plane that starts 10000 bytes after plane 0, the block at x =
      // 3, y = 2 has the offset 10203.
      visit(static_cast<int32_t>(pixel - planes[0].data));
    }
  }
}

// Through the stages from `first_stage` on one set of packed planes. The score is a mean over all.
Verdict RunPackedStages(const FaceCascadeB& cascade, int set, Point corner, FaceRotation rotation,
                        int32_t norm, int first_stage) {
  const uint8_t* origin = &cascade.packed_levels[set].At(corner.x, corner.y);
  const uint32_t* words = cascade.packed[set].Row(rotation - 1);
  Verdict verdict = RunStages({first_stage, cascade.StageCount()}, [&](int index) {
    const FaceStageB& stage = cascade.stages[index];
    // The division is exact, as each stage has an even number of references: one that starts at
    // reference 22 starts at word 11.
    const uint32_t* stage_words = words + stage.first_reference / 2;
    return FaceDetect_StageScorePacked(stage, stage_words, norm, origin) - stage.header.threshold;
  });
  verdict.stages_run = cascade.StageCount();
  return verdict;
}

}  // namespace

FaceCascadeB* FaceDetect_LoadCascadeB(MemContext context, const FaceCascadeB* base,
                                      const uint8_t* blob) {
  const auto header = TakeFromBlob<BlobHeader>(blob);
  CascadeBOwner cascade(NewFaceRecord<FaceCascadeB>(context));
  if (!cascade || cascade->stages.Allocate(context, header.stage_count) != Status::kOk) {
    return nullptr;
  }
  cascade->window = {header.window_width, header.window_height};
  int references = 0;
  for (int i = 0; i < header.stage_count; ++i) {
    // The stages of a pair are matched by index, so the base needs at least as many of them.
    cascade->stages[i] = TakeStage(blob, base ? &base->stages[i] : nullptr, references);
    references += cascade->stages[i].reference_count;
  }
  if (cascade->offsets.Allocate(context, {references, kRotations}) != Status::kOk) return nullptr;
  for (auto& packed : cascade->packed) {
    if (packed.Allocate(context, {references / 2, kRotations}) != Status::kOk) return nullptr;
  }
  return cascade.release();
}

void FaceDetect_FreeCascadeB(FaceCascadeB* cascade) { DeleteFaceRecord(cascade); }

// The offsets hold for the stride and spacing of these planes; planes laid out otherwise need
// another call.
void FaceDetect_PrepareCascadeB(FaceCascadeB& cascade, const FaceIntegrals& integrals,
                                const FeaturePlanes& planes) {
  cascade.contrast.Attach(integrals);
  cascade.level = planes[0];
  for (FaceRotation rotation : kAllRotations) {
    int32_t* offset = cascade.offsets.Row(rotation - 1);
    ForEachOffset(cascade, planes, rotation, [&](int32_t value) { *offset++ = value; });
  }
}

void FaceDetect_PrepareCascadeBPacked(FaceCascadeB& cascade, const FaceIntegrals& integrals,
                                      const FeaturePlanes& first, const FeaturePlanes& second) {
  cascade.contrast.Attach(integrals);
  const FeaturePlanes* sets[] = {&first, &second};
  for (int set = 0; set < 2; ++set) {
    cascade.packed_levels[set] = (*sets[set])[0];
    for (FaceRotation rotation : kAllRotations) {
      uint32_t* word = cascade.packed[set].Row(rotation - 1);
      int reference = 0;
      ForEachOffset(cascade, *sets[set], rotation, [&](int32_t value) {
        // An even reference overwrites the word, which clears what an earlier call left; an odd
        // one fills the high half, and only then does `word` move on. Offsets 5 and 300 give 300 x
        // 65536 + 5. An offset of 70000 would be kept as 4464.
        const uint32_t half = uint32_t(value) & 0xFFFF;
        *word = reference % 2 == 0 ? half : *word | half << 16;
        word += reference++ % 2;
      });
    }
  }
}

void FaceDetect_SetScaleB(FaceCascadeB& cascade, double scale) {
  cascade.contrast.SetScale(cascade.window, scale);
}

void FaceDetect_NormalizeWindows(const FaceCascadeB& cascade, std::span<FaceWindowEntry> windows) {
  cascade.contrast.NormalizeInLevel(windows, FaceWindowEntry::kPitch);
}

void FaceDetect_NormalizeXYB(const FaceCascadeB& cascade, std::span<FaceWindowEntry> windows) {
  cascade.contrast.NormalizeInLevel(windows, FaceWindowEntry::kNarrowPitch);
}

// Takes the norm from the entry, so the windows must have been normalised before.
Verdict FaceDetect_EvalWindowB(const FaceCascadeB& cascade, FaceWindowEntry window,
                               FaceRotation rotation, RowRange stages) {
  const Point corner = window.Corner();
  const uint8_t* origin = &cascade.level.At(corner.x, corner.y);
  const int32_t* offsets = cascade.offsets.Row(rotation - 1);
  return RunStages(stages, [&](int index) {
    const FaceStageB& stage = cascade.stages[index];
    const PlainOffsets references = {offsets + stage.first_reference};
    return StageScore(stage, references, window.norm, origin) - stage.header.threshold;
  });
}

int32_t FaceDetect_StageScorePacked(const FaceStageB& stage, const uint32_t* words, int32_t norm,
                                    const uint8_t* origin) {
  return StageScore(stage, PackedOffsets{words}, norm, origin);
}

Verdict FaceDetect_EvalEntryBPacked(const FaceCascadeB& cascade, FaceWindowEntry window,
                                    FaceRotation rotation, int first_stage) {
  return RunPackedStages(cascade, 0, window.Corner(FaceWindowEntry::kNarrowPitch), rotation,
                         window.norm, first_stage);
}

Verdict FaceDetect_EvalWindowBAlt(const FaceCascadeB& cascade, Point corner,
                                  FaceRotation rotation) {
  const int64_t spread = cascade.contrast.SpreadInLevel(corner);
  // Keeps a zero spread away from the division by its root below.
  if (spread < 1) return {};
  // The table serves spreads below 2^31, which is all that an unscaled window can have.
  const int32_t root = FaceDetect_ISqrtTable(
      static_cast<int32_t>(std::min<int64_t>(spread, std::numeric_limits<int32_t>::max())));
  return RunPackedStages(cascade, 1, corner, rotation, WindowContrast::kNormNumerator / root, 0);
}

Verdict FaceDetect_EvalWindowBAlt2(const FaceCascadeB& cascade, Point corner,
                                   FaceRotation rotation) {
  // A negative spread turns into a huge unsigned one, so it does not count as flat but goes on to
  // the 64-bit root.
  const auto spread = static_cast<uint64_t>(cascade.contrast.SpreadInLevel(corner));
  if (spread == 0) return {};
  const uint32_t root = spread > uint64_t{std::numeric_limits<int32_t>::max()}
                            ? FaceDetect_ISqrt64(spread)
                            : uint32_t(FaceDetect_ISqrtTable(static_cast<int32_t>(spread)));
  // Divides as unsigned because the root of a 64-bit spread can exceed the range of int32_t.
  const int32_t norm = int32_t(uint32_t{WindowContrast::kNormNumerator} / root);
  return RunPackedStages(cascade, 1, corner, rotation, norm, 0);
}

}  // namespace lumiset
