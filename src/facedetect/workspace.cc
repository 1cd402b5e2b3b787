#include "facedetect/workspace.h"

#include <algorithm>

#include "facedetect/cascade/cascade_a.h"

namespace lumiset {
namespace {

// Padding makes a level larger than its working image. The longest such level comes from an image
// of 7 : 1 whose short side is reduced to 24 pixels.
constexpr int kLongestPaddedLevel = 224;

constexpr Size Square(int side) { return {side, side}; }

// Calls `place(image, size)` for every piece of the arena.
template <typename Place>
void LayOut(FaceWorkspace& space, Plane8& stacked_planes, Plane<FaceWindowEntry>& lists,
            int long_side, const Place& place) {
  const int level_side = std::max(long_side, kLongestPaddedLevel);
  // Windows are 1.5 pixels apart, except on levels reduced by more than that.
  const int windows_across = level_side * 2 / 3;
  place(space.working, Square(long_side));
  place(space.mask, Square(long_side / 2));
  place(space.patch, Square(kPatchSide));
  place(stacked_planes, {level_side, kFeaturePlanes * level_side});
  place(space.integrals.patch, Square(kPatchSide + 1));
  place(space.integrals.level, Square(level_side + 1));
  place(space.integrals.squares, Square(level_side + 1));
  place(lists, {windows_across * windows_across, 2});
}

}  // namespace

Status FaceWorkspace::Allocate(MemContext context, int long_side) {
  Plane8 stacked_planes;
  Plane<FaceWindowEntry> lists;
  size_t bytes = 0;
  LayOut(*this, stacked_planes, lists, long_side,
         [&]<typename T>(Plane<T>&, Size size) { bytes += FaceImageBytes<T>(size); });
  arena.reset(FaceArena_Create(bytes, context));
  if (!arena) return Status::kOutOfMemory;
  LayOut(*this, stacked_planes, lists, long_side, [&]<typename T>(Plane<T>& image, Size size) {
    image = FaceImage_Create<T>(size, *arena);
  });

  const int side = stacked_planes.width;
  for (int k = 0; k < kFeaturePlanes; ++k) {
    planes[k] = stacked_planes.CropRows({k * side, (k + 1) * side});
  }
  listed = {lists.Row(0), size_t(lists.width)};
  promising = {lists.Row(1), size_t(lists.width)};
  return Status::kOk;
}

}  // namespace lumiset
