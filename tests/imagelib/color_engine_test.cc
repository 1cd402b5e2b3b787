/*
 * Checks the switching of processors on and back in a temporary folder of fake state files, and
 * the colour engine against the kernels that it serves. The hotplug tests force the processors
 * online, restore them with the same ProcessorStates and read the files back. The engine test
 * scans format codes, runs the served pairs both ways and compares the images.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "imagelib/color/engine.h"
#include "imagelib/color/kernels.h"
#include "support/checks.h"
#include "support/images.h"
#include "support/temporary_folder.h"

namespace lumiset {
namespace {

// A folder in place of the kernel's, with one character for each processor.
class FakeProcessors {
 public:
  // The body may write files because `folder_` is a member and so exists before the body runs.
  explicit FakeProcessors(const std::string& states) : count_(states.size()) {
    for (size_t k = 0; k < count_; ++k) {
      std::filesystem::create_directory(FileOf(k).parent_path());
      std::ofstream(FileOf(k)) << states[k];
    }
  }

  const char* directory() const { return folder_.path().c_str(); }

  std::string States() const {
    std::string states;
    // A file that cannot be read yields the end-of-file value, which matches none of the expected
    // characters.
    for (size_t k = 0; k < count_; ++k) states += char(std::ifstream(FileOf(k)).get());
    return states;
  }

 private:
  std::filesystem::path FileOf(size_t k) const {
    return folder_.path() / ("cpu" + std::to_string(k)) / "online";
  }

  TemporaryFolder folder_;
  size_t count_;
};

TEST(CpuHotplug, SwitchesProcessorsOnAndBack) {
  const FakeProcessors files("11011101");
  // The counts must agree with the string above: six ones among eight characters.
  ProcessorStates processors = {.online = 6, .configured = 8};
  CpuHotplug_ForceOnline(processors, files.directory());
  EXPECT_EQ(files.States(), "11111111");
  CpuHotplug_Restore(processors, files.directory());
  EXPECT_EQ(files.States(), "11011101");
}

TEST(CpuHotplug, WritesNothingWhenAllAreOnlineOrAFileIsMissing) {
  // The first entry has all three processors online; the second claims a fourth, for which there
  // is no file. No character of "207" is a '1', so switching any of them on would show.
  for (ProcessorStates processors : {ProcessorStates{3, 3}, ProcessorStates{3, 4}}) {
    const FakeProcessors files("207");
    CpuHotplug_ForceOnline(processors, files.directory());
    CpuHotplug_Restore(processors, files.directory());
    EXPECT_EQ(files.States(), "207");
  }
}

TEST(ColorEngine, ConvertsEveryServedPairAsItsKernelDoes) {
  // The empty folder keeps the engine away from the processors of the machine.
  const FakeProcessors none("");
  ColorCvtEngine* engine = ColorCvt_Create(kProcessHeap, none.directory());
  const uint8_t alpha = 9;
  int served = 0;
  for (uint32_t from = 0x100; from < 0x810; ++from) {
    for (const uint32_t to :
         {0x101, 0x201, 0x204, 0x302, 0x305, 0x501, 0x601, 0x801, 0x802, 0x803}) {
      if (ColorCvt_PairId(from, to) < 0) continue;
      ++served;
      // The sizes also select the alpha case: width 6 passes a pointer to 9, width 10 passes null,
      // which must act as kOpaque.
      for (const Size size : {Size{10, 7}, Size{6, 101}}) {
        const TestImage src = TestImage::Noise(from, size, to);
        const TestImage dst(to, size);
        const TestImage expected(to, size);
        EXPECT_OK(ColorCvt_Run(engine, &src, &dst, size.width == 6 ? &alpha : nullptr));
        EXPECT_OK(ColorCvt_Convert(&src, &expected, size.width == 6 ? alpha : kOpaque));
        EXPECT_TRUE(SameImages(dst, expected)) << std::hex << from << " to " << to;
      }
    }
  }
  // Pins the number of pairs, as the loop would also pass if ColorCvt_PairId refused them all.
  EXPECT_EQ(served, 46);
  EXPECT_EQ(ColorCvt_PairId(TD_COLOR_FMT_NV16, TD_COLOR_FMT_RGBA32), 43);

  const TestImage narrow(TD_COLOR_FMT_BGR24, {1, 8});
  const TestImage nv21(TD_COLOR_FMT_NV21, {1, 8});
  EXPECT_EQ(ColorCvt_Run(engine, &narrow, &nv21, nullptr), Status::kUnsupportedImage);
  EXPECT_EQ(ColorCvt_Run(engine, &narrow, &narrow, nullptr), Status::kUnsupportedImage);
  EXPECT_OK(ColorCvt_Destroy(kProcessHeap, engine));
}

}  // namespace
}  // namespace lumiset
