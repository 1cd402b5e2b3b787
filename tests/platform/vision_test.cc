/*
 * Runs a stereo matcher on rendered scenes of cards at known disparities, and checks image
 * rotation and scaling against expected planes. MatchPair carries a pair through the session: it
 * uploads the two views, starts the engine, waits for the callback and unpacks the tiled output
 * into ordinary planes. The depth tests then compare averages over the cards with the true
 * disparities. The last test needs no session.
 */
#include <future>
#include <vector>

#include "cvp/processor.h"
#include "cvp/testing.h"
#include "fastcv/fastcv.h"
#include "imagelib/rotate.h"
#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

struct Match {
  TestPlane8 disparity;
  TestPlane8 valid;
};

// One pair through a session of its own.
Match MatchPair(const Scene& scene, DfsConfig config, uint32_t threshold = 50) {
  const Size size = SizeOf(scene.main);
  CvpSession* session = cvpCreateSession(nullptr, nullptr);
  // Copies the luma into a buffer of the session, using the stride that the query reports. The
  // caller frees the buffer.
  const auto upload = [&](const ImageDescriptor& view) {
    CvpImage image;
    EXPECT_EQ(cvpQueryImageInfo(kCvpFormatGray, size.width, size.height, &image.info), 0);
    image.buffer = cvpMemAlloc(session, image.info.plane_bytes[0], nullptr);
    CopyPlane(LumaOf(view), Plane8{image.buffer, size.width, size.height, image.info.stride});
    return image;
  };
  const CvpImage left = upload(scene.main), right = upload(scene.aux);
  config.left = left.info;
  config.right = right.info;

  const auto on_completion = [](uint32_t status, const DfsOutput*, CvpDfsEngine*, void*,
                                void* done) {
    static_cast<std::promise<uint32_t>*>(done)->set_value(status);
  };
  // The engine's initialisation fills in the sizes, so the output vectors can be made only after
  // it.
  DfsOutputSizes sizes;
  CvpDfsEngine* engine = cvpInitDfs(session, &config, &sizes, 10, on_completion, nullptr);
  std::vector<uint8_t> bytes(sizes.disparity_bytes), bits(sizes.occlusion_bytes);
  const DfsOutput output = {bytes.data(), bits.data()};
  std::promise<uint32_t> done;
  // A session that has not been started must refuse the job. The same promise serves the next
  // call, and a promise can be set only once.
  EXPECT_NE(cvpDfs_Async(engine, &left, &right, 40, threshold, &output, &done), 0) << "not started";
  cvpStartSession(session);
  // Waiting is limited to a job that was accepted, as a refused one might never set the promise.
  // The wait also keeps the buffers alive until the job is done.
  if (cvpDfs_Async(engine, &left, &right, 40, threshold, &output, &done) == 0) {
    EXPECT_EQ(done.get_future().get(), 0u);
  }
  cvpMemFree(session, left.buffer);
  cvpMemFree(session, right.buffer);
  cvpDeInitDfs(engine);
  cvpDeleteSession(session);
  EXPECT_EQ(CvpTest_LiveObjects(), 0);

  return {TestPlane8::Of(size,
                         [&](int x, int y) {
                           // The bytes come in tiles of 4 by 4, 16 bytes each, row by row. At
                           // width 300, pixel (5, 6) is at 1200 + 16 + 8 + 1 = 1225.
                           return bytes[y / 4 * size.width * 4 + x / 4 * 16 + y % 4 * 4 + x % 4];
                         }),
          TestPlane8::Of(size, [&](int x, int y) {
            // A tile takes two bytes here, one for each pair of rows, with four bits to a row. At
            // width 300, pixel (5, 6) is bit 1 of byte 150 + 2 + 1 = 153.
            return bits[y / 4 * size.width / 2 + x / 4 * 2 + y % 4 / 2] >> (x % 4 + y % 2 * 4) & 1;
          })};
}

const Scene& Cards() {
  // Built once and shared by the tests. The gamma makes the two views differ in brightness, so
  // equal grey values cannot be what matches them.
  static const Scene scene = MakeScene({.size = {300, 200}, .aux = {.gamma = 1.3}});
  return scene;
}

// Beside the near card, where it hides the far one from the right camera.
constexpr Rect kOccluded = {134, 65, 145, 145};

TEST(DepthProcessor, FindsEachCardAndRejectsWhatOnlyOneCameraSees) {
  for (uint32_t offset : {0, 3}) {
    const Match match = MatchPair(Cards(), {{}, {}, 28, offset, 1, offset == 0});
    // The truth is the same for both offsets, so the reported disparity has to include the offset.
    const double truth[] = {4, 14, 26};
    for (int card : {kFarCard, kMiddleCard, kNearCard}) {
      EXPECT_NEAR(MeanIn(match.disparity, Cards().cards[card]), truth[card], 0.05);
      EXPECT_GT(MeanIn(match.valid, Cards().cards[card]), 0.98);
    }
    EXPECT_LT(MeanIn(match.valid, kOccluded), 0.1);
  }
}

TEST(DepthProcessor, HonoursItsRangeThresholdAndSwitches) {
  const Rect near = Cards().cards[kNearCard];
  // The near card's disparity of 26 lies beyond a range of 16, so it can be neither found nor
  // accepted as valid.
  const Match narrow = MatchPair(Cards(), {{}, {}, 16, 0, 1});
  EXPECT_LT(MeanIn(narrow.disparity, near), 16);
  EXPECT_LT(MeanIn(narrow.valid, near), 0.3);

  // At half-pixel disparities no whole shift fits exactly. The default threshold of 50 tolerates
  // the remaining difference, and 2 does not.
  const Scene blurred = MakeScene({.size = {300, 200}, .disparities = {4.5, 14.5, 26.5}});
  EXPECT_GT(MeanIn(MatchPair(blurred, {{}, {}, 32, 0, 1}).valid, near), 0.9);
  EXPECT_LT(MeanIn(MatchPair(blurred, {{}, {}, 32, 0, 1}, 2).valid, near), 0.2);

  // With these switches every pixel counts as valid, and the hidden strip takes the far card's
  // disparity of 4.
  const Match filled = MatchPair(Cards(), {{}, {}, 32, 0, 0, 0, 1});
  EXPECT_EQ(MeanIn(filled.valid, Rect::Of(filled.valid.size())), 1);
  EXPECT_NEAR(MeanIn(filled.disparity, kOccluded), 4, 1);
}

TEST(FastCv, TurnsAndScales) {
  const TestPlane8 src = TestPlane8::Noise({37, 21}, 1);
  for (int code : {kFcvClockwise, kFcvCounterClockwise}) {
    TestPlane8 turned({21, 37}), expected({21, 37});
    EXPECT_EQ(fcvRotateImageu8(src.data, 37, 21, src.stride, turned.data, turned.stride, code), 0);
    RotateImage(90 * code, src, expected);
    EXPECT_TRUE(SamePlanes(turned, expected));
  }

  const auto ramp = TestPlane8::Of({150, 2}, [](int x, int y) { return x + 100 * y; });
  TestPlane8 wide({300, 4});
  EXPECT_EQ(fcvScaleu8(ramp.data, 150, 2, ramp.stride, wide.data, 300, 4, wide.stride, 1), 0);
  // Output row 1 has its centre at source row 0.25, hence 25, and row 2 at 0.75, hence 75. The
  // outer rows fall beyond the source centres and are clamped to 0 and 100.
  const int rows[] = {0, 25, 75, 100};
  EXPECT_TRUE(
      SamePlanes(wide, TestPlane8::Of({300, 4}, [&](int x, int y) { return x / 2 + rows[y]; })));
  EXPECT_TRUE(wide.PaddingIntact());
}

}  // namespace
}  // namespace lumiset
