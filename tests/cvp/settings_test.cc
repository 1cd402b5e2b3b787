/*
 * Feeds configuration texts through the parser and compares the derived settings with expected
 * ones. The settings tests share SettingsFrom, which pairs a text with a matcher job, and
 * kDefaults is what an empty text gives under its default job. A last test dumps a small padded
 * image and reads the file back.
 */
#include <filesystem>

#include "config_file.h"
#include "cvp/debug_dump.h"
#include "cvp/dfs_settings.h"
#include "support/checks.h"

namespace lumiset {
namespace {

constexpr DfsSettings kDefaults = {{640, 384}, 52, 0, 40, 50, true, true, false};

DfsSettings SettingsFrom(const std::string& text, int rotation = 0, int min = -20, int max = 20) {
  const MatcherJob job = {.map = {nullptr, 512, 1024},
                          .rotation = rotation,
                          .min_disparity = min,
                          .max_disparity = max};
  // The ConfigFile temporary lives until the whole return expression is done, so it outlasts both
  // parsing and derivation.
  return DeriveDfsSettings(MyINIParser(ConfigFile(text).path()), job);
}

TEST(DfsSettings, ReadsEveryKey) {
  // The 30 shows that the first stepDisp of the section counts: a span of 40 scaled by 320 / 512
  // is 25, which goes to 30 in steps of 10. A value without digits reads as 0, not as the default,
  // and 256 must still count as true.
  const DfsSettings expected = {{320, 200}, 30, 2, 0, 45, false, false, true};
  EXPECT_EQ(SettingsFrom("# note\n[Other]\nstepDisp=1\n\n \t[Preview]\r\n"
                         "imgWidth_CVP = 320\r\nimgHeight_CVP=+200\nstepDisp=10\nstepDisp=2\n"
                         "nOcclusionThreshold = 45 # percent\nnOcclusionMinThreshold=low\n"
                         "nDisparityOffset=2\nbOcclusionMaskEnable=0\nbMedianFilterEnable=\n"
                         "bOcclusionFillingEnable=256\n[Preview]\nnMaxDisparity=8"),
            expected);
}

TEST(DfsSettings, FallsBackOnTheDefaults) {
  // Differs from the default offset of 0, so a key that is read where it must not count would
  // show. A format error discards even the valid keys before it.
  const std::string key = "nDisparityOffset=1\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"[ Preview ]\n" + key, ""},
      {"[Preview]\nstepDisp=0\nimgWidth_CVP=642\nimgHeight_CVP=-4\n", ""},
      {"[Preview]\n" + std::string(900, 'k') + "=1\n[" + std::string(900, 's') + "]", ""},
      {"[Preview]\n" + key + "[Next\n", "INI format erro ,less right bracket!!!!"},
      {"[Preview]\n" + key + "a=" + std::string(1500, 'v'), "INI format erro no = !!!!"},
      {key + "[Preview]\n" + key, "INI format erro (pCurrentSection == NULL) !!!!"}};
  for (const auto& [text, message] : cases) {
    testing::internal::CaptureStdout();
    const DfsSettings settings = SettingsFrom(text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), message);
    EXPECT_EQ(settings, kDefaults) << text;
  }
  EXPECT_FALSE(MyINIParser("/nonexistent/config.txt").Integer("Preview", "stepDisp"));
}

TEST(DfsSettings, DerivesTheNumberOfDisparities) {
  // The numbers fit a span scaled by 640 over 512, or over 1024 at rotation 1, and brought to a
  // multiple of 4: 40 becomes 50 and then 52, or 25 and then 24.
  const struct {
    const char* keys;
    int rotation, min, max;
    uint32_t expected;
  } cases[] = {{"", 1, -20, 20, 24},
               {"", 0, 0, 60, 64},
               {"", 0, 5, 4, 64},
               {"", 2, 0, 1, 4},
               {"nMaxDisparity=17", 0, -20, 20, 17},
               {"nMaxDisparity=2", 0, -20, 20, 52},
               {"nMaxDisparity=65", 0, -20, 20, 52},
               {"nMaxValidDisparity=2", 0, -20, 20, 4},
               {"nMaxValidDisparity=-1", 0, 0, 80, 100}};
  for (const auto& c : cases) {
    const std::string text = std::string("[Preview]\n") + c.keys;
    EXPECT_EQ(SettingsFrom(text, c.rotation, c.min, c.max).max_disparity, c.expected) << c.keys;
  }
}

TEST(DebugDump, WritesPackedRows) {
  // The dots are row padding, outside the width of 3 but inside the stride of 4, and must not
  // reach the file.
  std::string pixels = "abc.def.";
  const CvpImage image = {reinterpret_cast<uint8_t*>(pixels.data()),
                          {.width = 3, .height = 2, .stride = 4}};
  const std::string folder = testing::TempDir();
  CvpDump_Write(CvpImage_PackRows(image).data(), {3, 2}, 1, "left", getpid(), "raw",
                folder.c_str());
  const std::string path = folder + "/left_" + std::to_string(getpid()) + "_3x2.raw";
  std::string written;
  std::ifstream(path) >> written;
  EXPECT_EQ(written, "abcdef");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace lumiset
