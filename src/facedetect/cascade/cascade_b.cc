#include "facedetect/cascade/cascade_b.h"

#include "facedetect/memory/face_arena.h"

namespace lumiset {
namespace {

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

// Walks through the features of a stage, which are sorted by kind.
struct FeatureWalk {
  const uint8_t* origin;
  int32_t norm;
  const int32_t* offsets;
  const uint8_t* binning;
  const uint8_t* table;
  int32_t score = 0;

  template <int kKind>
  void Add(int count) {
    for (int i = 0; i < count; ++i) {
      int value = 0;
      for (int k = 0; k < kKind; ++k) value += origin[offsets[k]] - origin[offsets[kKind + k]];
      score += LoadFromBlob<int16_t>(table, TakeFromBlob<Binning>(binning).Bin(value, norm));
      offsets += 2 * kKind;
      table += sizeof(ScoreTable);
    }
  }
};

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
    cascade->stages[i] = TakeStage(blob, base ? &base->stages[i] : nullptr, references);
    references += cascade->stages[i].reference_count;
  }
  if (cascade->offsets.Allocate(context, {references, kRotations}) != Status::kOk) return nullptr;
  return cascade.release();
}

void FaceDetect_FreeCascadeB(FaceCascadeB* cascade) { DeleteFaceRecord(cascade); }

void FaceDetect_PrepareCascadeB(FaceCascadeB& cascade, const FaceIntegrals& integrals,
                                const FeaturePlanes& planes) {
  cascade.contrast.Attach(integrals);
  cascade.level = planes[0];
  for (FaceRotation rotation : kAllRotations) {
    int32_t* offset = cascade.offsets.Row(rotation - 1);
    for (const FaceStageB& stage : cascade.stages) {
      for (int i = 0; i < stage.reference_count; ++i) {
        const auto reference = PixelReference::Unpack(LoadFromBlob<uint16_t>(stage.references, i));
        const Rect block = TurnedInWindow(reference.Block(), cascade.window.width, rotation);
        const uint8_t* pixel = &planes[reference.plane].At(block.left, block.top);
        *offset++ = static_cast<int32_t>(pixel - planes[0].data);
      }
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

Verdict FaceDetect_EvalWindowB(const FaceCascadeB& cascade, FaceWindowEntry window,
                               FaceRotation rotation, RowRange stages) {
  const Point corner = window.Corner();
  const uint8_t* origin = &cascade.level.At(corner.x, corner.y);
  const int32_t* offsets = cascade.offsets.Row(rotation - 1);
  return RunStages(stages, [&](int index) {
    const FaceStageB& stage = cascade.stages[index];
    FeatureWalk walk = {origin, window.norm, offsets + stage.first_reference, stage.binnings,
                        stage.tables};
    walk.Add<1>(stage.header.kind_counts[0]);
    walk.Add<2>(stage.header.kind_counts[1]);
    walk.Add<3>(stage.header.kind_counts[2]);
    walk.Add<4>(stage.header.kind_counts[3]);
    return walk.score - stage.header.threshold;
  });
}

}  // namespace lumiset
