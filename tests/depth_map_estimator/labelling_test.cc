// Disjoint sets and the labelling of flat regions, against a flood fill.

#include <cmath>
#include <vector>

#include "depth_map_estimator/image_process/disjoint_set.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// Labels by flood fill from each pixel in raster order that has none yet.
TestPlane<uint32_t> FloodLabels(ConstPlane8 map, uint32_t& next) {
  // Label 0 marks a pixel not yet visited, which is why numbering starts at 1.
  TestPlane<uint32_t> labels = TestPlane<uint32_t>::Of(map.size(), [](int, int) { return 0; });
  next = 1;
  std::vector<Point> stack;
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      if (labels.At(x, y)) continue;
      const uint32_t label = next;
      // The counter stops at the largest label, so later regions share it instead of running past
      // it.
      if (next < kMaxRegionLabel) ++next;
      stack = {{x, y}};
      labels.At(x, y) = label;
      while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        for (Point d : {Point{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const Point q = {p.x + d.x, p.y + d.y};
          // The bounds test comes first, since the reads after it are valid only inside the map.
          if (!Rect::Of(map.size()).Contains(q) || labels.At(q.x, q.y) ||
              map.At(q.x, q.y) != map.At(p.x, p.y)) {
            continue;
          }
          // Labelling on push rather than on pop keeps a pixel from entering the stack twice.
          labels.At(q.x, q.y) = label;
          stack.push_back(q);
        }
      }
    }
  }
  return labels;
}

TEST(ConnectedRegions, AgreeWithAFloodFill) {
  for (Size size : kAwkwardSizes) {
    for (int values : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << values);
      TestPlane8 map = TestPlane8::Noise(size, size.width * 7 + values);
      for (int y : map.Rows()) {
        // With one value the whole map is a single region; with two or three it breaks into many
        // small ones.
        for (int x = 0; x < map.width; ++x) map.At(x, y) %= values;
      }
      uint32_t expected_next = 0, next = 0;
      const TestPlane<uint32_t> expected = FloodLabels(map, expected_next);
      TestPlane<uint32_t> labels(size);
      ASSERT_OK(ConnectedRegions_Label(kProcessHeap, map, labels, next));
      EXPECT_EQ(next, expected_next);
      // The labels themselves are compared, not just the partition, so regions must be numbered by
      // their first pixel in raster order.
      EXPECT_TRUE((SamePlanes<uint32_t, uint32_t>(labels, expected)));
    }
  }
}

TEST(ConnectedRegions, ShareTheLastLabelBeyondTheirNumber) {
  // A checkerboard of 100000 regions: those from the 99998th on share its label.
  const Size size = {400, 250};
  // No two direct neighbours are equal, so each pixel is a region of its own and its label would
  // be its raster index plus one.
  const auto map = TestPlane8::Of(size, [](int x, int y) { return (x + y) % 2; });
  TestPlane<uint32_t> labels(size);
  uint32_t next = 0;
  ASSERT_OK(ConnectedRegions_Label(kProcessHeap, map, labels, next));
  EXPECT_EQ(next, kMaxRegionLabel);
  // Pixel (396, 249) has index 249 * 400 + 396 = 99996 and so label 99997, the last one below the
  // limit. The next pixel reaches the limit, and those after it stay there.
  EXPECT_EQ(labels.At(396, 249), kMaxRegionLabel - 1);
  EXPECT_EQ(labels.At(397, 249), kMaxRegionLabel);
  EXPECT_EQ(labels.At(399, 249), kMaxRegionLabel);
}

TEST(ConnectedRegions, ReportLackOfMemory) {
  const TestPlane8 map = TestPlane8::Noise({9, 7}, 3);
  TestPlane<uint32_t> labels(map.size());
  ExpectSurvivesOutOfMemory([&] {
    // The counter is local so that each run starts from the same state.
    uint32_t next = 0;
    return ConnectedRegions_Label(kProcessHeap, map, labels, next);
  });
}

TEST(DisjointSet, JoinsByRankAndCountsSizes) {
  DisjointSet set;
  ASSERT_OK(DisjointSet_Create(kProcessHeap, set, 5));
  EXPECT_EQ(set.count, 5u);
  DisjointSet_Union(set, 0, 1);  // equal ranks: 0 joins 1, which grows
  EXPECT_EQ(DisjointSet_Find(set, 0), 1);
  EXPECT_EQ(set.elements[1].rank, 1);
  // Element 2 has rank 0 and root 1 has rank 1, so 2 goes under 1 although it is the second
  // argument. The set then has 3 members, and the count has gone from 5 to 3.
  DisjointSet_Union(set, 1, 2);  // the higher rank takes the other
  EXPECT_EQ(DisjointSet_Find(set, 2), 1);
  EXPECT_EQ(set.elements[1].size, 3);
  EXPECT_EQ(set.count, 3u);
  DisjointSet_Free(set);
  EXPECT_TRUE(set.elements.empty());
}

TEST(GraphSegISqrt, RoundsDown) {
  // The values lie on and beside perfect squares. 65535 squared is the largest square that fits in
  // 32 bits, and the maximum after it has the same root, so a trial square of 65536 would
  // overflow. A double holds each of these integers exactly.
  for (uint32_t x : {0u, 1u, 3u, 4u, 15u, 16u, 17u, 99u, 100u, 65535u * 65535u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GraphSeg_ISqrt(x), static_cast<uint32_t>(std::floor(std::sqrt(double(x))))) << x;
  }
}

}  // namespace
}  // namespace lumiset
