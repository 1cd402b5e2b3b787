// The whole detector with its built-in models, on a real photograph.
#include <vector>

#include "facedetect/face_detector.h"
#include "facedetect/pyramid/resampler.h"
#include "imagelib/rotate.h"
#include "stb_image.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// Runs the detector from creation to results on one photograph, on turned and mirrored copies of
// it, and on images tiled or pasted with its head. Portrait supplies the pixels, the helpers
// derive the other images, and Faces gives the detector room for its results. Expected positions
// are worked out from the nose in the upright portrait, moved by the same turn or mirroring as the
// image. Other tests cover refused arguments, failing allocations and faces that are handed in to
// be found again.
constexpr Size kPortraitSize = {512, 384};
constexpr Point kNose = {224, 122};

// Views whole pixels of three bytes, so that turning and mirroring keep the channels of a pixel in
// order.
Plane<Pixel3> PixelsOf(const ImageDescriptor& image) {
  return PlaneCast<Pixel3>(PlaneBytes(image, 0));
}

TestImage Portrait() {
  Size size;
  uint8_t* rgb =
      stbi_load(LUMISET_SAMPLE_DIR "/astronaut.png", &size.width, &size.height, nullptr, 3);
  if (!rgb) throw std::runtime_error("no sample photographs: run scripts/install-deps.sh");
  TestImage image(TD_COLOR_FMT_BGR24, kPortraitSize);
  // Swaps red and blue, since the decoder gives RGB and the image is declared as BGR.
  for (size_t i = 0; i < size.Area(); ++i) std::swap(rgb[3 * i], rgb[3 * i + 2]);
  CopyPlane(Plane8::Packed(rgb, {3 * size.width, size.height}), PlaneBytes(image, 0));
  stbi_image_free(rgb);
  return image;
}

TestImage Turned(const ImageDescriptor& image, int degrees) {
  TestImage turned(image.format, RotatedSize(SizeOf(image), degrees));
  if (degrees == 0) CopyPlane(PixelsOf(image), PixelsOf(turned));
  RotatePlane(degrees, PixelsOf(image), PixelsOf(turned));
  return turned;
}

// The portrait's head, a square of 140 pixels from kHeadCorner, made `side` pixels wide.
constexpr Point kHeadCorner = {154, 45};
constexpr int kHeadSide = 140;

TestPlane8 Head(int side) {
  const TestImage portrait = Portrait();
  // Green is the middle byte of a pixel, so the plane starts one byte in and the channel takes
  // every third byte. It stands in for brightness.
  const ConstPlane8 green = {portrait.plane[0] + 1, 512, 384, portrait.pitch[0]};
  TestPlane8 head({side, side});
  Resample(Channel{green, 3}.Crop(Rect::At(kHeadCorner, {kHeadSide, kHeadSide})),
           float(kHeadSide) / side, head);
  return head;
}

// Copies of the head, `side` pixels each, side by side until the image is full.
TestImage Crowd(Size size, int side) {
  const TestPlane8 head = Head(side);
  TestImage image(TD_COLOR_FMT_NV21, size);
  CopyPlane(TestPlane8::Of(size, [&](int x, int y) { return head.At(x % side, y % side); }),
            LumaOf(image));
  // Chroma of 128 is neutral, so the image is grey.
  FillPlane(PlaneBytes(image, 1), 128);
  return image;
}

struct Faces : FaceList {
  // The base receives pointers to arrays inside this same object. The count of -1 shows whether a
  // run has written to the list.
  Faces() : FaceList{rect_room, -1, code_room} {}

  FaceRect rect_room[5];
  FaceOrientation code_room[5];
};

// At most 5 faces may be asked for by users of Faces, which has room for no more. The check is not
// a fatal one because those need a function that returns nothing. The returned owner holds the
// handle.
FaceDetectorOwner NewDetector(int mode = kFaceModeAllRotations, int n = 16, int max_faces = 5) {
  FaceDetectHandle* handle = nullptr;
  EXPECT_OK(FaceDetect_Init(kProcessHeap, &handle, mode, n, max_faces));
  return FaceDetectorOwner(handle);
}

Status Detect(const FaceDetectorOwner& detector, const ImageDescriptor& image, Faces& faces) {
  return FaceDetect_Run(kProcessHeap, detector.get(), &image, &faces, nullptr, nullptr);
}

void ExpectThePortraitsFace(const Faces& faces, Point nose, FaceOrientation orientation) {
  // Fatal, because the first face is read below and must exist.
  ASSERT_EQ(faces.count, 1);
  const FaceRect rect = faces.rects[0];
  EXPECT_NEAR((rect.left + rect.right) / 2, nose.x, 12);
  EXPECT_NEAR((rect.top + rect.bottom) / 2, nose.y, 12);
  EXPECT_NEAR(rect.right - rect.left, 100, 20);
  EXPECT_EQ(faces.orientations[0], orientation);
}

TEST(FaceDetector, FindsTheFaceAtEachRotationThatItsModeSearches) {
  const TestImage portrait = Portrait();
  const FaceDetectorOwner detector = NewDetector(), upright_only = NewDetector(kFaceModeUpright);
  const struct {
    int degrees;
    Point nose;
    // In an image of 512 x 384, a turn by 90 degrees takes (x, y) to (383 - y, x), so the nose at
    // (224, 122) moves to (261, 224). The half turn takes it to (287, 261).
    FaceOrientation orientation;
  } cases[] = {{0, kNose, 1},
               {270, {kNose.y, 511 - kNose.x}, 2},
               {90, {383 - kNose.y, kNose.x}, 3},
               {180, {511 - kNose.x, 383 - kNose.y}, 4}};
  for (const auto& turn : cases) {
    SCOPED_TRACE(turn.degrees);
    const TestImage image = Turned(portrait, turn.degrees);
    Faces faces;
    ASSERT_OK(Detect(detector, image, faces));
    ExpectThePortraitsFace(faces, turn.nose, turn.orientation);
    // The modes for a single rotation follow the upright one in the order of the orientation
    // codes.
    ASSERT_OK(Detect(NewDetector(kFaceModeUpright + turn.orientation - 1), image, faces));
    ExpectThePortraitsFace(faces, turn.nose, turn.orientation);
    ASSERT_OK(Detect(upright_only, image, faces));
    // A detector for upright faces must find one in the unturned image and none in the others.
    EXPECT_EQ(faces.count, turn.degrees == 0);
  }
}

TEST(FaceDetector, ReportsProgressInPixelsOfTheImage) {
  const TestImage portrait = Portrait();
  Faces faces, reported;
  const auto remember = [](FaceList* results, void* user) {
    Faces& copy = *static_cast<Faces*>(user);
    // Copied member by member. Assigning the whole list would leave the copy pointing at the
    // arrays of the run.
    copy.count = results->count;
    copy.rects[0] = results->rects[0];
    copy.orientations[0] = results->orientations[0];
  };
  ASSERT_OK(
      FaceDetect_Run(kProcessHeap, NewDetector().get(), &portrait, &faces, remember, &reported));
  ExpectThePortraitsFace(reported, kNose, 1);
}

TEST(FaceDetector, KeepsFacesInsideImagesOfAnySizeAndShape) {
  for (int n : {0, 3, 16, 25}) {
    const FaceDetectorOwner detector = NewDetector(kFaceModeAllRotations, n);
    for (Size size : {Size{1, 1},
                      {2, 2},
                      {3, 4},
                      {14, 2},
                      {21, 21},
                      {141, 20},
                      {26, 180},
                      {320, 316},
                      {700, 100},
                      {501, 501}}) {
      SCOPED_TRACE(testing::PrintToString(size) + " n " + std::to_string(n));
      Faces faces;
      // In low images the head is cut off, since it is 4 pixels taller than they are. Higher ones
      // get tiles of 36 pixels.
      ASSERT_OK(Detect(detector, Crowd(size, std::min(size.height + 4, 36)), faces));
      ASSERT_GE(faces.count, 0);
      // This size holds 8 x 8 whole heads, far more than the room for 5, so the limit is reached.
      if (n >= 16 && size.width == 320) {
        EXPECT_EQ(faces.count, 5);
      }
      for (const FaceRect& rect : std::span(faces.rects, faces.count)) {
        // Right and bottom name pixels of the image, so they must stay below its size and may not
        // equal it.
        EXPECT_TRUE(rect.left >= 0 && rect.left < rect.right && rect.right < size.width);
        EXPECT_TRUE(rect.top >= 0 && rect.top < rect.bottom && rect.bottom < size.height);
      }
    }
  }
}

TEST(FaceDetector, RefusesWhatItCannotSearch) {
  FaceDetectHandle* handle = nullptr;
  // Room for no face is refused, and so is an n of 26, while 25 is accepted above. Neither call
  // may set the handle.
  EXPECT_EQ(FaceDetect_Init(kProcessHeap, &handle, 8, 16, 0), Status::kInvalidArgument);
  EXPECT_EQ(FaceDetect_Init(kProcessHeap, &handle, 8, 26, 5), Status::kInvalidArgument);
  EXPECT_EQ(handle, nullptr);

  const FaceDetectorOwner detector = NewDetector();
  TestImage portrait = Portrait();
  Faces faces;
  EXPECT_EQ(Detect({}, portrait, faces), Status::kInvalidArgument);
  // This width succeeds without a search: the count keeps the -1 it was constructed with.
  EXPECT_OK(Detect(detector, TestImage(TD_COLOR_FMT_NV21, {703, 100}), faces));
  EXPECT_EQ(faces.count, -1);

  // The face of the run before must not be found again.
  ASSERT_OK(Detect(detector, portrait, faces));
  portrait.format = TD_COLOR_FMT_RGB24;
  EXPECT_EQ(Detect(detector, portrait, faces), Status::kUnsupportedFormat);
  EXPECT_EQ(faces.count, 0);
}

TEST(FaceDetector, SurvivesRunningOutOfMemory) {
  ExpectSurvivesOutOfMemory([] {
    FaceDetectHandle* handle = nullptr;
    const Status status = FaceDetect_Init(kProcessHeap, &handle, 8, 4, 5);
    // Takes whatever handle there is, so that it is released on each return, the failing ones
    // included.
    const FaceDetectorOwner detector(handle);
    return status == Status::kFailure ? Status::kOutOfMemory : status;  // that of a model
  });
  const FaceDetectorOwner detector = NewDetector();
  // Built outside the lambda, so that allocations fail in the detector and not in the preparation.
  // It shows 3 x 2 heads for room of 5.
  const TestImage crowd = Crowd({120, 80}, 40);
  Faces faces;
  ExpectSurvivesOutOfMemory([&] { return Detect(detector, crowd, faces); });
  // The same detector went through all the failed runs and must still find its full number.
  EXPECT_EQ(faces.count, 5);
}

TEST(FaceDetector, FindsGivenFacesAgainInALargerMirroredOrTurnedImage) {
  const FaceDetectorOwner detector = NewDetector();
  const TestImage portrait = Portrait();
  // Given in an image of 256 x 192, half the portrait's size. The first is centred at (112, 61),
  // which doubled is the nose. The second holds no face, and the third has a width that overflows
  // 32 bits and an unknown orientation.
  FaceRect rects[] = {{87, 36, 137, 86}, {10, 130, 60, 180}, {INT32_MIN, 0, INT32_MAX, 5}};
  FaceOrientation codes[] = {1, 1, 99};
  FaceList given = {rects, 3, codes};
  Faces faces;
  const auto verify = [&](const ImageDescriptor& image) {
    return FaceDetect_VerifyFaces(kProcessHeap, detector.get(), &image, &faces, &given, 256, 192);
  };

  ASSERT_OK(verify(portrait));
  ExpectThePortraitsFace(faces, kNose, 1);
  // The given size and faces stay those of the upright image, so the turn has to be found out.
  ASSERT_OK(verify(Turned(portrait, 270)));
  ExpectThePortraitsFace(faces, {kNose.y, 511 - kNose.x}, 2);
  TestImage mirrored(portrait.format, kPortraitSize);
  MirrorPlane<Pixel3>(PixelsOf(portrait), PixelsOf(mirrored));
  ASSERT_OK(verify(mirrored));
  ExpectThePortraitsFace(faces, {511 - kNose.x, kNose.y}, 1);

  // The arrays hold three entries, so the count must be refused before any are read.
  given.count = 18;
  EXPECT_EQ(verify(portrait), Status::kInvalidArgument);
}

// A face narrower than the verifier's patch is enlarged to be looked at, and must not come back so.
TEST(FaceDetector, GivesBackASmallGivenFaceAtItsOwnSize) {
  constexpr int kSide = 30, kAt = 33;  // of the head in a grey field
  constexpr Size kImageSize = {96, 96};
  const TestPlane8 head = Head(kSide);
  const TestImage image(TD_COLOR_FMT_NV21, kImageSize);
  CopyPlane(
      TestPlane8::Of(kImageSize,
                     [&](int x, int y) {
                       const bool inside = Rect::At({kAt, kAt}, {kSide, kSide}).Contains({x, y});
                       return inside ? head.At(x - kAt, y - kAt) : 128;
                     }),
      LumaOf(image));
  FillPlane(PlaneBytes(image, 1), 128);

  // The portrait's face, 100 pixels wide around its nose, as large as the head here.
  const double to_head = double(kSide) / kHeadSide;
  // 100 * 30 / 140 rounds to 21. The centre is at x = 33 + 15 = 48, and half the width is 10, so
  // the given face spans 38 to 58.
  const int width = int(100 * to_head + 0.5);
  const Point centre = {kAt + int((kNose.x - kHeadCorner.x) * to_head + 0.5),
                        kAt + int((kNose.y - kHeadCorner.y) * to_head + 0.5)};
  FaceRect rect = {centre.x - width / 2, centre.y - width / 2, centre.x + width / 2,
                   centre.y + width / 2};
  FaceOrientation code = 1;
  const FaceList given = {&rect, 1, &code};
  const FaceDetectorOwner detector = NewDetector();
  Faces faces;
  // The given size is the image's own, so the face needs no rescaling between the two.
  ASSERT_OK(FaceDetect_VerifyFaces(kProcessHeap, detector.get(), &image, &faces, &given,
                                   kImageSize.width, kImageSize.height));
  ASSERT_EQ(faces.count, 1);
  const FaceRect found = faces.rects[0];
  // The width may be off by 4 pixels at most, which a face returned at its enlarged size would
  // exceed.
  EXPECT_NEAR(found.right - found.left, width, 4);
  EXPECT_NEAR((found.left + found.right) / 2, centre.x, 3);
  EXPECT_NEAR((found.top + found.bottom) / 2, centre.y, 3);
}

}  // namespace
}  // namespace lumiset
