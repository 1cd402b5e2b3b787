/*
 * Follows candidates through the face search: from the window positions that the mask allows,
 * through grouping and merging into a list of known faces, to the scaled results. The FaceGrouping
 * fixture owns a detector, a work list, a storage and a mask, which its FaceSearch ties together,
 * so a test changes one of them and sees the effect in the next call. Verified faces also clear
 * the mask. The mask has half the resolution of the image, so its coordinates are image
 * coordinates divided by two.
 */
#include <vector>

#include "facedetect/results.h"
#include "facedetect/search/grouping.h"
#include "facedetect/search/local_search.h"
#include "facedetect/search/window_scan.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using Edges = std::array<int, 4>;

// Right and bottom are inclusive here: a face of size 40 at 206 ends at 245.
Edges EdgesOf(const FaceRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// The defaults describe a single upright window; a higher count stands for a group already
// averaged from that many.
FaceCandidate At(int x, int y, int size, int score = 50, int count = 1, FacePose pose = {}) {
  return {score, pose, x, y, size, count};
}

class FaceGrouping : public testing::Test {
 protected:
  void SetUp() override {
    detector_.max_faces = 3;
    ASSERT_OK(faces_.entries.Allocate(kProcessHeap, 3));
  }

  Candidates ListOf(std::initializer_list<FaceCandidate> candidates) {
    auto list = FaceSeq_Create<FaceCandidate>(*storage_);
    for (const FaceCandidate& candidate : candidates) EXPECT_OK(FaceSeq_Push(list, candidate));
    return list;
  }

  std::vector<int> LeftEdges() const {
    std::vector<int> edges;
    for (const KnownFace& face : faces_.Faces()) edges.push_back(face.rect.left);
    return edges;
  }

  FaceDetector detector_;
  FaceWorkList faces_;
  FaceStorageOwner storage_{FaceStorage_Create(0, kProcessHeap)};
  TestPlane8 mask_ = TestPlane8::Of({160, 120}, [](int, int) { return 1; });
  // Has to stay below the members it is built from, since members are initialised in the order of
  // declaration.
  FaceSearch search_ = {detector_, faces_, *storage_, {320, 240}, {}, mask_};
};

TEST(FaceSimilarity, EndsAtAQuarterApartAndAtHalfAsLargeAgain) {
  // A quarter of 20 is 5, which still passes, and 6 does not. For size the limit is 1.5 * 20 = 30,
  // which already fails.
  EXPECT_TRUE(FaceDetect_SimilarRects(At(0, 0, 20), At(5, 5, 20)));
  EXPECT_FALSE(FaceDetect_SimilarRects(At(0, 0, 20), At(0, 6, 20)));
  EXPECT_TRUE(FaceDetect_SimilarRects(At(4, 4, 20), At(0, 0, 29)));
  EXPECT_FALSE(FaceDetect_SimilarRects(At(4, 4, 20), At(0, 0, 30)));
}

TEST_F(FaceGrouping, AveragesWindowsOfOneRotationAndLetsLoneOnesWait) {
  const FacePose side = {kUpright, kLeftView}, turned = {kTurnedLeft, kFrontView};
  Candidates groups = ListOf({});
  // The windows at 10, 11 and 13 are upright although their views differ. They average to 34 / 3,
  // rounded down to 11, and the group takes the best score, 70, and that window's front view.
  Candidates windows = ListOf({At(12, 0, 20, 99, 1, turned), At(10, 0, 20, 30, 1, side),
                               At(11, 0, 20, 70), At(13, 0, 20, 40, 1, side), At(200, 0, 20)});
  ASSERT_OK(FaceDetect_GroupCandidates(search_, kUpright, windows, groups));
  ASSERT_EQ(groups.total, 1);
  const FaceCandidate group = *groups.begin();
  EXPECT_EQ((std::array{group.x, group.size, group.score, group.count}), (Edges{11, 20, 70, 3}));
  EXPECT_EQ(group.pose.view, kFrontView);
  ASSERT_EQ(windows.total, 2);
  // The windows left over do not keep their order: the lone one now stands before the turned one.
  EXPECT_EQ(FaceSeq_GetElem(windows, 0)->x, 200);
  EXPECT_EQ(FaceSeq_GetElem(windows, 1)->pose.rotation, kTurnedLeft);
}

TEST_F(FaceGrouping, MergingKeepsOneBoxAFaceAndTrustsThreeWindows) {
  Candidates groups = ListOf({At(10, 10, 60, 90, 2), At(20, 10, 60, 40, 5),  // rivals
                              At(30, 30, 20, 99, 9),                         // nested in them
                              At(200, 100, 40, 60, 2)});
  ASSERT_OK(FaceDetect_MergeFaces(search_, kUpright, groups));
  // Of the rivals the one with five windows wins over the one with the better score, and the
  // nested group goes in spite of its 99.
  ASSERT_EQ(LeftEdges(), (std::vector{200, 20}));
  EXPECT_FALSE(faces_.entries[0].verified);
  EXPECT_TRUE(faces_.entries[1].verified);
  // Image point (220, 120) lies in the face with two windows, which is not verified, so the mask
  // stays open there. Point (50, 40) lies in the verified one and is closed.
  EXPECT_EQ(mask_.At(110, 60), 1);
  EXPECT_EQ(mask_.At(25, 20), 0);

  // The verified face swallows a group; the other follows one, but keeps its size.
  groups = ListOf({At(30, 20, 30, 90, 4), At(214, 110, 24, 90, 2)});
  ASSERT_OK(FaceDetect_MergeFaces(search_, kUpright, groups));
  ASSERT_EQ(faces_.count, 2);
  // The group's centre is 214 + 12 = 226 and 110 + 12 = 122. Around it the old size of 40 gives
  // 206 to 245 and 102 to 141.
  EXPECT_EQ(EdgesOf(faces_.entries[0].rect), (Edges{206, 102, 245, 141}));
}

TEST_F(FaceGrouping, TheSelectionKeyDecidesWhoGetsTheLastPlace) {
  detector_.max_faces = 1;
  for (auto [key, left] : {std::pair{kFaceByScore, 0}, {kFaceByCentre, 150}, {kFaceByWidth, 250}}) {
    detector_.selection_key = key;
    // Otherwise the winner of the previous round would still hold the single place.
    faces_.count = 0;
    // Each group leads by one key: the first is the widest, the second has its centre at (165,
    // 114), close to the image's (160, 120), and the third scores best.
    Candidates groups = ListOf({At(250, 0, 60, 9, 2), At(150, 99, 30, 9, 2), At(0, 0, 30, 80, 2)});
    ASSERT_OK(FaceDetect_MergeFaces(search_, kUpright, groups));
    EXPECT_EQ(LeftEdges(), std::vector{left});
    // The two losers stay in the list.
    EXPECT_EQ(groups.total, 2);
  }
}

TEST_F(FaceGrouping, StrongLoneWindowsTakeThePlacesOfRejectedFaces) {
  faces_.Add({.verified = true});
  faces_.Add({.verified = true});
  faces_.Add({.rect = {100, 100, 139, 139}, .valid = true, .verified = true});
  // A score of 100 is not enough and 101 is. The window at 105 scores higher still but overlaps
  // the face already known at 100.
  const Candidates lone = ListOf({At(10, 10, 30, 100), At(60, 10, 30, 101), At(105, 105, 30, 200)});
  ASSERT_OK(ConsolidateFaces(search_, kUpright, lone, {}));
  EXPECT_EQ(LeftEdges(), (std::vector{100, 60}));
}

TEST_F(FaceGrouping, TwoSimilarHitsConfirmAFaceOnce) {
  auto hits = FaceSeq_Create<LocalHit>(*storage_);
  Candidates groups = ListOf({});
  std::vector<int> face_counts;
  // Hits stay in the list between calls. 103 finds its partner in 100 and makes the face; 102 then
  // moves that face instead of adding a second.
  for (int x : {100, 200, 103, 102}) {
    ASSERT_OK(FaceSeq_Push(hits, {At(x, 50, 40)}));
    ASSERT_OK(FaceDetect_ConfirmAndMerge(search_, hits, groups));
    face_counts.push_back(faces_.count);
  }
  EXPECT_EQ(face_counts, (std::vector{0, 0, 1, 1}));
  EXPECT_EQ(LeftEdges(), std::vector{102});
  // This mask pixel covers image columns 98 and 99 and rows 48 and 49, just outside the hits, so
  // the closed area reaches beyond the face's box.
  EXPECT_EQ(mask_.At(49, 24), 0);
}

// A level this small is padded, and its windows' corners count from the padding.
TEST_F(FaceGrouping, KnownFacesLieOnTheLevelWhereItsWindowsDo) {
  const PyramidLevel level({66, 66}, 3);
  ASSERT_EQ(level.border, PyramidLevel::kPadding);
  faces_.Add({.rect = {30, 30, 60, 60}, .valid = true, .verified = true});
  auto known = FaceSeq_Create<Rect>(*storage_);
  ASSERT_OK(FaceDetect_FacesToSeq(faces_, level, known));
  const auto centred_at = [](int centre) {
    return FaceWindowEntry::At({centre - kWindowSide / 2, centre - kWindowSide / 2});
  };
  // Divided by 3 the face spans 10 to 20, so its middle is 15 plus the padding. Without the
  // padding the same window must miss it.
  EXPECT_TRUE(FaceDetect_InsideKnown(known, centred_at(10 + PyramidLevel::kPadding + 5)));
  EXPECT_FALSE(FaceDetect_InsideKnown(known, centred_at(10 + 5)));
}

TEST(FacePositions, AreThoseWhoseCentreTheMaskAllows) {
  std::vector<FaceWindowEntry> room(120 * 80);
  const auto all = TestPlane8::Of({60, 40}, [](int, int) { return 1; });
  const auto one = TestPlane8::Of({60, 40}, [](int x, int y) { return x == 30 && y == 15; });
  // Windows have a side of 20, so a level of 60 by 40 offers 60 - 20 + 1 = 41 by 21 corners.
  EXPECT_EQ(FaceDetect_ListPositions(PyramidLevel({120, 80}, 2), all, room).size(), 41u * 21);
  ASSERT_EQ(FaceDetect_ListPositions(PyramidLevel({120, 80}, 2), one, room).size(), 1u);
  // The allowed pixel (30, 15) is the window's centre, 10 to the right of and below its corner.
  EXPECT_EQ(room[0].Corner(), (Point{20, 5}));

  FaceDetect_ListPositions(PyramidLevel({120, 80}, 1), all, room);
  EXPECT_EQ((std::array{room[1].position, room[2].position, room[3].position}),
            (std::array{2u, 3u, 5u}));

  // On a padded level the outermost centres lie beside the mask.
  const auto small = TestPlane8::Of({33, 33}, [](int, int) { return 1; });
  // The padded side is 22 + 20 = 42, which gives 23 corners. The last centre is 22 without the
  // padding, and 22 * 3 / 2 = 33 is one past the mask's last column.
  EXPECT_EQ(FaceDetect_ListPositions(PyramidLevel({66, 66}, 3), small, room).size(), 23u * 23);
}

TEST(FacePatch, IsCentredAndLeavesOutWhatLiesBeyondTheImage) {
  // The ramp is nowhere 0, so a 0 in the patch marks a pixel that got nothing from the image.
  const auto ramp = TestPlane8::Of({120, 100}, [](int x, int y) { return 1 + x + y; });
  TestPlane8 patch({50, 50});
  FillPlane(patch, 0);
  FaceDetect_ExtractPatch(ramp, {20, 80}, 2, patch);
  EXPECT_EQ(patch.At(25, 25), 1 + 20 + 80 + 1);
  // Patch column 16 is 9 left of the centre, at x = 20 - 18 = 2, and row 33 is 8 below it, at y =
  // 96. The final 1 comes from averaging two pixels each way.
  EXPECT_EQ(patch.At(16, 33), 1 + 2 + 96 + 1);
  EXPECT_EQ(patch.At(15, 25), 0);
  EXPECT_EQ(patch.At(25, 34), 0);
}

TEST(FaceResults, AreCodedSquaredAndScaledBack) {
  FaceWorkList faces;
  ASSERT_OK(faces.entries.Allocate(kProcessHeap, 3));
  faces.Add({{10, 10, 29, 29}, {kTurnedRight, kHalfLeftView}, true});
  faces.Add({});
  faces.Add({{300, 10, 329, 29}, {kTurnedLeft, kLeftView}, true});
  FaceRect rects[3];
  FaceOrientation codes[3];
  FaceList results = {rects, 0, codes};
  FaceDetect_ConvertResults(faces, {320, 240}, results);
  ScaleResults(12.5f, {4000, 3000}, results);
  ASSERT_EQ(results.count, 2);
  EXPECT_EQ(EdgesOf(rects[0]), (Edges{125, 125, 375, 375}));
  // The right edge, 329, lies beyond the 320 columns. It becomes 319 * 12.5, rounded down to 3987,
  // and the height shrinks with the width to 237, which keeps the box square.
  EXPECT_EQ(EdgesOf(rects[1]), (Edges{3750, 125, 3987, 362}));
  EXPECT_EQ(codes[0], 3u);
  EXPECT_EQ(codes[1], 7u);

  // A quarter of 40 is 10. Upright, the box moves down and its bottom, 58, is cut to 53; turned
  // right, it moves left and its edge, -6, is cut to 0.
  EXPECT_EQ(EdgesOf(FaceRect_ShiftQuarter({4, 8, 44, 48}, kUpright, {99, 55})),
            (Edges{4, 18, 44, 53}));
  EXPECT_EQ(EdgesOf(FaceRect_ShiftQuarter({4, 8, 44, 48}, kTurnedRight, {99, 55})),
            (Edges{0, 8, 34, 48}));
}

}  // namespace
}  // namespace lumiset
