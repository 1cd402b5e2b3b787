/*
 * Runs the type-2 cascades over the windows of one pyramid level, for one rotation and view at a
 * time. Positions that the mask allows are listed once; each scan thins them out with a few early
 * stages, then runs the remaining stages on what is left and pushes the windows that pass as
 * candidates in working pixels. A full scan also hands on the windows that got far, moved to the
 * next finer level, where ScanSurvivors tries them again. The scans keep their shortlist in one
 * buffer of the detector, so each must finish before the next begins.
 */
#include "facedetect/search/window_scan.h"

#include <algorithm>

#include "base/saturate.h"

namespace lumiset {
namespace {

using Windows = std::span<const FaceWindowEntry>;

constexpr int kHalfWindow = kWindowSide / 2;

// The stages of the quick test that every window takes.
constexpr int kStagedPretest = 2;
constexpr int kFullPretest = 3;

// Counted by the stage reached, so a window that fails late is tried again on the next level.
constexpr int kStagesToSurvive = 6;

// Levels up to this scale are large enough for windows 1.5 pixels apart.
constexpr int kLastSparseScaleQ10 = 1843;

// 1.2 in 16 fractional bits, the step from one level to the next finer one.
constexpr int kScaleFactorQ16 = 78643;

const FaceCascadeB& CascadeOf(const WindowScan& scan) {
  return *scan.search.detector.models.scanners[scan.pose.view];
}

// The stages before `first_stage` are taken as passed, so the caller must have run them or have
// reason to leave them out.
Verdict RunFrom(int first_stage, const WindowScan& scan, FaceWindowEntry window) {
  const FaceCascadeB& cascade = CascadeOf(scan);
  return FaceDetect_EvalWindowB(cascade, window, scan.pose.rotation,
                                {first_stage, cascade.StageCount()});
}

// The windows that pass the first stages. The right neighbour of a failure is not tried.
Windows Pretest(const WindowScan& scan, Windows windows, int stages, bool skip_flat) {
  const FaceCascadeB& cascade = CascadeOf(scan);
  // The result lies in the detector's buffer and lasts only until the next Pretest or
  // ScanSurvivors.
  const std::span<FaceWindowEntry> passed = scan.search.detector.space.promising;
  const bool any_known = !scan.known.Empty();
  size_t count = 0;
  uint32_t hopeless = 0;
  for (const FaceWindowEntry window : windows) {
    if (window.position == hopeless || (skip_flat && window.norm == 0)) continue;
    if (any_known && FaceDetect_InsideKnown(scan.known, window)) continue;
    if (FaceDetect_EvalWindowB(cascade, window, scan.pose.rotation, {0, stages}).passed) {
      passed[count++] = window;
    } else {
      // A window that is skipped does not move this mark. In a row of adjacent windows, a failure
      // at 50 skips 51, and 52 is tried again.
      hopeless = window.position + 1;
    }
  }
  return passed.first(count);
}

// In working pixels. A window that reaches into a level's border is cut, and may become too small.
Status PushWindow(const WindowScan& scan, FaceWindowEntry window, int score) {
  const auto to_working = [&](int length) { return RoundShift(length * scan.level.scale_q10, 10); };
  const int x = to_working(window.Corner().x - scan.level.border);
  const int y = to_working(window.Corner().y - scan.level.border);
  FaceCandidate candidate = {score, scan.pose, std::max(x, 0), std::max(y, 0),
                             to_working(kWindowSide)};
  if (scan.level.border > 0) {
    const Size image = scan.search.size;
    // The far edge is taken from the uncut corner, so what sticks out on the near side is lost as
    // well. With x at -2 and a size of 40, the candidate starts at 0 and is 38 wide.
    candidate.size = std::min(std::min(x + candidate.size, image.width - 1) - candidate.x,
                              std::min(y + candidate.size, image.height - 1) - candidate.y);
    if (candidate.size < kWindowSide) return Status::kOk;
  }
  return FaceSeq_Push(scan.candidates, candidate);
}

// Pushes a window that has passed, and a neighbour that passes too: a face needs two. The right
// neighbour is left to its own turn if it is `next` in the list.
Status FaceDetect_PushCandidate(const WindowScan& scan, FaceWindowEntry window, int score,
                                const FaceWindowEntry* next) {
  RETURN_IF_ERROR(PushWindow(scan, window, score));
  for (uint32_t offset : {1, FaceWindowEntry::kPitch}) {
    // The neighbour borrows the window's norm instead of having its own computed.
    const FaceWindowEntry neighbour = {window.position + offset, window.norm};
    if (offset == 1 && next && next->position == neighbour.position) continue;
    if (!scan.level.Holds(neighbour.Corner())) continue;
    // The neighbour may never have had the quick test, so it starts at stage 0. At most one
    // neighbour is pushed.
    const Verdict verdict = RunFrom(0, scan, neighbour);
    if (verdict.passed) return PushWindow(scan, neighbour, verdict.Score());
  }
  return Status::kOk;
}

// The window with the same centre on the next finer level.
FaceWindowEntry OnNextLevel(FaceWindowEntry window) {
  // A corner at 10 goes to 12 + 2 = 14. The 2 makes up for the window keeping its size while the
  // level grows, which would otherwise shift its centre. The norm is carried along, because levels
  // for re-testing are analysed without squares.
  const auto enlarge = [](int position) { return RoundShift(position * kScaleFactorQ16, 16) + 2; };
  return FaceWindowEntry::At({enlarge(window.Corner().x), enlarge(window.Corner().y)}, window.norm);
}

Status FinishWindows(const WindowScan& scan, Windows windows, int first_stage,
                     FaceSeq<FaceWindowEntry>* survivors) {
  // `window` must stay a reference: its address is what finds the next entry of the list.
  for (const FaceWindowEntry& window : windows) {
    const Verdict verdict = RunFrom(first_stage, scan, window);
    if (verdict.passed) {
      const FaceWindowEntry* next = &window == &windows.back() ? nullptr : &window + 1;
      RETURN_IF_ERROR(FaceDetect_PushCandidate(scan, window, verdict.Score(), next));
    }
    if (survivors && verdict.reached_stage >= kStagesToSurvive) {
      RETURN_IF_ERROR(FaceSeq_Push(*survivors, OnNextLevel(window)));
    }
  }
  return Status::kOk;
}

}  // namespace

// Returns the filled front part of `room`. A level smaller than a window gives none, as the last
// position is then negative.
std::span<FaceWindowEntry> FaceDetect_ListPositions(const PyramidLevel& level, ConstPlane8 mask,
                                                    std::span<FaceWindowEntry> room) {
  const int scale = level.scale_q10;
  const int step_q10 = scale <= kLastSparseScaleQ10 ? 1536 : 1024;
  const int last_x_q10 = (level.size.width - kWindowSide) * 1024;
  const int last_y_q10 = (level.size.height - kWindowSide) * 1024;
  size_t count = 0;
  for (int y_q10 = 0; y_q10 <= last_y_q10; y_q10 += step_q10) {
    const int y = RoundShift(y_q10, 10);
    // The mask has half the working resolution, hence a shift by 11 rather than 10: at scale 1024,
    // a centre at 30 reads row 15. Only the centre decides whether a window is allowed.
    const uint8_t* allowed = mask.ClampedRow(((y + kHalfWindow - level.border) * scale) >> 11);
    for (int x_q10 = 0; x_q10 <= last_x_q10; x_q10 += step_q10) {
      const int x = RoundShift(x_q10, 10);
      // The two parts are rounded down separately, which can give one less than for the row: at
      // scale 1536, 1 and 10 give 0 + 7, while 11 gives 8.
      const int column = (((x - level.border) * scale) >> 11) + ((kHalfWindow * scale) >> 11);
      // Written before it is known to be allowed, and overwritten by the next if it is not. `room`
      // must therefore have space for every position tried.
      room[count] = FaceWindowEntry::At({x, y});
      count += allowed[std::clamp(column, 0, mask.width - 1)] != 0;
    }
  }
  return room.first(count);
}

// Rebuilds the list in this level's pixels, border included, so it has to be called again for each
// level and after a change to the faces.
Status FaceDetect_FacesToSeq(const FaceWorkList& faces, const PyramidLevel& level,
                             FaceSeq<Rect>& known) {
  // Both steps round down: at scale 1.5 the factor is 682, and a length of 60 becomes 39.
  const int factor_q10 = int(1024 / level.scale);
  const auto to_level = [&](int length) { return (length * factor_q10) >> 10; };
  FaceSeq_Clear(known);
  for (const KnownFace& face : faces.Faces()) {
    if (!face.valid) continue;
    const Point corner = {to_level(face.rect.left) + level.border,
                          to_level(face.rect.top) + level.border};
    RETURN_IF_ERROR(
        FaceSeq_Push(known, Rect::At(corner, {to_level(face.Width()), to_level(face.Height())})));
  }
  return Status::kOk;
}

// Only the window's centre counts, and a centre on the face's edge is outside.
bool FaceDetect_InsideKnown(const FaceSeq<Rect>& known, FaceWindowEntry window) {
  const int x = window.Corner().x + kHalfWindow, y = window.Corner().y + kHalfWindow;
  for (const Rect& face : known) {
    if (x > face.left && x < face.right && y > face.top && y < face.bottom) return true;
  }
  return false;
}

Status FaceDetect_ScanStaged(const WindowScan& scan, Windows windows) {
  const Windows passed = Pretest(scan, windows, kStagedPretest, /*skip_flat=*/false);
  // The first stage must equal the number of stages in the quick test, or stages would be skipped
  // or run twice.
  return FinishWindows(scan, passed, kStagedPretest, nullptr);
}

Status FaceDetect_ScanFull(const WindowScan& scan, Windows windows,
                           FaceSeq<FaceWindowEntry>& survivors) {
  const Windows passed = Pretest(scan, windows, kFullPretest, /*skip_flat=*/true);
  return FinishWindows(scan, passed, kFullPretest, &survivors);
}

// The first three stages are not run again, since these windows passed them on the coarser level.
Status FaceDetect_ScanSurvivors(const WindowScan& scan, const FaceSeq<FaceWindowEntry>& survivors) {
  const std::span<FaceWindowEntry> room = scan.search.detector.space.promising;
  size_t count = 0;
  for (const FaceWindowEntry window : survivors) {
    // A survivor was placed without a look at this level's size, and a face may have been found
    // since, so both are checked here.
    if (scan.level.Holds(window.Corner()) && !FaceDetect_InsideKnown(scan.known, window)) {
      // FinishWindows needs the windows side by side in memory. They fit, because a full scan
      // makes at most one survivor of each window that this buffer held.
      room[count++] = window;
    }
  }
  return FinishWindows(scan, room.first(count), kFullPretest, nullptr);
}

}  // namespace lumiset
