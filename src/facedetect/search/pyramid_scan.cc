#include "facedetect/search/pyramid_scan.h"

#include <algorithm>
#include <array>

#include "facedetect/pyramid/level.h"
#include "facedetect/search/grouping.h"
#include "facedetect/search/local_search.h"
#include "facedetect/search/window_scan.h"

namespace lumiset {
namespace {

constexpr double kLevelRatio = 0.8333333333333334;

// Just under 1, so that rounding cannot lose the level of the working image itself.
constexpr double kFinestScale = 0.9999998807907104;

// Beside a face, none is looked for that is narrower than this share of it.
constexpr float kLeastRelativeWidth = 0.4f;

std::span<const FaceRotation> RotationsOf(int mode) {
  const std::span<const FaceRotation> all = kAllRotations;
  if (mode == kFaceModeAllRotations) return all;
  if (mode == kFaceModeNotUpsideDown) return all.first(3);
  return all.subspan(mode <= kFaceModeUpsideDown ? mode - kFaceModeUpright : 0, 1);
}

// The first two or three levels are staged: they group after every cascade. The others come in
// pairs, a fresh level on which all windows are tried and one that tries only its survivors again.
class PyramidScan {
 public:
  explicit PyramidScan(FaceSearch& search)
      : search_(search), space_(search.detector.space), rotations_(RotationsOf(Mode())) {
    for (auto& of_rotation : survivors_) {
      for (auto& list : of_rotation) list = FaceSeq_Create<FaceWindowEntry>(search.storage);
    }
    ChooseFirstLevel();
  }

  Status Run() {
    do {
      FaceDetect_UpdateStopScale();
      RETURN_IF_ERROR(ScanLevel());
      StepDown();
    } while (scale_ >= stop_scale_);
    FaceRotation rotation = rotations_[0];
    RETURN_IF_ERROR(Undecided() ? MergeLeftoversOfAllRotations(rotation) : MergeLeftovers());
    RETURN_IF_ERROR(FaceDetect_VerifyNewFaces(search_));
    return ConsolidateFaces(search_, rotation, candidates_,
                            {level_.size.width >> 1, level_.size.height >> 1});
  }

 private:
  int Mode() const { return search_.detector.mode; }
  bool Undecided() const { return rotations_.size() > 1; }
  bool Staged() const { return staged_levels_left_ > 0; }

  // The coarsest level still holds a window, and leaves an even number of levels after the staged.
  void ChooseFirstLevel() {
    const double largest = (std::min(search_.size.width, search_.size.height) - 1.0) / kWindowSide;
    int levels = 0;
    for (; scale_ < largest; scale_ *= kScaleFactor) ++levels;
    scale_ /= kScaleFactor;
    staged_levels_left_ = 2 + levels % 2;
  }

  void FaceDetect_UpdateStopScale() {
    for (const KnownFace& face : search_.faces.Faces()) {
      const float scale = face.Width() * kLeastRelativeWidth * (1.f / kWindowSide);
      stop_scale_ = std::max<double>(stop_scale_, scale);
    }
  }

  Status ScanLevel() {
    level_ = PyramidLevel(search_.size, scale_);
    FaceDetect_ResizeLevel(search_.working, level_, space_.planes[0]);
    AnalyseLevel(level_.size, /*with_squares=*/!retest_, space_.integrals, space_.planes);
    if (!retest_) ListWindows();

    for (const FaceRotation& rotation : rotations_) {
      RETURN_IF_ERROR(FaceDetect_FacesToSeq(search_.faces, level_, known_));
      RETURN_IF_ERROR(Staged() ? ScanStaged(rotation) : ScanFull(rotation));
      RETURN_IF_ERROR(FaceDetect_MergeFaces(search_, rotation, groups_));
      FaceSeq_Clear(groups_);
      RETURN_IF_ERROR(FaceDetect_VerifyNewFaces(search_));

      // The faces of a photograph are all turned the same way.
      const auto faces = search_.faces.Faces();
      if (std::any_of(faces.begin(), faces.end(), [](const auto& face) { return face.valid; })) {
        rotations_ = {&rotation, 1};
        break;
      }
    }
    return Status::kOk;
  }

  // One list serves all rotations: the mask changes only with a face, which ends the level.
  void ListWindows() {
    windows_ = FaceDetect_ListPositions(level_, search_.mask, space_.listed);
    FaceDetect_NormalizeWindows(*search_.detector.models.scanners[kFrontView], windows_);
    for (auto& of_rotation : survivors_) {
      for (auto& list : of_rotation) FaceSeq_Clear(list);
    }
  }

  WindowScan ScanOf(FaceRotation rotation, int view) {
    return {search_, level_, {rotation, FaceView(view)}, known_, candidates_};
  }

  Status ScanStaged(FaceRotation rotation) {
    for (int view = 0; view < kFaceViews; ++view) {
      RETURN_IF_ERROR(FaceDetect_ScanStaged(ScanOf(rotation, view), windows_));
      if (view + 1 == kFaceViews) break;
      RETURN_IF_ERROR(FaceDetect_GroupCandidates(search_, rotation, candidates_, groups_));
    }
    // The step down inverts the flag again. Unless it is inverted here, the next level counts as a
    // re-test without survivors, and is skipped.
    const bool last_pass = Mode() != 9 && rotation == RotationsOf(Mode()).back();
    if (staged_levels_left_ == 1 && (last_pass || !groups_.Empty())) retest_ = !retest_;
    return Status::kOk;
  }

  Status ScanFull(FaceRotation rotation) {
    for (int view = 0; view < kFaceViews; ++view) {
      auto& survivors = survivors_[rotation - 1][view];
      RETURN_IF_ERROR(retest_ ? FaceDetect_ScanSurvivors(ScanOf(rotation, view), survivors)
                              : FaceDetect_ScanFull(ScanOf(rotation, view), windows_, survivors));
    }
    return FaceDetect_GroupCandidates(search_, rotation, candidates_, groups_);
  }

  bool AnySurvivors() const {
    return std::any_of(rotations_.begin(), rotations_.end(), [&](FaceRotation rotation) {
      const auto& lists = survivors_[rotation - 1];
      return std::any_of(lists.begin(), lists.end(),
                         [](const auto& list) { return !list.Empty(); });
    });
  }

  void StepDown() {
    scale_ *= kLevelRatio;
    if (Staged()) --staged_levels_left_;
    if (!Staged()) retest_ = !retest_;
    if (retest_ && !AnySurvivors()) {
      scale_ *= kLevelRatio;
      retest_ = false;
    }
  }

  // Adds to `kept` the candidates from `first` to `last` rotation that form no group at `first`.
  Status MergeBand(FaceRotation first, FaceRotation last, Candidates& kept) {
    auto band = FaceSeq_Create<FaceCandidate>(search_.storage);
    RETURN_IF_ERROR(FaceSeq_Append(band, candidates_, [&](const FaceCandidate& candidate) {
      return candidate.pose.rotation >= first && candidate.pose.rotation <= last;
    }));
    RETURN_IF_ERROR(FaceDetect_GroupCandidates(search_, first, band, groups_));
    RETURN_IF_ERROR(FaceDetect_MergeFaces(search_, first, groups_));
    return FaceSeq_Append(kept, band);
  }

  Status MergeLeftovers() {
    auto kept = FaceSeq_Create<FaceCandidate>(search_.storage);
    RETURN_IF_ERROR(MergeBand(rotations_[0], rotations_[0], kept));
    candidates_ = std::move(kept);
    return Status::kOk;
  }

  // A rotation with more groups than there is room for becomes the `decided` one.
  Status MergeLeftoversOfAllRotations(FaceRotation& decided) {
    auto kept = FaceSeq_Create<FaceCandidate>(search_.storage);
    for (FaceRotation rotation : {kUpright, kTurnedLeft, kTurnedRight}) {
      RETURN_IF_ERROR(MergeBand(rotation, rotation == kTurnedRight ? kUpsideDown : rotation, kept));
      if (groups_.Empty()) continue;
      decided = rotation;
      break;
    }
    candidates_ = std::move(kept);
    return Status::kOk;
  }

  FaceSearch& search_;
  const FaceWorkspace& space_;
  std::span<const FaceRotation> rotations_;  // that are still searched

  double scale_ = 1;
  double stop_scale_ = kFinestScale;
  int staged_levels_left_ = 0;
  bool retest_ = false;
  PyramidLevel level_;

  std::span<FaceWindowEntry> windows_;
  std::array<std::array<FaceSeq<FaceWindowEntry>, kFaceViews>, kRotations> survivors_;
  FaceSeq<Rect> known_ = FaceSeq_Create<Rect>(search_.storage);
  Candidates candidates_ = FaceSeq_Create<FaceCandidate>(search_.storage);
  Candidates groups_ = FaceSeq_Create<FaceCandidate>(search_.storage);
};

}  // namespace

Status FaceDetect_Scan(FaceSearch& search) { return PyramidScan(search).Run(); }

}  // namespace lumiset
