// A fixed scene through both families must give the same bytes on every processor that the library
// is built for: the phone's and a desktop's. The hashes below are those of an x86-64 build; when a
// change to the arithmetic moves them on purpose, print the new ones with
//   reproducible_test --gtest_also_run_disabled_tests --gtest_filter=*Print*
// and check that an AArch64 build (scripts/test.sh aarch64) agrees before taking them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/clients.h"

namespace lumiset {
namespace {

uint64_t Fnv1a(const uint8_t* bytes, size_t size, uint64_t hash = 0xcbf29ce484222325) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3;
  return hash;
}

// Of the samples only, not of the padding between rows.
uint64_t HashOf(const ImageDescriptor& image) {
  const FormatLayout layout = LayoutOf(image.format);
  uint64_t hash = Fnv1a(nullptr, 0);
  for (int k = 0; k < layout.plane_count; ++k) {
    const PlaneLayout samples = layout.planes[k];
    const int row_bytes = (image.width * samples.bytes) >> samples.x_shift;
    for (int y = 0; y < image.height >> samples.y_shift; ++y) {
      hash = Fnv1a(image.plane[k] + ptrdiff_t{y} * image.pitch[k], row_bytes, hash);
    }
  }
  return hash;
}

struct Results {
  uint64_t container = 0;    // the capture's map and everything else it stores
  uint64_t still = 0;        // a render of it
  uint64_t first_frame = 0;  // the first blurred frame of a video stream of the same scene
};

Results Compute() {
  const Scene scene = MakeScene({.size = {480, 360}, .seed = 7});
  Results results;

  const std::vector<uint8_t> container = CaptureContainer(scene);
  EXPECT_FALSE(container.empty());
  results.container = Fnv1a(container.data(), container.size());

  StillClient renderer;
  EXPECT_EQ(renderer.Init(LUMISET_STILL_RENDER), LUMISET_OK);
  TestImage picture(scene.main.format, {scene.main.width, scene.main.height});
  EXPECT_EQ(renderer.Render(container, scene.main, CentreOf(scene.cards[kNearCard]), 70, picture),
            LUMISET_OK);
  results.still = HashOf(picture);

  // The first map comes from the first frame's pair, whenever the background job delivers it.
  VideoClient stream;
  EXPECT_EQ(stream.Init(), LUMISET_OK);
  EXPECT_EQ(stream.Calibrate(scene), LUMISET_OK);
  TestImage frame(scene.main.format, {scene.main.width, scene.main.height});
  EXPECT_TRUE(stream.PlayUntilBlurred(scene, frame));
  results.first_frame = HashOf(frame);
  return results;
}

TEST(ReproducibleTest, BothFamiliesGiveTheRecordedBytes) {
  const Results results = Compute();
  EXPECT_EQ(results.container, 0x55a802d9e613beeau);
  EXPECT_EQ(results.still, 0x68c3a7e120f61bd1u);
  EXPECT_EQ(results.first_frame, 0x139075e9ebc4e0edu);
}

TEST(ReproducibleTest, DISABLED_PrintHashes) {
  const Results results = Compute();
  std::printf("container 0x%016llx\nstill 0x%016llx\nfirst_frame 0x%016llx\n",
              static_cast<unsigned long long>(results.container),
              static_cast<unsigned long long>(results.still),
              static_cast<unsigned long long>(results.first_frame));
}

}  // namespace
}  // namespace lumiset
