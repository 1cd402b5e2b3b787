// Type-2 cascades for the trainer; see model.h.
#pragma once

#include "facedetect/cascade/cascade_b.h"
#include "train_cascades/model.h"
#include "train_cascades/patch_images.h"
#include "train_cascades/random.h"

namespace lumiset::training {

struct PixelFamily {
  // The first `kind` references of each array count.
  struct Shape {
    int kind;
    std::array<PixelReference, kKindsB> added;
    std::array<PixelReference, kKindsB> subtracted;
  };

  // The window's part of the four planes.
  using Cell = uint8_t;
  using Value = int16_t;
  static constexpr int kCells = kFeaturePlanes * kWindowSide * kWindowSide;
  static constexpr int kSide = kWindowSide;

  static Shape RandomShape(Random& random);
  static Shape Mutated(Shape shape, Random& random);
  static std::vector<Term> Terms(const Shape& shape);

  static Bytes Blob(const Model<Shape>& model);
  static Bytes MirroredBlob(const Model<Shape>& model);

  class Judge {
   public:
    explicit Judge(const Model<Shape>& model);

    // To be drawn into, and then analysed.
    Plane8 Patch() { return images_.Patch(); }
    void Analyse();

    // How many stages a window passes; -1 if it is flat.
    int StagesPassed(Point corner) const;
    Sample<PixelFamily> Take(Point corner);

   private:
    Bytes blob_;
    PatchImages images_;
    CascadeBOwner cascade_;
  };
};

}  // namespace lumiset::training
