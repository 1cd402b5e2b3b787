/*
 * Provides features that add some pixel blocks and subtract as many others, and runs cascades of
 * them through the library. Shapes are drawn and mutated here, expressed as terms over a window's
 * cells, and written to blobs. A Judge loads such a blob, so training samples are selected by the
 * same evaluator that the detector uses. For each patch, draw into Patch() and call Analyse()
 * before StagesPassed() or Take(), which read what it derives.
 */
#include "train_cascades/pixel_family.h"

#include <new>

#include "facedetect/pyramid/level.h"

namespace lumiset::training {
namespace {

using Shape = PixelFamily::Shape;

constexpr uint32_t kIdentifier = 2;

// Cells run by plane, then row, then column. Take() fills samples in this order, and Terms()
// relies on it.
int CellOf(const PixelReference& reference) {
  return (reference.plane * kWindowSide + reference.y) * kWindowSide + reference.x;
}

PixelReference Inside(PixelReference reference) {
  // The limit depends on the block's own side, so the whole block stays inside, not just its
  // corner.
  reference.x = std::clamp(reference.x, 0, kWindowSide - reference.Side());
  reference.y = std::clamp(reference.y, 0, kWindowSide - reference.Side());
  return reference;
}

// A block of any size, whose centre is within `reach` of the other's.
PixelReference Near(const PixelReference& other, int reach, Random& random) {
  PixelReference near = {.plane = random.Below(kFeaturePlanes)};
  // Lines up the two centres: 3 when going from a side of 8 to one of 2, and -3 the other way.
  const int inset = (other.Side() - near.Side()) / 2;
  near.x = other.x + inset + random.Between(-reach, reach);
  near.y = other.y + inset + random.Between(-reach, reach);
  return Inside(near);
}

void RedrawPair(Shape& shape, int pair, Random& random) {
  constexpr PixelReference kCentre = {kWindowSide / 2, kWindowSide / 2, 0};
  shape.added[pair] = Near(kCentre, kWindowSide / 2 - 1, random);
  // The second block is placed relative to the first, so a pair compares places not far apart.
  shape.subtracted[pair] = Near(shape.added[pair], random.Between(2, 8), random);
}

// Each stage is a header, the block references and, unless mirrored, the binnings and tables. A
// mirrored blob leaves those out because they would equal the plain one's, feature for feature.
Bytes Write(const Model<Shape>& model, bool mirrored) {
  Bytes blob = BeginBlob(kIdentifier, model.size());
  for (const Stage<Shape>& stage : model) {
    // All loops below must use this one sorted list: the header gives only a count per kind, so
    // position alone ties a feature to its references, binning and table.
    const auto features = SortedByKind(stage);
    StageHeaderB header = {int32_t(features.size()), stage.threshold, {}};
    for (const auto& feature : features) ++header.kind_counts[feature.shape.kind - 1];
    Append(header, blob);

    for (const auto& feature : features) {
      for (const auto& references : {feature.shape.added, feature.shape.subtracted}) {
        for (PixelReference reference : std::span(references).first(feature.shape.kind)) {
          // The block's right edge becomes its left: in a window of 24, x = 3 with side 2 turns
          // into 19. `reference` is a copy, so the model is unchanged.
          if (mirrored) reference.x = kWindowSide - reference.x - reference.Side();
          Append(reference.Pack(), blob);
        }
      }
    }
    if (mirrored) continue;
    for (const auto& feature : features) Append(feature.binning, blob);
    for (const auto& feature : features) Append(feature.table, blob);
  }
  return blob;
}

}  // namespace

Shape PixelFamily::RandomShape(Random& random) {
  Shape shape = {random.Between(1, 2)};
  for (int pair = 0; pair < shape.kind; ++pair) RedrawPair(shape, pair, random);
  return shape;
}

Shape PixelFamily::Mutated(Shape shape, Random& random) {
  const int pair = random.Below(shape.kind);
  PixelReference& reference = (random.Chance(0.5f) ? shape.added : shape.subtracted)[pair];
  // About 35% of changes nudge one block by a pixel at most, 20% redraw it close by, 10% redraw it
  // from a wide area, and 35% add or replace a whole pair.
  const float choice = random.Uniform(0, 1);
  if (choice < 0.35f) {
    reference.x += random.Between(-1, 1);
    reference.y += random.Between(-1, 1);
    reference = Inside(reference);
  } else if (choice < 0.65f) {
    reference = Near(reference, choice < 0.55f ? 2 : kWindowSide / 2, random);
  } else {
    // The old `kind` is the index of the first unused pair, so a shape grows until it is full;
    // after that the chosen pair is replaced.
    RedrawPair(shape, shape.kind < kKindsB ? shape.kind++ : pair, random);
  }
  return shape;
}

std::vector<Term> PixelFamily::Terms(const Shape& shape) {
  std::vector<Term> terms;
  terms.reserve(2 * kKindsB);
  for (int pair = 0; pair < shape.kind; ++pair) {
    terms.push_back({CellOf(shape.added[pair]), 1});
    terms.push_back({CellOf(shape.subtracted[pair]), -1});
  }
  return terms;
}

Bytes PixelFamily::Blob(const Model<Shape>& model) { return Write(model, false); }
Bytes PixelFamily::MirroredBlob(const Model<Shape>& model) { return Write(model, true); }

PixelFamily::Judge::Judge(const Model<Shape>& model)
    : blob_(Blob(model)), cascade_(FaceDetect_LoadCascadeB(kProcessHeap, nullptr, blob_.data())) {
  if (!cascade_) throw std::bad_alloc();
  // Done once per Judge: Analyse() refills the same buffers for each new patch, so they must stay
  // where they are.
  FaceDetect_PrepareCascadeB(*cascade_, images_.Integrals(), images_.Planes());
  FaceDetect_SetScaleB(*cascade_, 1.0);
}

void PixelFamily::Judge::Analyse() {
  AnalyseLevel(Patch().size(), /*with_squares=*/true, images_.Integrals(), images_.Planes());
}

int PixelFamily::Judge::StagesPassed(Point corner) const {
  const auto window = FaceWindowEntry::At(corner, cascade_->contrast.NormInLevel(corner));
  // Without this, a flat window would count as passing a model that has no stages yet. The miner's
  // search starts from a best of -1, so it skips such windows.
  if (window.norm == 0) return -1;
  const RowRange stages = {0, cascade_->StageCount()};
  return FaceDetect_EvalWindowB(*cascade_, window, kUpright, stages).reached_stage;
}

Sample<PixelFamily> PixelFamily::Judge::Take(Point corner) {
  constexpr Size kSize = {kSide, kSide};
  Sample<PixelFamily> sample;
  sample.norm = cascade_->contrast.NormInLevel(corner);
  for (int k = 0; k < kFeaturePlanes; ++k) {
    CopyPlane(images_.Planes()[k].Crop(Rect::At(corner, kSize)),
              Plane8::Packed(&sample.cells[CellOf({0, 0, k})], kSize));
  }
  return sample;
}

}  // namespace lumiset::training
