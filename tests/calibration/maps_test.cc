/*
 * Compares the rectification maps with an independent projection of single rays, and the
 * rectifying rotations with the geometry they must satisfy. Most tests share the rig kRig and
 * build maps from its distortion polynomials, from tabulated profiles of them, or from both, then
 * measure how far the sources lie apart. Project is the reference in double precision, and
 * LargestDifference reduces two maps to their worst pixel. The CalibRect_Rectify tests need no
 * maps and look only at the views and rotations it returns.
 */
#include "calibration/maps.h"

#include <cmath>

#include "linear_algebra/rodrigues.h"
#include "support/checks.h"

namespace lumiset {
namespace {

using Vec = Vector3<float>;

constexpr Size kMain = {1600, 1200};
constexpr Size kAux = {800, 600};
// An eighth of kMain in both directions, so map pixel p shows the main image at 8 p.
constexpr Size kMap = {200, 150};

constexpr CalibRectRecord kRig = {
    .main = {{1300, 1310, 800, 600}, 0, {.k1 = 0.08f, .k2 = -0.05f, .k3 = 0.02f, .a3 = 0.01f}},
    .aux = {{600, 605, 400, 300}, 0, {.k1 = -0.1f, .a1 = 0.005f, .a5 = 0.02f}},
    .rotation = {0.02f, -0.03f, 0.01f},
    .translation = {-10, 0.7f, 0.4f}};

RectifyMaps AllocateMaps(Size main, Size aux) {
  RectifyMaps maps;
  EXPECT_OK(maps.main.Allocate(main));
  EXPECT_OK(maps.aux.Allocate(aux));
  return maps;
}

// Evaluates 1 + a1 r + k1 r^2 + a3 r^3 + k2 r^4 + a5 r^5 + k3 r^6 from the highest power down,
// which is why the list of terms starts with k3. The point must have a depth other than zero. An
// empty lens gives a factor of 1, a plain pinhole projection.
std::array<double, 2> Project(const Intrinsics& k, const LensDistortion& lens, const Vec& point) {
  const double x = point[0] / point[2], y = point[1] / point[2], r = std::hypot(x, y);
  double factor = 0;
  for (double term : {lens.k3, lens.a5, lens.k2, lens.a3, lens.k1, lens.a1, 1.0f}) {
    factor = factor * r + term;
  }
  return {k.cx + k.fx * x * factor, k.cy + k.fy * y * factor};
}

// Both maps must have the same size, since b is read at the coordinates of a. The result is a
// distance in source pixels.
double LargestDifference(const SourceMap& a, const SourceMap& b) {
  double largest = 0;
  for (int y : a.x.Rows()) {
    for (int x = 0; x < a.x.width; ++x) {
      largest = std::max<double>(
          largest, std::hypot(a.x.At(x, y) - b.x.At(x, y), a.y.At(x, y) - b.y.At(x, y)));
    }
  }
  return largest;
}

TEST(RectifyMaps, ShowEachDirectionAtTheSamePixelOfBothViews) {
  constexpr Point kMargin = {6, 4};
  RectifyMaps maps = AllocateMaps(kMap, {kMap.width + 2 * kMargin.x, kMap.height + 2 * kMargin.y});
  SourceMap back;
  RectifyParams params;
  ASSERT_OK(back.Allocate(kMap));
  // The auxiliary map is 212 x 158 and the main one 200 x 150. Only the Wide functions take such a
  // margin; the plain ones refuse unequal sizes.
  EXPECT_EQ(CalibRect_BuildMaps(kMain, kAux, kRig, maps), Status::kInvalidArgument);
  const DistortionCoef main_profile = DistortionProfile(kMain, 1300, kRig.main.lens);
  const DistortionCoef aux_profile = DistortionProfile(kAux, 600, kRig.aux.lens);
  EXPECT_EQ(CalibRect_BuildMapsProfile(kMain, kAux, kRig, ProfileUse::kAllRadii, main_profile,
                                       aux_profile, maps),
            Status::kInvalidArgument);
  RectifyMaps tabulated =
      AllocateMaps(kMap, {kMap.width + 2 * kMargin.x, kMap.height + 2 * kMargin.y});
  ASSERT_OK(CalibRect_BuildMapsProfileWide(kMain, kAux, kRig, ProfileUse::kAllRadii, main_profile,
                                           aux_profile, tabulated));
  // This call fills params, which CalibRect_BuildSingleMaps needs below, so the order of the two
  // matters.
  ASSERT_OK(CalibRect_BuildMapsWide(kMain, kAux, kRig, maps, &params));
  ASSERT_OK(CalibRect_BuildSingleMaps(params, back));

  const Intrinsics& main = kRig.main.intrinsics;
  for (Point p : {Point{0, 0}, Point{199, 0}, Point{100, 75}, Point{37, 149}}) {
    const Vec ray = {(8.0f * p.x - main.cx) / main.fx, (8.0f * p.y - main.cy) / main.fy, 1};
    const auto in_main = Project(main, kRig.main.lens, ray);
    // The ray is rotated but not translated: the maps align directions, that is, points at
    // infinity. Nearer points keep their disparity.
    const auto in_aux = Project(kRig.aux.intrinsics, kRig.aux.lens,
                                CalibRodrigues_VectorToMatrix(kRig.rotation) * ray);
    EXPECT_NEAR(maps.main.x.At(p.x, p.y), in_main[0], 0.01);
    EXPECT_NEAR(maps.main.y.At(p.x, p.y), in_main[1], 0.01);
    // The margin surrounds the auxiliary view, so direction p of the main map is found at p +
    // kMargin here.
    EXPECT_NEAR(maps.aux.x.At(p.x + kMargin.x, p.y + kMargin.y), in_aux[0], 0.01);
    EXPECT_NEAR(maps.aux.y.At(p.x + kMargin.x, p.y + kMargin.y), in_aux[1], 0.01);
    // The single map reads from an image of the map's own size, hence the main coordinates divided
    // by 8.
    EXPECT_NEAR(back.x.At(p.x, p.y), in_main[0] / 8, 0.01);
    EXPECT_NEAR(back.y.At(p.x, p.y), in_main[1] / 8, 0.01);
    // The profiles stand for the polynomials to within their interpolation.
    EXPECT_NEAR(tabulated.aux.x.At(p.x + kMargin.x, p.y + kMargin.y), in_aux[0], 0.5);
    EXPECT_NEAR(tabulated.aux.y.At(p.x + kMargin.x, p.y + kMargin.y), in_aux[1], 0.5);
  }
}

TEST(RectifyMaps, OfIdealCamerasTruncateToThePixelItself) {
  // Calibrated at 211 x 160, of which the images are the middle.
  const CameraModel camera = {{171.3f, 170.9f, 104, 81.7f}, 0, {.p1 = 21100, .p2 = 16000}};
  // Cropping takes (231 - 201) / 2 = 15 pixels from each side here and (211 - 201) / 2 = 5 from
  // the other camera. Both centres then lie at (99, 76.7), which makes the two cameras the same
  // and their maps equal.
  const CameraModel larger = {{171.3f, 170.9f, 114, 91.7f}, 0, {.p1 = 23100, .p2 = 18000}};
  RectifyMaps maps = AllocateMaps({201, 150}, {201, 150});
  ASSERT_OK(CalibRect_BuildMaps({201, 150}, {201, 150}, {camera, larger}, maps));
  for (int y : maps.main.x.Rows()) {
    for (int x = 0; x < 201; ++x) {
      // Truncation is stricter than rounding: a source of 6.9999 for pixel 7 would pick pixel 6,
      // so the maps may not fall even slightly below the whole number.
      ASSERT_EQ((Point{int(maps.main.x.At(x, y)), int(maps.main.y.At(x, y))}), (Point{x, y}));
    }
  }
  EXPECT_LT(LargestDifference(maps.main, maps.aux), 1e-3);
}

TEST(RectifyMaps, FollowAProfileAsFarAsTheyAreTold) {
  RectifyMaps polynomial = AllocateMaps(kMap, kMap), tabulated = AllocateMaps(kMap, kMap);
  ASSERT_OK(CalibRect_BuildMaps(kMain, kAux, kRig, polynomial));
  const auto build = [&](ProfileUse use, const DistortionCoef& main, const DistortionCoef& aux) {
    EXPECT_OK(CalibRect_BuildMapsProfile(kMain, kAux, kRig, use, main, aux, tabulated));
  };

  DistortionCoef main = DistortionProfile(kMain, 1300, kRig.main.lens);
  const DistortionCoef aux = DistortionProfile(kAux, 600, kRig.aux.lens);
  build(ProfileUse::kAllRadii, main, aux);
  EXPECT_LT(LargestDifference(tabulated.main, polynomial.main), 0.5);
  EXPECT_LT(LargestDifference(tabulated.aux, polynomial.aux), 0.5);

  // (150, 75) is 400 pixels from the centre, and the corner 1000.
  main.values[4] += 5, main.values[10] += 1;
  build(ProfileUse::kAllRadii, main, aux);
  EXPECT_NEAR(tabulated.main.x.At(150, 75) - polynomial.main.x.At(150, 75), 20, 0.5);
  // With kOuterRadii the polynomial rules the inner part, so the change to entry 4 has no effect,
  // while the one at the corner still pushes its source outwards to -8.
  build(ProfileUse::kOuterRadii, main, aux);
  EXPECT_NEAR(tabulated.main.x.At(150, 75) - polynomial.main.x.At(150, 75), 0, 0.5);
  EXPECT_NEAR(tabulated.main.x.At(0, 0) - polynomial.main.x.At(0, 0), -8, 0.5);
}

TEST(LensProfile, IsJoinedAtTheSeamAndEndsBeyondTheCorner) {
  const DistortionCoef given = {{9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  // This camera has no distortion, so the polynomial contributes zeros below the seam. Entry 8 is
  // the seam itself and gets 4, halfway between 0 and the given 8; the 9 given for the centre is
  // dropped.
  const DistortionCoef joined =
      WorkingProfile(ProfileUse::kOuterRadii, given, kMain, {{1000, 1000}}, 8);
  EXPECT_EQ(std::vector(joined.values, joined.values + 11),
            (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 4, 9, 10}));
  // Halfway between entries 8 and 9 the profile is (4 + 9) / 2 = 6.5 percent. At 1.15 the last
  // slope is continued, 10 + 1.5 * 1 = 11.5 percent, and at 1.2 the profile has ended and
  // magnifies by 1.
  EXPECT_FLOAT_EQ(ProfileMagnification(joined, 0.85f), 1.065f);
  EXPECT_FLOAT_EQ(ProfileMagnification(joined, 1.15f), 1.115f);
  EXPECT_EQ(ProfileMagnification(joined, 1.2f), 1);
}

TEST(RectifyMaps, SurviveNonsenseAndALackOfMemory) {
  RectifyMaps maps = AllocateMaps({20, 14}, {20, 14});
  const auto build = [&](const CalibRectRecord& record) {
    return CalibRect_BuildMapsProfile(kMain, kAux, record, ProfileUse::kOuterRadii, {}, {}, maps);
  };
  // Zero, infinite and undefined numbers must pass through every division and conversion and still
  // give kOk; the contents of the maps are not checked. The second call spoils only the rotation,
  // so that valid cameras meet it too.
  for (float value : {0.0f, -1.0f, 1.5f, 1e30f, INFINITY, NAN}) {
    const CameraModel camera = {{value, value, value, value}, 0, {value, value, value, value}};
    EXPECT_OK(build({camera, camera, {value, value, value}}));
    EXPECT_OK(build({kRig.main, kRig.aux, {0, value, 0}}));
  }
  ExpectSurvivesOutOfMemory([&] { return build(kRig); });
}

TEST(CalibRectRectify, OntoTheBaselinePutsNearPointsOnOneRow) {
  for (RectifyMode mode : {RectifyMode::kOntoBaseline, RectifyMode::kOntoBaselineCentred}) {
    const RectifiedPair pair = CalibRect_Rectify(kRig, {kMain, kAux, kMap, kMap}, mode);
    EXPECT_FALSE(pair.vertical_baseline);
    EXPECT_NEAR(pair.baseline_degrees, 5, 1);
    // A depth of 80 against a baseline of about 10 makes the translation matter. A distant point
    // would land on equal rows even if the translation were ignored.
    const Vec point = {30, -25, 80};
    Vec from_aux = CalibRodrigues_VectorToMatrix(kRig.rotation) * point;
    for (int i = 0; i < 3; ++i) from_aux[i] += kRig.translation[i];
    EXPECT_NEAR(Project(pair.main.view, {}, pair.main.rotation * point)[1],
                Project(pair.aux.view, {}, pair.aux.rotation * from_aux)[1], 0.01);
  }
}

TEST(CalibRectRectify, OntoTheBaselineCentresTheImage) {
  CalibRectRecord rig = kRig;
  rig.main.lens = {.k1 = 0.1f};
  const auto main_of = [&](RectifyMode mode) {
    return CalibRect_Rectify(rig, {kMain, kAux, kMap, kMap}, mode).main;
  };
  // The focal lengths are those of the camera over 8, 1300 / 8 = 162.5, and the centre is the
  // middle of the map, (200 - 1) / 2 = 99.5.
  EXPECT_EQ(main_of(RectifyMode::kOntoBaselineCentred).view,
            (Intrinsics{162.5, 163.75, 99.5, 74.5}));

  const RectifiedCamera main = main_of(RectifyMode::kOntoBaseline);
  constexpr float kShrink = 0.9508f;  // undoes k1 at the corners
  double sum_x = 0;
  for (float x : {-800 / 1300.0f, 799 / 1300.0f}) {
    for (float y : {-600 / 1310.0f, 599 / 1310.0f}) {
      sum_x += Project(main.view, {}, main.rotation * Vec{x * kShrink, y * kShrink, 1})[0];
    }
  }
  // The image's columns run from 0 to 1599, so their middle is 799.5, or 799.5 / 8 in the map.
  // This mode centres the mean of the four turned corners, not the principal point.
  EXPECT_NEAR(sum_x / 4, 799.5 / 8, 0.02);
}

TEST(CalibRectRectify, LeavesAVerticalBaselineUpright) {
  const CalibRectRecord stacked = {kRig.main, kRig.aux, {}, {}, {0.04f, 10, 0}};
  const RectifiedPair pair =
      CalibRect_Rectify(stacked, {kMain, kAux, kMap, kMap}, RectifyMode::kOntoBaseline);
  EXPECT_TRUE(pair.vertical_baseline);
  // The slant of 0.04 in 10 is left alone: the rotation must be exactly the identity, not merely
  // close to it.
  EXPECT_EQ(pair.main.rotation, Matrix3<float>::Identity());
}

TEST(CalibRectRotationMargin, GrowsWithTheAngle) {
  EXPECT_EQ(CalibRect_RotationMargin(kMain, 1300, 0), kMain);
  // The margin is added on both sides, 78 pixels left and right and 70 above and below, and at
  // zero degrees nothing is added.
  EXPECT_EQ(CalibRect_RotationMargin(kMain, 1300, 2), (Size{1600 + 2 * 78, 1200 + 2 * 70}));
}

}  // namespace
}  // namespace lumiset
