/*
 * Decides whether a suspected face is real by sliding windows of several sizes over a patch drawn
 * around it, until two similar ones pass the cascade of a view. The patch comes from the working
 * image for the faces of a scan, or from the caller's image for a single face. Either way it is
 * cleared, drawn and analysed before the search, in that order, because the patch and its
 * integrals are buffers of the detector that the next face overwrites. The outcome is written back
 * into the face, and the place of a confirmed one is cleared from the mask.
 */
#include "facedetect/search/local_search.h"

#include <algorithm>

#include "base/saturate.h"
#include "facedetect/pyramid/integrals.h"
#include "facedetect/pyramid/working_image.h"
#include "facedetect/search/grouping.h"

namespace lumiset {
namespace {

constexpr int kPatchCentre = kPatchSide / 2;
constexpr int kOneQ10 = 1024;

// The likeliest window size first.
constexpr int kStepOrder[kScaleSteps] = {kPatchFaceStep, 1, 3, 0, 4};
constexpr int kLastCoarseStep = 1;

// The margin is about 15 % of the face's size, as 307 / 2048.
constexpr int kMaskMarginQ11 = 307;

// Image pixels for each patch pixel that make the face kPatchFaceSide wide in the patch.
float PatchScale(const KnownFace& face) { return float(face.Width()) / kPatchFaceSide; }

// How the patch lies in the image.
struct PatchPlace {
  // The scale is cut to ten fractional bits first: 1.5 becomes 1536, and a length of 20 gives
  // 30720 >> 10 = 30. The 64-bit product leaves room for large scales.
  int ToImage(int length) const {
    return Saturate<int>(RoundShift(int64_t(scale * kOneQ10) * length, 10));
  }

  // The window in image pixels, cut to the image.
  FaceCandidate Window(Point corner, int side, Size image) const {
    FaceCandidate window = {.x = std::max(centre.x + ToImage(corner.x - kPatchCentre), 0),
                            .y = std::max(centre.y + ToImage(corner.y - kPatchCentre), 0)};
    // Taking the smallest of the three keeps the window square, with its far edges no further than
    // width - 1 and height - 1.
    window.size =
        std::min({ToImage(side), image.width - 1 - window.x, image.height - 1 - window.y});
    return window;
  }

  Point centre;
  float scale;
};

// Lenient leaves out the cascade's last stage, and tries the small windows at every pixel too.
enum class Rigour { kStrict, kLenient };

// Looks for two similar windows around the patch's centre; `found` stays empty without them.
Status FaceDetect_LocalSearch(FaceSearch& search, FacePose pose, const PatchPlace& place,
                              Rigour rigour, std::optional<FaceCandidate>& found) {
  FaceCascadeA& cascade = *search.detector.models.verifiers[pose.view];
  const bool lenient = rigour == Rigour::kLenient;
  const RowRange stages = {0, cascade.StageCount() - lenient};
  const FaceStorageOwner scratch(FaceStorage_CreateChild(search.storage));
  if (!scratch) return Status::kOutOfMemory;
  auto hits = FaceSeq_Create<LocalHit>(*scratch);

  // The hits are kept from one size to the next, so a window may also pair with one of another
  // size.
  for (int step : kStepOrder) {
    FaceDetect_SetScaleA(cascade, ScaleOfStep(step));
    const int side = ScaledLength(kWindowSide, ScaleOfStep(step));
    const int centred = kPatchCentre - side / 2;
    // The corner strays less than a quarter of the side from the centred position, and the window
    // stays inside the patch. With a side of 20 the offsets run from -4 to 4, as `end` is
    // exclusive.
    const int first = std::max(centred - side / 4 + 1, 0) * kOneQ10;
    const int end = std::min(centred + side / 4, kPatchSide - side) * kOneQ10;
    // A stride of 1.5 pixels needs the fixed-point loop variables; rounding then puts the corners
    // one and two pixels apart in turn.
    const int stride = step <= kLastCoarseStep && !lenient ? kOneQ10 * 3 / 2 : kOneQ10;
    for (int y = first; y < end; y += stride) {
      for (int x = first; x < end; x += stride) {
        const Point corner = {RoundShift(x, 10), RoundShift(y, 10)};
        const Verdict verdict =
            FaceDetect_EvalWindowA(cascade, corner, pose.rotation, step, stages);
        if (!verdict.passed) continue;
        LocalHit hit = {place.Window(corner, side, search.size)};
        hit.score = verdict.Score();
        hit.pose = pose;
        RETURN_IF_ERROR(FaceSeq_Push(hits, hit));
        // Only the newest hit is compared with the others, so this must follow each push. The
        // first pair ends the search, even if later windows would score higher.
        found = FaceDetect_ConfirmLocal(hits);
        if (found) return Status::kOk;
      }
    }
  }
  return Status::kOk;
}

// Without a find the face stays in the list, invalid and with an empty rectangle, until the scan
// ends. `verified` is set in both cases, which keeps VerifyNewFaces from searching for it again.
void Conclude(FaceSearch& search, const std::optional<FaceCandidate>& found, KnownFace& face) {
  face.verified = true;
  face.valid = found.has_value();
  face.rect = {};
  if (!found) return;
  ClearFromMask(*found, search.mask);
  // The side is made even: 41 becomes 40.
  const int extent = found->size & ~1;
  face.pose = found->pose;
  face.rect = {found->x, found->y, std::min(found->x + extent, search.size.width - 1),
               std::min(found->y + extent, search.size.height - 1)};
}

void AnalysePatch(const FaceWorkspace& space) {
  FaceDetect_PatchIntegrals(space.patch, space.integrals.patch, space.integrals.squares);
}

// Draws the face with its surroundings from the caller's image, kPatchFaceSide wide.
void ResampleAroundFace(const ImageDescriptor& image, const KnownFace& face, Plane8 patch) {
  const float scale = PatchScale(face);
  const auto around = [](int length) {
    return Saturate<int>(double(length) * kPatchSide / kPatchFaceSide + 0.5);
  };
  const Point centre = face.Centre();
  const Size size = {around(face.Width()), around(std::min(face.Height(), face.Width()))};
  // Cutting at the image's border can leave the region off centre. Its edges are therefore placed
  // by their distance from the face's centre, which keeps the face in the middle of the patch; the
  // uncovered rest stays as the caller filled it.
  const Rect region = Rect::At({centre.x - size.width / 2, centre.y - size.height / 2}, size)
                          .Intersect(Rect::Of({image.width, image.height}));
  const auto to_patch = [&](int offset) {
    return std::clamp(Saturate<int>(kPatchCentre + offset / scale + 0.5f), 0, kPatchSide);
  };
  const Rect part = {to_patch(region.left - centre.x), to_patch(region.top - centre.y),
                     to_patch(region.right - centre.x), to_patch(region.bottom - centre.y)};
  if (!part.Empty()) FaceDetect_ResizeRegion(image, region, scale, patch.Crop(part));
}

}  // namespace

// Each face is searched for only in the pose in which it was found. An error leaves the current
// face and those after it unverified.
Status FaceDetect_VerifyNewFaces(FaceSearch& search) {
  const FaceWorkspace& space = search.detector.space;
  for (KnownFace& face : search.faces.Faces()) {
    if (!face.valid || face.verified) continue;
    // The working image is never enlarged: a face narrower than the patch's is looked for at its
    // own size.
    const PatchPlace place = {face.Centre(), std::max(PatchScale(face), 1.f)};
    // ExtractPatch does not touch what lies beyond the source, so without this the previous face
    // would show through there.
    FillPlane(space.patch, 0);
    FaceDetect_ExtractPatch(search.working, place.centre, place.scale, space.patch);
    AnalysePatch(space);
    std::optional<FaceCandidate> found;
    RETURN_IF_ERROR(FaceDetect_LocalSearch(search, face.pose, place, Rigour::kStrict, found));
    Conclude(search, found, face);
  }
  return Status::kOk;
}

Status FaceDetect_VerifyOne(FaceSearch& search, const ImageDescriptor& image, KnownFace& face) {
  const FaceWorkspace& space = search.detector.space;
  FillPlane(space.patch, 0);
  ResampleAroundFace(image, face, space.patch);
  AnalysePatch(space);
  std::optional<FaceCandidate> found;
  // The views share one patch and its integrals, since only the cascade differs. The first view
  // that confirms the face wins; the rotation is not varied.
  for (int view = 0; view < kFaceViews && !found; ++view) {
    RETURN_IF_ERROR(FaceDetect_LocalSearch(search, {face.pose.rotation, FaceView(view)},
                                           {face.Centre(), PatchScale(face)}, Rigour::kLenient,
                                           found));
  }
  Conclude(search, found, face);
  return Status::kOk;
}

void FaceDetect_ExtractPatch(ConstPlane8 source, Point centre, float scale, Plane8 patch) {
  const int step = int(scale * kOneQ10), inverse = int(kOneQ10 / scale);
  // Half the patch's width in source pixels: 40 pixels at scale 1.5 give (40 * 1536 + 512) >> 11 =
  // 30. It serves both axes, which suits a square patch.
  const int half = (patch.width * step + kOneQ10 / 2) >> 11;
  const auto covered = [&](int middle, int source_length, int patch_length) {
    // Turns source pixels beyond the edge into patch pixels. With `half` at 30 and the centre at
    // 10, 20 are missing; at scale 1.5 that is 21 * 682 / 1024, so the first 14 patch pixels are
    // left out.
    const auto lost = [&](int overhang) { return RoundShift((overhang + 1) * inverse, 10); };
    return RowRange{
        middle < half ? lost(half - middle) : 0,
        patch_length - (middle + half < source_length ? 0 : lost(middle + half - source_length))};
  };
  // The source position of patch pixel 0. The last term aligns pixel centres: at scale 2 it is
  // 512, halfway between the two source pixels that a patch pixel stands for.
  const auto origin_q10 = [&](int middle, int patch_length) {
    return (middle - RoundShift(patch_length / 2 * step, 10)) * kOneQ10 + (step - kOneQ10) / 2;
  };
  RowRange columns = covered(centre.x, source.width, patch.width);
  // A first column of 14 becomes 16, so up to three columns that the source does cover keep their
  // old content.
  columns.first = RoundUp(columns.first, 4);

  for (int y : covered(centre.y, source.height, patch.height)) {
    const int row = origin_q10(centre.y, patch.height) + y * step;
    for (int x : columns) {
      const int column = origin_q10(centre.x, patch.width) + x * step;
      const auto across = [&](const uint8_t* line) {
        const int a = line[std::clamp(column >> 10, 0, source.width - 1)];
        const int b = line[std::clamp((column >> 10) + 1, 0, source.width - 1)];
        return a * kOneQ10 + (b - a) * (column & (kOneQ10 - 1));
      };
      const int top = across(source.ClampedRow(row >> 10));
      const int bottom = across(source.ClampedRow((row >> 10) + 1));
      // Both interpolations add ten fractional bits, hence the shift by 20. The largest value, 255
      // << 20, still fits an int.
      patch.At(x, y) = uint8_t((top * kOneQ10 + (bottom - top) * (row & (kOneQ10 - 1))) >> 20);
    }
  }
}

// Goes from the newest earlier hit to the oldest and stops at the first that is similar. With
// fewer than two hits the loop does not run and nothing is confirmed.
std::optional<FaceCandidate> FaceDetect_ConfirmLocal(FaceSeq<LocalHit>& hits) {
  LocalHit* last = FaceSeq_GetElem(hits, -1);
  for (int i = hits.total - 2; i >= 0; --i) {
    LocalHit& earlier = *FaceSeq_GetElem(hits, i);
    if (!FaceDetect_SimilarRects(earlier, *last)) continue;
    last->spent = true;
    // A third hit on the same face ends here: if A and B have confirmed it, C, which resembles B,
    // is spent too but confirms nothing. A later D that resembles C is caught in the same way.
    if (std::exchange(earlier.spent, true)) break;
    return FaceCandidate{.score = std::max(earlier.score, last->score),
                         .pose = earlier.pose,
                         .x = RoundShift(earlier.x + last->x, 1),
                         .y = RoundShift(earlier.y + last->y, 1),
                         .size = RoundShift(earlier.size + last->size, 1),
                         .count = 2};
  }
  return {};
}

Status FaceDetect_ConfirmAndMerge(FaceSearch& search, FaceSeq<LocalHit>& hits, Candidates& groups) {
  const std::optional<FaceCandidate> face = FaceDetect_ConfirmLocal(hits);
  if (!face) return Status::kOk;
  // A size of 100 gives a margin of 14, so a square of 128 is cleared. The face itself is pushed
  // without the margin.
  const int margin = (face->size * kMaskMarginQ11) >> 11;
  ClearFromMask({.x = face->x - margin, .y = face->y - margin, .size = face->size + 2 * margin},
                search.mask);
  RETURN_IF_ERROR(FaceSeq_Push(groups, *face));
  return FaceDetect_MergeFaces(search, face->pose.rotation, groups);
}

}  // namespace lumiset
