// Type-1 cascades for the trainer; see model.h. They are trained at the window size that a face
// under verification is scaled to.
#pragma once

#include <optional>

#include "facedetect/cascade/cascade_a.h"
#include "train_cascades/model.h"
#include "train_cascades/patch_images.h"
#include "train_cascades/random.h"

namespace lumiset::training {

struct BoxFamily {
  struct Shape {
    BoxKind kind;
    Point corner;  // of rectangle 0
    Size unit;     // of one half, third or quarter, or of rectangle 0 where there are two apart
    Point twin;    // from the first of two twins to the second
    bool far_end;  // which end third or quarter; whether a transposed rectangle is on the right

    // Nothing if it does not fit into the window.
    std::optional<BoxFeature> Boxes() const;
  };

  // The window's part of the integral image.
  using Cell = int32_t;
  using Value = int32_t;
  static constexpr int kSide = kPatchFaceSide;
  static constexpr int kCells = (kSide + 1) * (kSide + 1);

  static Shape RandomShape(Random& random);
  static Shape Mutated(const Shape& shape, Random& random);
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
    Sample<BoxFamily> Take(Point corner);

   private:
    Bytes blob_;
    PatchImages images_;
    CascadeAOwner cascade_;
  };
};

}  // namespace lumiset::training
