/*
 * Decodes calibration blobs whose 39 doubles all differ, so that a value landing in the wrong
 * field shows as a wrong number. NumberedValues makes the values and AsDelivered turns them into
 * bytes for CaliBlob_Decode, while the mirror test casts the same array straight to a CaliBlob.
 * The last test follows a record with its sizes in p1 and p2 through cropping, scaling and a
 * second adjustment.
 */
#include "calibration/blob.h"

#include <bit>
#include <numeric>
#include <vector>

#include "support/checks.h"

namespace lumiset {
namespace {

using Values = std::array<double, 39>;

// Value i is i + 1, but for the sizes: 4000 x 3000 and 2000 x 1500.
Values NumberedValues() {
  Values values;
  std::iota(values.begin(), values.end(), 1);
  // A size is stored as 100 times the side plus a remainder: 400012.5 / 100 rounds to 4000, and
  // 299950 / 100 = 2999.5 rounds up to 3000.
  values[8] = 400012.5, values[9] = 299950, values[18] = 200000, values[19] = 150000;
  return values;
}

// The first value last, each with its high byte first.
std::vector<uint8_t> AsDelivered(const Values& values) {
  std::vector<uint8_t> bytes(kCaliBlobBytes, 0xEE);
  auto next = bytes.rbegin();
  for (double value : values) {
    for (int i = 0; i < 8; ++i) *next++ = std::bit_cast<uint64_t>(value) >> (8 * i);
  }
  return bytes;
}

TEST(CaliBlob, DecodesEveryValueIntoItsPlace) {
  std::vector<uint8_t> bytes = AsDelivered(NumberedValues());
  // Decoding turns the image by half a circle: a centre becomes the side less the centre, 4000 - 3
  // = 3997, and rotation and translation change sign in x and y but not in z.
  const CaliRecord expected = {.rotation = {-21, -22, 23},
                               .translation = {-27, -28, 29},
                               .main_lens = {6, 7, 400012.5, 299950, 8, 34, 35, 36},
                               .aux_lens = {16, 17, 200000, 150000, 18, 37, 38, 39},
                               .main = {1, 2, 4000 - 3, 3000 - 4},
                               .aux = {11, 12, 2000 - 13, 1500 - 14}};
  EXPECT_EQ(CaliBlob_Decode({bytes.data(), kCaliBlobBytes}), expected);
  bytes.resize(4096, 0x11);
  EXPECT_EQ(CaliBlob_Decode({bytes.data(), 4096}), expected);

  // The values are at the end, so a short blob loses the first of them.
  bytes.resize(kCaliBlobBytes - 8);
  bytes.shrink_to_fit();
  EXPECT_EQ(CaliBlob_Decode({bytes.data(), kCaliBlobBytes - 8}).main,
            (Intrinsics{0, 2, 3997, 2996}));
  EXPECT_EQ(CaliBlob_Decode({nullptr, -1}), CaliRecord{});
}

TEST(CaliBlob, MirrorsChangeOnlyTheirOwnValues) {
  const struct {
    FrameMirror mirror;
    std::vector<std::pair<int, int>> reflected;  // value, side
    std::vector<int> negated;
  } cases[] = {{FrameMirror::kTopToBottom, {{3, 3000}, {13, 1500}}, {20, 22, 23, 25, 27}},
               {FrameMirror::kLeftToRight, {{2, 4000}, {12, 2000}}, {21, 22, 24, 25, 26}},
               {FrameMirror::kNone, {}, {}}};
  for (const auto& [mirror, reflected, negated] : cases) {
    Values expected = NumberedValues();
    const CaliBlob adjusted = CaliBlob_Adjust(std::bit_cast<CaliBlob>(expected), mirror);
    for (auto [i, side] : reflected) expected[i] = side - expected[i];
    // A mirror negates the translation along its own axis and the rotations about the other two,
    // so top to bottom changes values 27, 20 and 22.
    for (int i : negated) expected[i] = -expected[i];
    EXPECT_EQ(std::bit_cast<Values>(adjusted), expected);
  }
}

TEST(CalibRectRecord, IsFittedToCroppedAndScaledFrames) {
  CalibRectRecord record = {.main = {{3000, 3100, 2010, 1490}, 0, {.p1 = 400012.5, .p2 = 300000}},
                            .aux = {{1500, 1550, 990, 760}, 0, {.p1 = 200000, .p2 = 149998}},
                            .rotation = {0.01f, 0.02f, 0.03f}};
  CameraInfoRecord info = MakeCameraInfo({4000, 2251, 1600, 1500}, 2000, 400);

  // The main frame lost (3000 - 2251) / 2 = 374 rows at the top and is then halved. The auxiliary
  // one lost (2000 - 1600) / 2 = 200 columns and is then quartered. Only the remainders of the
  // sizes stay in p1 and p2.
  const CalibRectRecord fitted = CalibRect_AdjustRecord(record, info);
  EXPECT_EQ(fitted.main.intrinsics, (Intrinsics{1500, 1550, 1005, (1490 - 374) / 2}));
  EXPECT_EQ(fitted.aux.intrinsics, (Intrinsics{375, 387.5, (990 - 200) / 4.0, 190}));
  EXPECT_EQ(fitted.main.lens, (LensDistortion{.p1 = 12.5}));
  EXPECT_EQ(fitted.aux.lens, (LensDistortion{.p2 = -2}));
  EXPECT_EQ(fitted.rotation, record.rotation);

  // With its sizes gone a record is only scaled.
  info.extra_angles = {0, 10, 0};
  const CalibRectRecord again = CalibRect_AdjustRecord(fitted, info);
  EXPECT_EQ(again.main.intrinsics, Scaled(fitted.main.intrinsics, 0.5f));
  // The extra angles replace the recorded rotation, with the sign reversed; had they been added to
  // it, the 0.03 about z would still show.
  EXPECT_NEAR(again.rotation[1], -10 * kRadiansPerDegree, 1e-5);
  EXPECT_NEAR(again.rotation[2], 0, 1e-6);
}

}  // namespace
}  // namespace lumiset
