/*
 * Builds or loads the calibration blob that the library needs, and gives the example programs
 * their error handling and command-line parsing. A made-up calibration is filled in as an array of
 * doubles at fixed positions, then turned into the blob's byte order. Failures in the parsers, the
 * loader and the status check are thrown as exceptions carrying a full message. RunProgram catches
 * them at the outermost level, so the code between needs no error paths of its own.
 */
#include "common/camera.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace example {
namespace {

constexpr int kCalibrationBytes = 2048;

// Where the blob's doubles hold what an ideal pair needs: for each camera from its first value on,
// the focal lengths, the principal point, and the image's sides times 100; and the baseline.
constexpr int kBlobValues = 39;
// Each camera's values are found by adding the offsets below to its start. The largest offset is
// 9, so the main camera ends just before the second one begins at 10.
constexpr int kMainCamera = 0, kAuxCamera = 10;
constexpr int kFocalX = 0, kFocalY = 1, kCentreX = 2, kCentreY = 3, kWidth = 8, kHeight = 9;
constexpr int kBaselineValue = 26;
constexpr double kSideFactor = 100;

// Half the side over the tangent of half the angle: 0.5 / tan(32 degrees) is about 0.8.
constexpr double kFocalLengthPerSide = 0.8;  // of the longer side, for kFieldOfViewDegrees
constexpr double kBaseline = 10;

// Both focal lengths come from the longer side, which makes the pixels square. For 640 by 480 the
// focal lengths are 512, the centre is (320, 240) and the stored sides are 64000 and 48000.
void DescribeCamera(double* camera, int width, int height) {
  camera[kFocalX] = camera[kFocalY] = kFocalLengthPerSide * std::max(width, height);
  camera[kCentreX] = width / 2.0;
  camera[kCentreY] = height / 2.0;
  camera[kWidth] = kSideFactor * width;
  camera[kHeight] = kSideFactor * height;
}

std::string Explain(int32_t status) {
  switch (status) {
    case LUMISET_INVALID_ARGUMENT:
      return "a size or a setting is out of range";
    case LUMISET_UNSUPPORTED_FORMAT:
      return "the image format is not supported";
    case LUMISET_OUT_OF_MEMORY:
      return "there is not enough memory";
    case LUMISET_WRONG_STATE:
      return "the pictures are too small or do not match as a stereo pair, or the calibration is "
             "unusable";
    case LUMISET_RECTIFICATION_FAILED:
      return "the two views could not be brought into line";
    case LUMISET_NO_DISPARITY:
      return "the scene is too flat or dark to match";
    case LUMISET_NO_DEPTH_SPREAD:
      return "everything in view is equally far";
    default:
      return "the library failed";
  }
}

}  // namespace

// The blob is an array of doubles with the order of all its bytes reversed.
std::vector<uint8_t> IdealCalibration(const CameraImageInfo& sizes) {
  // Values not set below stay zero.
  std::array<double, kBlobValues> values = {};
  DescribeCamera(&values[kMainCamera], sizes.main_width, sizes.main_height);
  DescribeCamera(&values[kAuxCamera], sizes.aux_width, sizes.aux_height);
  values[kBaselineValue] = kBaseline;

  std::vector<uint8_t> blob(kCalibrationBytes);
  std::memcpy(blob.data(), values.data(), sizeof(values));
  // The doubles take 39 * 8 = 312 bytes, and the rest of the blob is zero. After the reversal
  // those zeros come first, and the first double fills the last 8 bytes, back to front.
  std::reverse(blob.begin(), blob.end());
  return blob;
}

std::vector<uint8_t> LoadCalibration(const std::string& path) {
  std::vector<uint8_t> blob(kCalibrationBytes);
  std::ifstream file(path, std::ios::binary);
  // A shorter file fails here; bytes beyond the first 2048 are not read.
  if (!file.read(reinterpret_cast<char*>(blob.data()), kCalibrationBytes)) {
    throw std::runtime_error("cannot read a calibration of 2048 bytes from " + path);
  }
  return blob;
}

void Check(int32_t status, const std::string& action) {
  if (status == LUMISET_OK) return;
  throw std::runtime_error("cannot " + action + ": " + Explain(status) + " (status " +
                           std::to_string(status) + ")");
}

int ParseNumber(const std::string& text, const std::string& what, int least, int greatest) {
  int number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // Parsing has to reach the end of the text, so "12x" is refused. An empty text, a leading space
  // or plus sign, and a number too large for an int fail as well.
  if (error == std::errc() && stop == end && number >= least && number <= greatest) return number;
  throw std::runtime_error(what + " must be a whole number from " + std::to_string(least) + " to " +
                           std::to_string(greatest) + ", not '" + text + "'");
}

int ParseRotation(const std::string& text) {
  const int degrees = ParseNumber(text, "the rotation", 0, 270);
  // The range alone would let 45 through.
  if (degrees % 90) throw std::runtime_error("the rotation must be 0, 90, 180 or 270");
  return degrees;
}

Options ParseOptions(const std::vector<std::string>& words, const Options& defaults) {
  Options options = defaults;
  for (size_t i = 0; i < words.size(); i += 2) {
    // Checked before the value, so a misspelt last word is reported as unknown rather than as
    // lacking a value. A name given twice keeps its last value.
    if (!options.contains(words[i])) throw std::runtime_error("unknown option " + words[i]);
    if (i + 1 == words.size()) throw std::runtime_error(words[i] + " needs a value");
    options[words[i]] = words[i + 1];
  }
  return options;
}

int RunProgram(int argc, char** argv, int least_words, const char* name, const char* usage,
               const Program& run) {
  if (argc - 1 < least_words) {
    std::cerr << usage;
    return 2;
  }
  try {
    run({argv + 1, argv + argc});
    return 0;
  } catch (const std::exception& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return 1;
  }
}

}  // namespace example
