/*
 * Creates detector handles and runs them, either over a whole image or only at places where faces
 * are expected. A full run reduces the image into planes that the handle owns, scans those, and
 * scales the faces found back to the image. Verification works on the image at its own size and
 * tries up to two places for each given face. Both paths collect faces in the handle's one work
 * list, and empty it before they search.
 */
#include "facedetect/face_detector.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "facedetect/pyramid/working_image.h"
#include "facedetect/results.h"
#include "facedetect/search/local_search.h"
#include "facedetect/search/pyramid_scan.h"
#include "imagelib/image.h"

namespace lumiset {

struct FaceDetectHandle {
  MemContext context;
  FaceDetector detector;
  FaceWorkList faces;

  // What a progress callback is shown.
  Buffer<FaceRect> rects;
  Buffer<FaceOrientation> orientations;
};

namespace {

constexpr int kLeastSizeFactor = 2;
constexpr int kLargestSizeFactor = (FaceWindowEntry::kPitch - 1) / kWindowSide;
constexpr int kLastMode = 9;
constexpr int kSpareFaces = 30;
constexpr int64_t kLargestAspect = 7;

// Even sides, and never square.
Size SearchedSize(const ImageDescriptor& image) {
  Size size = {image.width & ~1, image.height & ~1};
  if (size.width == size.height) size.height = int(size.width * 0.99f);
  return size;
}

// How the searched part of the image is reduced.
struct Reduction {
  // The scale is never below 1, so a small image is not enlarged. With long_side 400, 1920 x 1080
  // gives a scale of 4.8 and a working size of 400 x 224: 225 is made even.
  Reduction(Size input_size, int long_side)
      : input(input_size),
        scale(std::max(float(std::max(input.width, input.height)) / long_side, 1.f)),
        working{int(input.width / scale + 0.5) & ~1, int(input.height / scale + 0.5) & ~1} {}

  void Report(const FaceWorkList& faces, FaceList& results) const {
    FaceDetect_ConvertResults(faces, working, results);
    ScaleResults(scale, input, results);
  }

  // Keep this order: members are initialised as declared, `scale` reads `input`, and `working`
  // reads both.
  Size input;
  float scale;
  Size working;
};

// Holds references to the handle and the reduction, so it must not outlive either.
class ProgressReporter final : public FaceObserver {
 public:
  ProgressReporter(const FaceDetectHandle& handle, const Reduction& reduction,
                   FaceProgressCallback callback, void* user)
      : handle_(handle), reduction_(reduction), callback_(callback), user_(user) {}

  void FacesChanged() override {
    if (!callback_) return;
    // Uses the handle's own arrays, so the caller's output stays empty until the scan has
    // succeeded.
    FaceList results = {handle_.rects.data(), 0, handle_.orientations.data()};
    reduction_.Report(handle_.faces, results);
    callback_(&results, user_);
  }

 private:
  const FaceDetectHandle& handle_;
  const Reduction& reduction_;
  FaceProgressCallback callback_;
  void* user_;
};

// Column x becomes width - 1 - x, so left and right change places: in a width of 100, columns 10
// to 29 become 70 to 89. The table is indexed by rotation - 1.
KnownFace Mirrored(KnownFace face, int image_width) {
  constexpr FaceRotation kMirrored[] = {kUpright, kTurnedRight, kTurnedLeft, kUpsideDown};
  const FaceRect rect = face.rect;
  face.rect = {image_width - 1 - rect.right, rect.top, image_width - 1 - rect.left, rect.bottom};
  face.pose.rotation = kMirrored[face.pose.rotation - 1];
  return face;
}

// A point (x, y) goes to (y, height - 1 - x), with the height of the image after the turn. For
// 100, columns 10 to 29 become rows 70 to 89, and rows become columns unchanged.
KnownFace TurnedLeft(KnownFace face, int image_height) {
  constexpr FaceRotation kTurned[] = {kTurnedLeft, kUpsideDown, kUpright, kTurnedRight};
  const FaceRect rect = face.rect;
  face.rect = {rect.top, image_height - 1 - rect.right, rect.bottom, image_height - 1 - rect.left};
  face.pose.rotation = kTurned[face.pose.rotation - 1];
  return face;
}

// The two places in an image where a face of the reference picture may be, in the order of trial.
std::array<KnownFace, 2> PlacesOf(const FaceRect& rect, FaceOrientation orientation, Size reference,
                                  Size image) {
  const int longer = std::max(image.width, image.height);
  // The ratio of the longer sides in 1024ths, computed in 64 bits: from 640 to 1920 it is 3072.
  // The reference must not be empty.
  const int64_t scale_q10 = int64_t{1024} * longer / std::max(reference.width, reference.height);
  // Whatever lies outside stays outside, without overflowing.
  const auto scaled = [&](int position) {
    // floor, not truncation, keeps a position just below 0 outside, at -1.
    return int(std::clamp<double>(std::floor(double(position) * scale_q10 / 1024), -1, longer));
  };
  const KnownFace face = {
      {scaled(rect.left), scaled(rect.top), scaled(rect.right), scaled(rect.bottom)},
      {RotationOf(orientation)}};
  // A square counts as tall here.
  if ((image.width > image.height) == (reference.width > reference.height)) {
    return {Mirrored(face, image.width), face};
  }
  const KnownFace turned = TurnedLeft(face, image.height);
  return {turned, Mirrored(turned, image.width)};
}

bool LiesInside(const FaceRect& rect, Size image) {
  return rect.left >= 0 && rect.left <= rect.right && rect.right < image.width && rect.top >= 0 &&
         rect.top <= rect.bottom && rect.bottom < image.height;
}

}  // namespace

Status FaceDetect_Init(MemContext context, FaceDetectHandle** out, int32_t mode, int32_t n,
                       int32_t max_faces) {
  if (!out || max_faces < 1 || n > kLargestSizeFactor) return Status::kInvalidArgument;
  // The owner frees the handle and what it has allocated on every early return; release() gives it
  // up at the end.
  FaceDetectorOwner handle(NewFaceRecord<FaceDetectHandle>(context));
  if (!handle) return Status::kOutOfMemory;
  const size_t capacity = size_t(max_faces) + kSpareFaces;
  RETURN_IF_ERROR(handle->faces.entries.Allocate(context, capacity));
  RETURN_IF_ERROR(handle->rects.Allocate(context, capacity));
  RETURN_IF_ERROR(handle->orientations.Allocate(context, capacity));

  FaceDetector& detector = handle->detector;
  if (mode >= kFaceModeNotUpsideDown && mode <= kLastMode) detector.mode = mode;
  detector.long_side = kWindowSide * std::max(n, kLeastSizeFactor);
  detector.max_faces = max_faces;
  // The space comes first, because the models are loaded with its integrals and planes.
  RETURN_IF_ERROR(detector.space.Allocate(context, detector.long_side));
  RETURN_IF_ERROR(detector.models.Load(context, detector.space.integrals, detector.space.planes));
  *out = handle.release();
  return Status::kOk;
}

Status FaceDetect_Run(MemContext context, FaceDetectHandle* handle, const ImageDescriptor* image,
                      FaceList* out, FaceProgressCallback callback, void* user) {
  if (!handle || !image || !out) return Status::kInvalidArgument;
  const Size size = SearchedSize(*image);
  // Tested before `out` is touched, since this case must leave it alone.
  if (size.width > kLargestAspect * size.height || size.height > kLargestAspect * size.width) {
    return Status::kOk;
  }
  // From here on, an error leaves an empty list.
  out->count = 0;
  RETURN_IF_ERROR(CheckFaceInput(*image));
  FaceDetector& detector = handle->detector;
  const Reduction reduction(size, detector.long_side);
  if (reduction.working.Empty()) return Status::kOk;

  const FaceStorageOwner storage(FaceStorage_Create(FaceStorage::kDefaultBlockSize, context));
  if (!storage) return Status::kOutOfMemory;
  // A copy, so that the trimmed sides do not reach the caller's descriptor.
  ImageDescriptor input = *image;
  input.width = size.width;
  input.height = size.height;
  const Plane8 working = detector.space.working.Crop(Rect::Of(reduction.working));
  const Plane8 mask = detector.space.mask.Crop(Rect::Of(reduction.working.Halved()));
  FaceDetect_ResizeInput(input, reduction.scale, working, mask);

  ProgressReporter reporter(*handle, reduction, callback, user);
  handle->faces.count = 0;
  FaceSearch search = {detector, handle->faces, *storage, working.size(), working, mask, &reporter};
  RETURN_IF_ERROR(FaceDetect_Scan(search));
  reduction.Report(handle->faces, *out);
  return Status::kOk;
}

Status FaceDetect_VerifyFaces(MemContext context, FaceDetectHandle* handle,
                              const ImageDescriptor* image, FaceList* out, const FaceList* given,
                              int32_t reference_width, int32_t reference_height) {
  if (!handle || !image || !out) return Status::kInvalidArgument;
  const FaceList wanted = given ? *given : FaceList();  // `out` may be the same list
  out->count = 0;
  if (wanted.count == 0) return Status::kOk;
  const Size reference = {reference_width, reference_height};
  FaceWorkList& faces = handle->faces;
  // Each given face can take two entries, one for each place. With max_faces 10 there are 40
  // entries, enough for 20 faces. A negative count becomes huge as size_t and is refused too.
  if (reference.Empty() || size_t(wanted.count) > faces.entries.size() / 2) {
    return Status::kInvalidArgument;
  }
  RETURN_IF_ERROR(CheckFaceInput(*image));
  const FaceStorageOwner storage(FaceStorage_Create(FaceStorage::kDefaultBlockSize, context));
  if (!storage) return Status::kOutOfMemory;

  faces.count = 0;
  FaceSearch search = {handle->detector, faces, *storage, SizeOf(*image)};
  for (int i = 0; i < wanted.count; ++i) {
    for (KnownFace face :
         PlacesOf(wanted.rects[i], wanted.orientations[i], reference, search.size)) {
      if (LiesInside(face.rect, search.size)) {
        RETURN_IF_ERROR(FaceDetect_VerifyOne(search, *image, face));
      }
      // Added even if it lay outside or failed; the second place is tried only when the first is
      // not valid.
      faces.Add(face);
      if (face.valid) break;
    }
  }
  FaceDetect_CompactFaces(faces);
  // Written only now, when the given arrays have been read to the end, as `out` may share them.
  FaceDetect_ConvertResults(faces, search.size, *out);
  ScaleResults(1, search.size, *out);
  return Status::kOk;
}

Status FaceDetect_SetSelectionKey(FaceDetectHandle* handle, int32_t key) {
  if (!handle) return Status::kInvalidArgument;
  const bool known = key == kFaceByCentre || key == kFaceByWidth;
  handle->detector.selection_key = known ? FaceSelectionKey(key) : kFaceByScore;
  return Status::kOk;
}

// The context argument is ignored in favour of the one kept in the handle.
Status FaceDetect_Uninit(MemContext, FaceDetectHandle* handle) {
  DeleteFaceRecord(handle);
  return Status::kOk;
}

}  // namespace lumiset
