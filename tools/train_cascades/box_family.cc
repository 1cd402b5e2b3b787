/*
 * Provides the trainer's box features: it proposes shapes, turns them into weighted corners of an
 * integral image and writes trained models in the form that FaceDetect_LoadCascadeA reads.
 * Shape::Boxes decides whether a shape is usable. RandomShape and Mutated retry until it agrees,
 * while Terms and Write use its result unchecked and so must be given such shapes. Judge runs a
 * model through the detector's own loading and evaluation code, so training sees the detector's
 * rounding. Its Analyse has to run on a new patch before StagesPassed or Take.
 */
#include "train_cascades/box_family.h"

#include <new>

#include "facedetect/pyramid/integrals.h"

namespace lumiset::training {
namespace {

using Shape = BoxFamily::Shape;

constexpr uint32_t kIdentifier = 1;

// Rounding distorts thinner boxes too much from one window size to the next.
constexpr int kLeastUnit = 2;

// Lays out the boxes as multiples of one unit. Most kinds list the whole first and then the part
// set against it: a middle column with a 4 by 6 unit at (2, 3) gives a whole of 12 by 6 there and
// a part of 4 by 6 at (6, 3).
std::array<Rect, 3> Rectangles(const Shape& shape) {
  const auto units = [&](int column, int row, int columns, int rows) {
    return Rect::At(
        {shape.corner.x + column * shape.unit.width, shape.corner.y + row * shape.unit.height},
        {columns * shape.unit.width, rows * shape.unit.height});
  };
  const Rect first = units(0, 0, 1, 1);
  // As a number, 0 or 1, it picks the first or last place below: 2 * far is column 0 or 2 of
  // three.
  const int far = shape.far_end;
  switch (shape.kind) {
    case BoxKind::kLeftAndRight:
      return {units(0, 0, 2, 1), first};
    case BoxKind::kTopAndBottom:
      return {units(0, 0, 1, 2), first};
    case BoxKind::kMiddleColumn:
      return {units(0, 0, 3, 1), units(1, 0, 1, 1)};
    case BoxKind::kMiddleRow:
      return {units(0, 0, 1, 3), units(0, 1, 1, 1)};
    case BoxKind::kChequer:
      return {units(0, 0, 2, 2), first, units(1, 1, 1, 1)};
    case BoxKind::kTwins:
      return {first, Rect::At({first.left + shape.twin.x, first.top + shape.twin.y}, shape.unit)};
    case BoxKind::kTransposed:
      // The second box has its sides swapped and meets the first at a bottom corner. For a 4 by 6
      // unit at x = 10 it is 6 wide and starts at 14 on the far side or at 10 - 6 = 4 on the
      // other.
      return {first, Rect::At({far ? first.right : first.left - shape.unit.height, first.bottom},
                              shape.unit.Transposed())};
    case BoxKind::kEndThirdColumn:
      return {units(0, 0, 3, 1), units(2 * far, 0, 1, 1)};
    case BoxKind::kEndThirdRow:
      return {units(0, 0, 1, 3), units(0, 2 * far, 1, 1)};
    case BoxKind::kEndQuarterColumn:
      return {units(0, 0, 4, 1), units(3 * far, 0, 1, 1)};
    case BoxKind::kEndQuarterRow:
      return {units(0, 0, 1, 4), units(0, 3 * far, 1, 1)};
  }
  return {};
}

// Kinds whose value changes sign under mirroring are only moved as a group, and Negated then
// corrects their table. Other kinds have each box reflected. For a whole at x = 3 of width 8 the
// shift is kWindowSide - 14, which puts it at kWindowSide - 11, its mirrored place.
BoxFeature Mirrored(BoxFeature feature) {
  // A left half and the quarters of a chequer keep their places in the whole.
  const int shift = kWindowSide - 2 * feature.rectangles[0].x - feature.rectangles[0].width;
  for (WindowBox& box : feature.rectangles) {
    box.x =
        uint8_t(MirroringNegates(feature.kind) ? box.x + shift : kWindowSide - box.x - box.width);
  }
  return feature;
}

// The feature that scores the opposite values alike.
Feature<Shape> Negated(Feature<Shape> feature) {
  constexpr int64_t kSpan = int64_t{kScoreBins - 1}
                            << (Binning::kValueShift + Binning::kScaleShift);
  // The value at which the last bin begins. If the first begins at 100 and the span divided by the
  // scale is 400, this is 500. The new bias makes the first bin begin at -500, and the reversed
  // table gives it the old last score. The scale must not be 0.
  const int64_t last_bin =
      Binning::kValueRounding - feature.binning.bias + kSpan / feature.binning.scale;
  feature.binning.bias = static_cast<int32_t>(Binning::kValueRounding + last_bin);
  std::reverse(feature.table.begin(), feature.table.end());
  return feature;
}

Bytes Write(const Model<Shape>& model, bool mirrored) {
  Bytes blob = BeginBlob(kIdentifier, model.size());
  for (const Stage<Shape>& stage : model) {
    // Only the number of features of each kind is stored, so their order is what tells a reader
    // which kind a record has.
    auto features = SortedByKind(stage);
    StageHeaderA header = {int32_t(features.size()), {}, stage.threshold};
    for (const auto& feature : features) ++header.kind_counts[int(feature.shape.kind)];
    Append(header, blob);

    for (auto& feature : features) {
      BoxFeature boxes = *feature.shape.Boxes();
      if (mirrored) boxes = Mirrored(boxes);
      // Changes the sorted copy itself, so the loop over the tables below writes the reversed one.
      if (mirrored && MirroringNegates(boxes.kind)) feature = Negated(feature);
      for (int i = 0; i < RectangleCount(boxes.kind); ++i) Append(boxes.rectangles[i], blob);
      Append(Binning::kValueRounding - feature.binning.bias, blob);
      Append(feature.binning.scale, blob);
    }
    for (const auto& feature : features) {
      if (MirroringNegates(feature.shape.kind)) Append(feature.table, blob);
    }
    for (const auto& feature : features) {
      // Reflection leaves the value of these kinds unchanged, so their tables would repeat those
      // of the plain blob, and the mirrored blob omits them. They come last, which keeps the
      // layout before them the same in both.
      if (!mirrored && !MirroringNegates(feature.shape.kind)) Append(feature.table, blob);
    }
  }
  return blob;
}

}  // namespace

// Returns nothing if the unit is too thin or a box leaves the window. Unused rectangles of the
// feature are neither checked nor filled.
std::optional<BoxFeature> Shape::Boxes() const {
  if (unit.width < kLeastUnit || unit.height < kLeastUnit) return {};
  BoxFeature feature = {kind};
  const auto rectangles = Rectangles(*this);
  for (int i = 0; i < RectangleCount(kind); ++i) {
    // The intersection equals the box only if the box lies wholly inside the window.
    if (rectangles[i].Intersect(Rect::Of({kWindowSide, kWindowSide})) != rectangles[i]) return {};
    feature.rectangles[i] = WindowBox::Of(rectangles[i]);
  }
  return feature;
}

Shape BoxFamily::RandomShape(Random& random) {
  // The upper limit is drawn first, so short sides come up more often than long ones.
  const auto length = [&] { return random.Between(kLeastUnit, random.Between(3, 14)); };
  // Twins have two more degrees of freedom to search.
  const auto kind = random.Chance(0.25f) ? BoxKind::kTwins : BoxKind(random.Below(kKindsA));
  // The kind is chosen outside the loop, so kinds that rarely fit the window do not become rarer
  // through the retries.
  while (true) {
    const Shape shape = {kind,
                         {random.Below(kWindowSide), random.Below(kWindowSide)},
                         {length(), length()},
                         {random.Between(-9, 9), random.Between(-9, 9)},
                         random.Chance(0.5f)};
    if (shape.Boxes()) return shape;
  }
}

// Each try starts again from the given shape, so rejected changes do not pile up. A result equal
// to the input is possible, which also means that the loop can end for any usable shape. The far
// end is kept as it is.
Shape BoxFamily::Mutated(const Shape& shape, Random& random) {
  while (true) {
    Shape changed = shape;
    for (int* number : {&changed.corner.x, &changed.corner.y, &changed.unit.width,
                        &changed.unit.height, &changed.twin.x, &changed.twin.y}) {
      if (random.Chance(0.5f)) *number += random.Between(-1, 1);
    }
    if (random.Chance(0.1f)) changed.kind = BoxKind(random.Below(kKindsA));
    if (changed.Boxes()) return changed;
  }
}

// Expresses the feature as a sum over cells of the integral image. A box is its top left minus top
// right minus bottom left plus bottom right. Corners shared by several boxes are merged into one
// term, which stays in the list even if its weights cancel.
std::vector<Term> BoxFamily::Terms(const Shape& shape) {
  std::vector<Term> terms;
  const auto add_corner = [&](int x, int y, int weight) {
    // Rows have kSide + 1 cells, the same packed layout that Judge::Take copies into a sample.
    const int cell = y * (kSide + 1) + x;
    for (Term& term : terms) {
      if (term.cell == cell) return void(term.weight += weight);
    }
    terms.push_back({cell, weight});
  };
  const auto add_box = [&](const Rect& box, int weight) {
    add_corner(box.left, box.top, weight);
    add_corner(box.right, box.top, -weight);
    add_corner(box.left, box.bottom, -weight);
    add_corner(box.right, box.bottom, weight);
  };
  const auto pairs = ScaleBoxFeature(*shape.Boxes(), kPatchFaceStep);
  for (const BoxPair& pair : std::span(pairs).first(PairCount(shape.kind))) {
    add_box(pair.added.ToRect(), AddedWeight(shape.kind));
    add_box(pair.subtracted.ToRect(), -1);
  }
  return terms;
}

Bytes BoxFamily::Blob(const Model<Shape>& model) { return Write(model, false); }
Bytes BoxFamily::MirroredBlob(const Model<Shape>& model) { return Write(model, true); }

// The cascade is loaded from the bytes of blob_, so blob_ has to be initialised first. A failed
// load is reported as lack of memory.
BoxFamily::Judge::Judge(const Model<Shape>& model)
    : blob_(Blob(model)), cascade_(FaceDetect_LoadCascadeA(kProcessHeap, nullptr, blob_.data())) {
  if (!cascade_) throw std::bad_alloc();
  FaceDetect_PrepareCascadeA(*cascade_, images_.Integrals());
  FaceDetect_SetScaleA(*cascade_, ScaleOfStep(kPatchFaceStep));
}

void BoxFamily::Judge::Analyse() {
  FaceDetect_PatchIntegrals(Patch(), images_.Integrals().patch, images_.Integrals().squares);
}

int BoxFamily::Judge::StagesPassed(Point corner) const {
  const Verdict verdict = FaceDetect_EvalWindowA(*cascade_, corner, kUpright, kPatchFaceStep,
                                                 {0, cascade_->StageCount()});
  // Gives -1 for a window turned down before any stage ran, which keeps it apart from one that
  // failed in stage 0.
  return verdict.passed || verdict.stages_run > 0 ? verdict.reached_stage : -1;
}

Sample<BoxFamily> BoxFamily::Judge::Take(Point corner) {
  constexpr Size kSize = {kSide + 1, kSide + 1};
  Sample<BoxFamily> sample;
  sample.norm = cascade_->contrast.NormInPatch(corner);
  // The cells are copied, so a sample stays valid after the next Analyse overwrites the integrals.
  CopyPlane(PlaneCast<Cell>(images_.Integrals().patch).Crop(Rect::At(corner, kSize)),
            Plane<Cell>::Packed(sample.cells.data(), kSize));
  return sample;
}

}  // namespace lumiset::training
