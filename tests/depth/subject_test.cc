/*
 * Tests the stages that use detected faces to mend a depth map: scaling the face rectangles,
 * judging skin colour, deriving head and body boxes, and the two refinements. Portrait supplies a
 * near person at 60 before a wall at 200, and the tests paint flaws into its map and look at
 * single pixels or whole planes afterwards. MaskRefine_C compares a map from before with one from
 * after and yields a mask, which may stay empty; RefineBodies takes a different path for an empty
 * mask.
 */
#include "depth/refine/smoothing.h"
#include "depth/subject/body_refine.h"
#include "depth/subject/face_boxes.h"
#include "depth/subject/face_list.h"
#include "depth/subject/skin.h"
#include "depth/subject/subject_mask.h"
#include "fixtures.h"

namespace lumiset {
namespace {

constexpr ChromaPair kGrey = {128, 128};
constexpr ChromaPair kSkin = {156, 104};
constexpr uint32_t kUpright[] = {1, 1, 1, 1};

TEST(ScaleFaceRects, RoundsAndLimitsTheCount) {
  const std::vector<FaceRect> rects(20, {99, -3, 200, INT32_MAX});
  const std::vector<uint32_t> orientations(20, 3);
  const FaceArrays faces = {rects.data(), orientations.data(), 20};
  EXPECT_EQ(ScaleFaceRects(faces, 0.5f).count, 10);
  EXPECT_EQ(ScaleFaceRects({}, 0.5f).count, 0);
  const ScaledFaces scaled = ScaleFaceRects16(faces, 0.5f);
  EXPECT_EQ(scaled.count, 16);
  EXPECT_EQ(scaled.orientations[15], 3u);
  // Halves round upwards: 49.5 becomes 50 and -1.5 becomes -1. The huge edge is cut to 2^24, up to
  // which a float holds every integer.
  EXPECT_EQ(RectOfFace(scaled.rects[15]), (Rect{50, -1, 100, 1 << 24}));
}

TEST(Skin, LikelihoodIsHighForWarmTonesOnly) {
  EXPECT_EQ(SkinLikelihood(128, kGrey), 12);
  EXPECT_EQ(SkinLikelihood(150, {150, 110}), 255);
  int none = 0, likely = 0, warm = 0;
  for (int luma = 0; luma < 256; luma += 16) {
    EXPECT_GE(SkinLikelihood(luma, {166, 92}), 196) << luma;
    for (int cell = 0; cell < 128 * 128; ++cell) {
      // The cells run through the even values of both components, and the 16 lumas make that 16 *
      // 16384 = 262144 samples, the divisor below.
      const ChromaPair vu = {static_cast<uint8_t>(cell / 128 * 2), static_cast<uint8_t>(cell * 2)};
      const int likelihood = SkinLikelihood(luma, vu);
      none += likelihood == 0;
      likely += likelihood >= 196;
      warm += likelihood >= 196 && vu.first > 130 && vu.second < 128;
    }
  }
  EXPECT_NEAR(none / 262144.0, 0.82, 0.02);
  EXPECT_NEAR(likely / 262144.0, 0.07, 0.01);
  EXPECT_GT(warm, 0.94 * likely);
}

TEST(Skin, ColourOfAFaceIgnoresWhatIsNotSkin) {
  const auto luma = TestPlane8::Of({40, 20}, [](int x, int) { return x < 28 ? 20 : 100 + x; });
  const auto chroma =
      TestPlane<ChromaPair>::Of({20, 10}, [](int x, int) { return x < 14 ? kGrey : kSkin; });
  const SkinColour colour = SkinColourFromFace({luma, chroma}, {-10, -10, 60, 60});
  // Only columns 28 to 39 have skin chroma. Their lumas run from 128 to 139, with a mean of 133.5,
  // while the dark grey columns would pull it far lower.
  EXPECT_EQ(colour.luma, 134);
  EXPECT_EQ(colour.vu, kSkin);
  // The darkest luma accepted is half of the face's: 67 of 134.
  EXPECT_TRUE(LooksLikeSkin(67, kSkin, colour, 196));
  EXPECT_FALSE(LooksLikeSkin(66, kSkin, colour, 196));
  EXPECT_FALSE(LooksLikeSkin(134, {156, 118}, colour, 48));
  // This box holds grey pixels only, and a luma of 255 is the answer when no skin is found.
  EXPECT_EQ(SkinColourFromFace({luma, chroma}, {0, 0, 20, 20}).luma, 255);
}

TEST(FaceBoxes, FollowTheOrientationAndStayInTheMap) {
  const FaceRect face = {101, 100, 141, 160};
  // The face is 40 x 60, and the plain box doubles it about its centre (121, 130). Orientations 1
  // to 4 shift the box up, left, right or down by a quarter of the face's side, here 15 or 10
  // pixels. The last box would end at 205 and is cut to 199.
  const Rect heads[] = {{81, 70, 161, 190},
                        {81, 55, 161, 175},
                        {71, 70, 151, 190},
                        {91, 70, 171, 190},
                        {81, 85, 161, 199}};
  // The body box starts from the same doubled face but grows by half a side in the given direction
  // instead of shifting: 30 pixels up for orientation 1, 20 to the left for orientation 2. Its
  // limit is the map's height itself, 200.
  const Rect bodies[] = {{81, 70, 161, 190},
                         {81, 40, 161, 190},
                         {61, 70, 161, 190},
                         {81, 70, 181, 190},
                         {81, 70, 161, 200}};
  for (uint32_t orientation = 0; orientation <= 4; ++orientation) {
    EXPECT_EQ(FaceRegionBox(face, orientation, {300, 200}, 5).box, heads[orientation]);
    EXPECT_EQ(BodyBoxFromFace(face, orientation, {300, 200}).box, bodies[orientation]);
  }
  EXPECT_EQ(FaceRegionBox(face, 0, {300, 300}, 5).padded, (Rect{76, 66, 166, 198}));
  EXPECT_EQ(BodyBoxFromFace(face, 0, {170, 300}).padded, (Rect{61, 50, 170, 210}));
}

// A near person in front of a far wall. Its side makes faces of 17 to 72 pixels plausible.
struct Portrait {
  static constexpr Size kSize = {504, 220};
  static constexpr FaceRect kFace = {200, 80, 260, 140};
  static constexpr Rect kPerson = {190, 60, 270, 220};

  Portrait() { FillPlane(map.Crop(kPerson), 60); }

  // Const covers the planes but not their pixels, so the refinement writes into the map of a const
  // Portrait.
  Status RefineBodies(ParallelEngine* pool, const FaceArrays& faces, ConstPlane8 mask = {}) const {
    const BodyRefineInput input = {faces, luma, chroma, matched, 0, 200};
    return mask.Empty() ? MaskRefine_A(pool, input, map) : MaskRefine_B(pool, input, mask, map);
  }

  TestPlane8 map = Uniform<uint8_t>(kSize, 200);
  TestPlane8 matched = Uniform<uint8_t>(kSize, 1);
  TestPlane8 texture = Uniform<uint8_t>(kSize, 7);
  TestPlane8 luma = Uniform<uint8_t>(kSize, 150);
  TestPlane<ChromaPair> chroma = Uniform(kSize.Halved(), kGrey);
};

TEST(SubjectMask, RestoresWhatRecededModerately) {
  const PoolOwner pool = MakePool();
  const Rect patch = {215, 90, 245, 120};
  // The box spans 140 levels, so a rise must lie strictly between 17 and 93.
  const struct {
    // Each case that is not restored breaks a single condition: the rise is a level too small or
    // too great, the texture is 6 instead of 7, or the face's side is out of range.
    int rise, texture, face_side;
    bool restored;
  } cases[] = {{18, 7, 60, true},  {92, 7, 60, true},  {17, 7, 60, false}, {93, 7, 60, false},
               {50, 6, 60, false}, {50, 7, 73, false}, {50, 7, 15, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const Portrait before, after;
    FillPlane(after.map.Crop(patch), 60 + c.rise);
    FillPlane(after.texture, c.texture);
    const FaceRect face = {200, 80, 200 + c.face_side, 80 + c.face_side};
    PlaneBuffer<uint8_t> mask;
    ASSERT_OK(
        MaskRefine_C(pool.get(), before.map, after.map, after.texture, mask, {&face, kUpright, 1}));
    EXPECT_EQ(after.map.At(230, 105), c.restored ? 60 : 60 + c.rise);
    EXPECT_TRUE(SamePlanes(mask, TestPlane8::Of(Portrait::kSize, [&](int x, int y) {
                             return c.restored && patch.Contains({x, y}) ? 255 : 0;
                           })));
  }
}

TEST(SubjectMask, SmoothsTheBoxOfALoneFaceWithNothingToRestore) {
  const PoolOwner pool = MakePool();
  const Portrait before, after;
  const TestPlane8 grain = TestPlane8::Noise(Portrait::kSize, 3);
  for (const TestPlane8* map : {&before.map, &after.map}) {
    // Of builds the whole plane before the copy, so before.map can be read while it is replaced.
    // The second turn starts from the grained before.map and adds the grain again, which leaves
    // after.map 0 to 4 levels farther, too little to be restored.
    CopyPlane(
        TestPlane8::Of(Portrait::kSize,
                       [&](int x, int y) { return before.map.At(x, y) + grain.At(x, y) % 5; }),
        *map);
  }
  const TestPlane8 expected = TestPlane8::CopyOf(after.map);
  ASSERT_OK(SmoothMap(pool.get(),
                      expected.Crop(FaceRegionBox(Portrait::kFace, 1, Portrait::kSize, 5).box)));
  // Without this check, a smoothing that changed nothing would let the comparison below pass for
  // an untouched map.
  ASSERT_FALSE(SamePlanes(expected, after.map));

  PlaneBuffer<uint8_t> mask;
  ASSERT_OK(MaskRefine_C(pool.get(), before.map, after.map, after.texture, mask,
                         {&Portrait::kFace, kUpright, 1}));
  EXPECT_TRUE(SamePlanes(after.map, expected));
  EXPECT_TRUE(SamePlanes(mask, Uniform<uint8_t>(Portrait::kSize, 0)));
}

TEST(SubjectMask, IsNotMadeWithoutFaces) {
  const Portrait portrait;
  PlaneBuffer<uint8_t> mask;
  ASSERT_OK(MaskRefine_C(nullptr, portrait.matched, portrait.map, portrait.texture, mask, {}));
  EXPECT_TRUE(mask.Empty());
}

TEST(BodyRefine, RepairsFlawsThatAreNeitherSkinNorMatched) {
  const PoolOwner pool = MakePool();
  const Rect small = {270, 100, 285, 108};  // near spikes beside the head
  const Rect large = {270, 100, 300, 118};
  const struct {
    Rect flaw;
    bool skin, in_mask, second_person, repaired;
  } cases[] = {{small, false, false, false, true},
               {small, true, false, false, false},
               {large, false, false, false, false},
               {large, false, true, false, true},
               {small, false, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const Portrait portrait;
    FillPlane(portrait.map.Crop(c.flaw), 60);
    if (c.second_person) FillPlane(portrait.map.Crop({150, 100, 175, 160}), 60);
    // Chroma coordinates are half those of the map. Up to 130 the skin covers just the face,
    // columns 200 to 259; up to 150 it reaches column 299 and so covers the flaw as well.
    FillPlane(portrait.chroma.Crop({100, 40, c.skin ? 150 : 130, 70}), kSkin);
    // An empty size makes an empty mask, which sends RefineBodies to MaskRefine_A; a full one
    // leads to MaskRefine_B.
    const auto mask = Uniform<uint8_t>(c.in_mask ? Portrait::kSize : Size{}, 255);
    ASSERT_OK(portrait.RefineBodies(pool.get(), {&Portrait::kFace, kUpright, 1}, mask));
    EXPECT_EQ(portrait.map.At(280, 104), c.repaired ? 200 : 60);
    EXPECT_EQ(portrait.map.At(230, 110), 60);
  }
}

TEST(FaceStages, TakeAnyFaceAndSurviveOutOfMemory) {
  const FaceRect faces[] = {Portrait::kFace,
                            {150, 60, 330, 200},  // large enough to be closed at a reduced size
                            {480, -30, 540, 30},
                            {INT32_MAX, 900, INT32_MIN, 960}};
  const Portrait before;
  ExpectSurvivesOutOfMemory([&] {
    // Made anew on each call, because both stages write into the map and an earlier call may have
    // stopped halfway.
    const Portrait after;
    FillPlane(after.map.Crop({215, 90, 245, 120}), 100);
    PlaneBuffer<uint8_t> mask;
    RETURN_IF_ERROR(
        MaskRefine_C(nullptr, before.map, after.map, after.texture, mask, {faces, kUpright, 4}));
    return after.RefineBodies(nullptr, {faces, kUpright, 4}, mask);
  });
}

}  // namespace
}  // namespace lumiset
