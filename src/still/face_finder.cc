/*
 * Runs the face detector for a capture, on a separate thread if one starts, and turns a failure
 * into an empty list of faces.
 */
#include "still/face_finder.h"

#include <utility>

namespace lumiset {
namespace {

constexpr int kSmallestFaceDivisor = 16;  // of the image's longer side

}  // namespace

FaceFinder::FaceFinder() {
  FaceDetectHandle* detector = nullptr;
  static_cast<void>(CatchExceptions([&] {
    return FaceDetect_Init(kProcessHeap, &detector, kFaceModeAllRotations, kSmallestFaceDivisor,
                           kMaxFaces);
  }));
  detector_.reset(detector);
}

FaceArrays FaceFinder::Find(const ImageDescriptor& image) {
  if (!detector_) return {};
  FaceList found = {.rects = rects_.data(), .orientations = orientations_.data()};
  const Status status = CatchExceptions([&] {
    return FaceDetect_Run(kProcessHeap, detector_.get(), &image, &found, nullptr, nullptr);
  });
  if (status != Status::kOk) return {};
  for (int k = 0; k < found.count; ++k) orientations_[k] = AsFrontal(orientations_[k]);
  return {rects_.data(), orientations_.data(), found.count};
}

// thread_ is declared last, so Run cannot start before the other members have their values.
FaceSearch::FaceSearch(FaceFinder* finder, const ImageDescriptor& image)
    : finder_(finder), image_(image), thread_(finder ? Thread_Create(Run, this) : 0) {}

FaceArrays FaceSearch::Faces(FaceArrays otherwise) {
  if (!finder_) return otherwise;
  // Zeroing the handle keeps the destructor from joining again. After the join done_ can be read
  // without a lock, and it is still false if no thread started.
  Thread_Join(std::exchange(thread_, 0));
  if (!done_) Run(this);
  return found_;
}

void* FaceSearch::Run(void* search) {
  auto& self = *static_cast<FaceSearch*>(search);
  self.found_ = self.finder_->Find(self.image_);
  self.done_ = true;
  return nullptr;
}

}  // namespace lumiset
