/*
 * Takes a pair of homographies and a disparity range through a text file, from one estimator to
 * another or from hand-written text. Writer and reader are separate estimators, so the reader can
 * get a value only from the file. The stored working size comes first in that text and decides
 * whether the values are taken as they are, rescaled, or refused. The last test reuses one
 * estimator, whose state after a good read must outlast the failing reads that follow.
 */
#include "depth_map_estimator/homography_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "depth_map_estimator/context.h"
#include "support/temporary_folder.h"

namespace lumiset {
namespace {

EstimatorOwner EstimatorOfWorkingSize(Size working) {
  return EstimatorOwner(
      DepthMapEstimator_Create(kProcessHeap, working, working, EstimatorMode::kCapture, nullptr));
}

void WriteText(const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; }

// Apart from the closing 1, no two elements are equal, so a swapped, transposed or skipped number
// shows. The nonzero bottom rows make the perspective terms count as well.
const HomographyPair kPair = {{1.01, -0.002, 3.25, 0.001, 0.99, -1.5, 1e-5, -2e-6, 1},
                              {0.98, 0.003, -2.125, -0.004, 1.02, 0.75, -3e-6, 4e-6, 1}};

// The tolerance is absolute: 1e-12 holds even the smallest element, 2e-6, to about one part in two
// million.
void ExpectNear(const Homography& actual, const Homography& expected) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual.elements[i], expected.elements[i], 1e-12) << i;
}

TEST(HomographyConfig, ReadsBackWhatItWrote) {
  TemporaryFolder folder;
  const std::string path = folder.path() / "rectification.txt";
  const EstimatorOwner writer = EstimatorOfWorkingSize({480, 270});
  writer->rectification.homographies = kPair;
  writer->rectification.range = {-12, 37};
  ASSERT_TRUE(HomographyConfig_Write(path.c_str(), *writer));

  const EstimatorOwner reader = EstimatorOfWorkingSize({480, 270});
  ASSERT_TRUE(HomographyConfig_Read(path.c_str(), *reader));
  ExpectNear(reader->rectification.homographies.first, kPair.first);
  ExpectNear(reader->rectification.homographies.second, kPair.second);
  EXPECT_EQ(reader->rectification.range, (DisparityRange{-12, 37}));

  // The folder "no" does not exist, so the file cannot be opened.
  EXPECT_FALSE(HomographyConfig_Write((folder.path() / "no" / "such.txt").c_str(), *writer));
  // On Linux /dev/full opens normally but refuses written data for lack of space, so this failure
  // shows only if the outcome of the writing is checked, not just the opening.
  EXPECT_FALSE(HomographyConfig_Write("/dev/full", *writer));
}

// Another working size scales positions and disparities by the ratio of the sizes: a point of the
// estimator's image, taken to the stored size, rectified there and brought back, lands where the
// adapted homography takes it.
TEST(HomographyConfig, AdaptsToAnotherSizeOfTheSameProportions) {
  TemporaryFolder folder;
  const std::string path = folder.path() / "rectification.txt";
  // Both sizes are 16:9 like 480x270, one larger and one smaller, which gives ratios of 0.5 and 2.
  for (const Size stored : {Size{960, 540}, Size{240, 135}}) {
    const EstimatorOwner writer = EstimatorOfWorkingSize(stored);
    writer->rectification.homographies = kPair;
    writer->rectification.range = {-10, 20};
    ASSERT_TRUE(HomographyConfig_Write(path.c_str(), *writer));

    const EstimatorOwner reader = EstimatorOfWorkingSize({480, 270});
    ASSERT_TRUE(HomographyConfig_Read(path.c_str(), *reader));
    const double ratio = 480.0 / stored.width;
    const Position point = {123, 45};
    // With 960x540 stored, the ratio is 0.5 and the point (123, 45) becomes (246, 90) before the
    // stored homography is applied.
    const Position at_stored = HomographyApply(kPair.second, {point.x / ratio, point.y / ratio});
    const Position adapted = HomographyApply(reader->rectification.homographies.second, point);
    EXPECT_NEAR(adapted.x, at_stored.x * ratio, 1e-9);
    EXPECT_NEAR(adapted.y, at_stored.y * ratio, 1e-9);
    // The range becomes -5 to 10 at ratio 0.5 and -20 to 40 at ratio 2. These are whole numbers,
    // so the casts drop nothing.
    EXPECT_EQ(reader->rectification.range,
              (DisparityRange{static_cast<int>(-10 * ratio), static_cast<int>(20 * ratio)}));
  }
}

TEST(HomographyConfig, OrdersTheRangeAndChangesNothingOnFailure) {
  TemporaryFolder folder;
  const std::string path = folder.path() / "rectification.txt";
  const char* kRows = "1 0 0 0 1 0 0 0 1\n2 0 0 0 2 0 0 0 1\n";
  const EstimatorOwner estimator = EstimatorOfWorkingSize({480, 270});

  // The limits stand in reverse order here, and the reader must swap them.
  WriteText(path, (std::string("480 270\n") + kRows + "20 -10\n").c_str());
  ASSERT_TRUE(HomographyConfig_Read(path.c_str(), *estimator));
  EXPECT_EQ(estimator->rectification.range, (DisparityRange{-10, 20}));
  EXPECT_EQ(estimator->rectification.homographies.second(0, 0), 2);

  // The good read left other matrices behind. With kPair in their place, a failing read that
  // stored its rows before noticing the error would be caught.
  estimator->rectification.homographies = kPair;
  const std::string failing[] = {
      std::string("480 270\n") + kRows,                  // no range
      std::string("480 300\n") + kRows + "0 9\n",        // other proportions
      std::string("480 270\n1 0 0 0 1 0 0 0 1\n0 9\n"),  // one homography
      std::string("480\n"),
      std::string(""),
  };
  for (const std::string& text : failing) {
    WriteText(path, text.c_str());
    EXPECT_FALSE(HomographyConfig_Read(path.c_str(), *estimator)) << text;
    ExpectNear(estimator->rectification.homographies.first, kPair.first);
    ExpectNear(estimator->rectification.homographies.second, kPair.second);
    EXPECT_EQ(estimator->rectification.range, (DisparityRange{-10, 20}));
  }
  EXPECT_FALSE(HomographyConfig_Read((folder.path() / "missing.txt").c_str(), *estimator));
}

}  // namespace
}  // namespace lumiset
