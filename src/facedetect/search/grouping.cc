/*
 * Makes known faces out of windows that passed a cascade. FaceDetect_GroupCandidates averages
 * similar windows of one rotation into groups; FaceDetect_MergeFaces lets known faces absorb those
 * groups and makes new faces of the rest while there is room. ConsolidateFaces works on candidates
 * directly and moves no known face. Both of these use a Shortlist, where entries are struck off
 * first and swept out afterwards.
 */
#include "facedetect/search/grouping.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "facedetect/memory/partition.h"

namespace lumiset {
namespace {

// A group of this many becomes a verified face at once, and its place is cleared from the mask; a
// group of two goes in unverified.
constexpr int kWindowsToTrust = 3;

// Overlapping boxes are rivals for one face unless their areas differ by this factor.
constexpr int kRivalAreaRatio = 5;
constexpr int kNestedAreaRatio = 4;

// Among upright rivals of equal support, one narrower than this is preferred.
constexpr int kSmallFace = 25;

// The candidates that are being considered, each of which can be struck off.
struct Entry : FaceCandidate {
  bool struck = false;
  int cluster = 0;
};

class Shortlist {
 public:
  Status Fill(const Candidates& candidates) {
    if (candidates.Empty()) return Status::kOk;
    RETURN_IF_ERROR(entries_.Allocate(candidates.storage->context, candidates.total));
    for (const FaceCandidate& candidate : candidates) entries_[count_++] = {candidate};
    return Status::kOk;
  }

  Entry* begin() const { return entries_.data(); }
  Entry* end() const { return entries_.data() + count_; }

  // Removes what has been struck off.
  void Sweep() {
    // The order of the others stays, but they move up, so a reference to an entry can't be relied
    // on after a sweep.
    count_ = std::remove_if(begin(), end(), [](const Entry& e) { return e.struck; }) - begin();
  }

 private:
  Buffer<Entry> entries_;
  size_t count_ = 0;
};

bool Covers(const FaceRect& box, const FaceCandidate& candidate) {
  return Rect{box.left, box.top, box.right + 1, box.bottom + 1}.Contains(candidate.Centre());
}

void FaceDetect_MarkCovered(Shortlist& list, const FaceRect& box) {
  for (Entry& entry : list) entry.struck |= Covers(box, entry);
}

// The face with a little more below its chin.
FaceRect CoverOfVerified(const KnownFace& face, FaceRotation rotation) {
  FaceRect box = face.rect;
  const int extra = face.Width() / 20;
  if (rotation == kUpright) box.bottom += extra;
  if (rotation == kTurnedLeft) box.right += extra;
  if (rotation == kTurnedRight) box.left += extra;
  return box;
}

FaceRect CoverOfMoved(const FaceCandidate& group, FaceRotation rotation) {
  FaceRect box = {group.x, group.y, group.x + group.size, group.y + group.size};
  const int extra = group.size / 3;
  if (rotation == kUpright) box.bottom += extra;
  if (rotation == kTurnedLeft || rotation == kTurnedRight) box.right += extra;
  if (rotation == kTurnedRight) box.left -= extra;
  return box;
}

// Strikes off the groups in the face's box, and gives the one that best combines a high score with
// the face's size, if any.
const Entry* TakeBestMatch(Shortlist& groups, const KnownFace& face) {
  const Entry* best = nullptr;
  int best_value = 0;
  for (Entry& group : groups) {
    if (group.struck || !Covers(face.rect, group)) continue;
    // Struck even if another group wins, so that it can't become a face of its own beside this
    // one.
    group.struck = true;
    // A group of twice the face's area keeps four fifths of its score. At four times, the factor
    // is 1 - 9 / 5, below zero, and with a positive score such a group can't win.
    const float misfit = float(group.Area()) / float(face.Width() * face.Width()) - 1;
    const int value = Saturate<int>((1 - misfit * misfit / 5) * group.score);
    if (value > best_value) {
      best_value = value;
      best = &group;
    }
  }
  return best;
}

// A face follows its match in size only if that is about its own.
FaceCandidate Followed(FaceCandidate match, int side, Size image) {
  // For a face 40 wide, a match of 30 is taken as it is, since 1600 <= 1800. One of 28 gives only
  // 1568, so the face keeps its 40 and moves to the match's centre, pushed back inside the image.
  if (side * side <= 2 * match.Area() && match.Area() <= 2 * side * side) return match;
  const Point centre = match.Centre();
  match.x = std::min(std::max(centre.x - (side >> 1), 0), image.width - side);
  match.y = std::min(std::max(centre.y - (side >> 1), 0), image.height - side);
  match.size = side;
  return match;
}

// Whether any face moved.
bool AbsorbIntoKnownFaces(FaceSearch& search, FaceRotation rotation, Shortlist& groups) {
  bool moved = false;
  for (KnownFace& face : search.faces.Faces()) {
    // A verified face stays put and merely uses up the groups on it. An unverified one moves to
    // its match, then also strikes off the groups around its new place.
    if (face.verified) {
      FaceDetect_MarkCovered(groups, CoverOfVerified(face, rotation));
    } else if (const Entry* match = TakeBestMatch(groups, face)) {
      const FaceCandidate place = Followed(*match, face.Width(), search.size);
      face.rect = place.InclusiveBox();
      FaceDetect_MarkCovered(groups, CoverOfMoved(place, rotation));
      moved = true;
    }
  }
  groups.Sweep();
  return moved;
}

// Sizes 40 and 20 can be rivals, as 1600 < 5 x 400; 40 and 16 can't, as 5 x 256 is 1280. The
// shared part must exceed three fifths of the smaller box.
bool AreRivals(const FaceCandidate& a, const FaceCandidate& b) {
  const int smaller = std::min(a.Area(), b.Area()), larger = std::max(a.Area(), b.Area());
  const int shared = int(a.Box().Intersect(b.Box()).size().Area());
  return larger < kRivalAreaRatio * smaller && 5 * shared > 3 * smaller;
}

// The answer depends on the order of the arguments: at equal count, an upright rival below
// kSmallFace wins whatever the scores, even over a pick just as small.
bool Beats(const FaceCandidate& rival, const FaceCandidate& pick, FaceRotation rotation) {
  if (rival.count != pick.count) return rival.count > pick.count;
  return (rotation == kUpright && rival.size < kSmallFace) || rival.score > pick.score;
}

// Leaves one of every chain of rivals, in the place of the chain's first.
void KeepBestOfRivals(Shortlist& list, FaceRotation rotation) {
  int clusters = 0;
  for (Entry& first : list) {
    if (first.cluster != 0) continue;
    const int cluster = first.cluster = ++clusters;
    // A new member may stand before the one that brought it in, so passes repeat until none is
    // added. Two boxes that don't overlap can thus end in one cluster through others between them.
    for (bool grown = true; grown;) {
      grown = false;
      for (const Entry& member : list) {
        if (member.cluster != cluster) continue;
        for (Entry& other : list) {
          if (other.cluster != 0 || !AreRivals(member, other)) continue;
          other.cluster = cluster;
          grown = other.struck = true;
        }
      }
    }
    for (const Entry& member : std::span(&first + 1, list.end())) {
      if (member.cluster == cluster && Beats(member, first, rotation)) {
        // Copies the candidate alone, so that `first` stays unstruck and keeps its cluster while
        // the rest are swept.
        static_cast<FaceCandidate&>(first) = member;
      }
    }
  }
  list.Sweep();
}

void DropNested(Shortlist& list) {
  for (Entry& inner : list) {
    // Outer boxes count even when struck themselves, so the order of the list doesn't matter. A
    // box of 24 strictly inside one of 60 goes, as 3600 > 4 x 576.
    inner.struck = std::any_of(list.begin(), list.end(), [&](const Entry& outer) {
      const Rect a = inner.Box(), b = outer.Box();
      return outer.Area() > kNestedAreaRatio * inner.Area() && b.left < a.left && b.top < a.top &&
             a.right < b.right && a.bottom < b.bottom;
    });
  }
  list.Sweep();
}

int Merit(const FaceCandidate& candidate, FaceSelectionKey key, Point centre) {
  if (key == kFaceByScore) return candidate.score;
  if (key == kFaceByWidth) return candidate.size;
  return -std::abs(candidate.Centre().x - centre.x) - std::abs(candidate.Centre().y - centre.y);
}

// Calls `add(candidate)` for the best, as long as there is room for faces.
template <typename Add>
void Promote(FaceSearch& search, Shortlist& list, Point centre, const Add& add) {
  const FaceSelectionKey key = search.detector.selection_key;
  while (!search.Full() && list.begin() != list.end()) {
    Entry& best = *std::max_element(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
      return Merit(a, key, centre) < Merit(b, key, centre);
    });
    // `best` is used before the sweep, which may put another entry in its place. Entries for which
    // there was no room stay in the list.
    add(best);
    best.struck = true;
    list.Sweep();
  }
}

void Accumulate(const FaceCandidate& window, FaceCandidate& sum) {
  // One frontal window makes the group frontal.
  if (sum.count == 0 || sum.pose.view != kFrontView) sum.pose = window.pose;
  sum.score = std::max(sum.score, window.score);
  sum.x += window.x;
  sum.y += window.y;
  sum.size += window.size;
  ++sum.count;
}

// Rounds to the nearest: x of 10 and 11 gives (42 + 2) / 4 = 11. The count must not be 0.
FaceCandidate MeanOf(FaceCandidate sum) {
  for (int* value : {&sum.x, &sum.y, &sum.size}) {
    *value = (2 * *value + sum.count) / (2 * sum.count);
  }
  return sum;
}

}  // namespace

Status FaceDetect_GroupCandidates(FaceSearch& search, FaceRotation rotation, Candidates& candidates,
                                  Candidates& groups) {
  if (candidates.Empty()) return Status::kOk;
  int classes = 0;
  RETURN_IF_ERROR(FaceSeq_Partition(candidates, FaceDetect_SimilarRects, search.labels, classes));
  Buffer<FaceCandidate> sums;
  // Zeroed sums matter because a default FaceCandidate already has a count of 1.
  RETURN_IF_ERROR(sums.AllocateZeroed(search.storage.context, classes));

  FaceSeq_Clear(search.aside);
  auto label = search.labels.begin();
  for (const FaceCandidate& window : candidates) {
    if (window.pose.rotation == rotation) {
      Accumulate(window, sums[*label]);
    } else {
      RETURN_IF_ERROR(FaceSeq_Push(search.aside, window));
    }
    // Labels run parallel to the candidates, so this steps on for windows set aside too.
    ++label;
  }

  // Each window is in a sum or in `aside` by now, so the list can be refilled: single windows
  // return to it, means of two or more go to `groups`, and classes without a window of this
  // rotation are skipped.
  FaceSeq_Clear(candidates);
  for (const FaceCandidate& sum : sums) {
    if (sum.count > 0) {
      RETURN_IF_ERROR(FaceSeq_Push(sum.count == 1 ? candidates : groups, MeanOf(sum)));
    }
  }
  return FaceSeq_Append(candidates, search.aside);
}

Status FaceDetect_MergeFaces(FaceSearch& search, FaceRotation rotation, Candidates& groups) {
  if (groups.Empty()) return Status::kOk;
  Shortlist list;
  RETURN_IF_ERROR(list.Fill(groups));
  bool changed = AbsorbIntoKnownFaces(search, rotation, list);
  if (!search.Full()) {
    KeepBestOfRivals(list, rotation);
    DropNested(list);
    const Point centre = {search.size.width >> 1, search.size.height >> 1};
    Promote(search, list, centre, [&](const FaceCandidate& group) {
      const bool trusted = group.count >= kWindowsToTrust;
      search.faces.Add({group.InclusiveBox(), group.pose, /*valid=*/true, /*verified=*/trusted});
      if (trusted) ClearFromMask(group, search.mask);
      changed = true;
    });
  }

  FaceSeq_Clear(groups);
  for (const Entry& group : list) RETURN_IF_ERROR(FaceSeq_Push(groups, group));
  if (changed && search.observer) search.observer->FacesChanged();
  return Status::kOk;
}

Status ConsolidateFaces(FaceSearch& search, FaceRotation rotation, const Candidates& candidates,
                        Point centre) {
  Shortlist list;
  RETURN_IF_ERROR(list.Fill(candidates));
  // Rejected faces have to go first, or they would use up room and strike off candidates.
  FaceDetect_CompactFaces(search.faces);
  for (const KnownFace& face : search.faces.Faces()) {
    FaceDetect_MarkCovered(list, CoverOfVerified(face, rotation));
  }
  list.Sweep();
  KeepBestOfRivals(list, rotation);
  DropNested(list);
  for (Entry& entry : list) entry.struck = entry.score <= kLoneWindowScore;
  list.Sweep();
  Promote(search, list, centre, [&](const FaceCandidate& window) {
    // These faces enter unverified, whatever their count, and the mask is left as it was.
    search.faces.Add({window.InclusiveBox(), window.pose, /*valid=*/true});
  });
  return Status::kOk;
}

}  // namespace lumiset
