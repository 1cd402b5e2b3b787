#include "still/face_finder.h"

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

}  // namespace lumiset
