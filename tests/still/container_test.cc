/*
 * Pins down two byte formats: the blob, which holds a header, faces and a map, and the container
 * wrapped around it. BlobOf assembles blobs word by word, so expected bytes do not depend on the
 * writer under test. Wrapped and Unwrap make the round trip, asking for the needed size before
 * each step. Damaged input must be refused, and buffers that a call does not accept must stay
 * unchanged.
 */
#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

#include "still/byte_order.h"
#include "still/disparity_blob.h"
#include "still/disparity_container.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using Bytes = std::vector<uint8_t>;

// Opens the extended form of the header. It is negative as a signed word, so it cannot be mistaken
// for the width that opens the short form.
constexpr int32_t kMarker = static_cast<int32_t>(0xFFFF0001);

// Some words, then noise.
Bytes BlobOf(const std::vector<int32_t>& words, int noise_bytes) {
  Bytes blob(words.size() * kWordBytes + noise_bytes);
  uint8_t* next = blob.data();
  for (int32_t word : words) next = StoreWord(next, word);
  FillWithNoise(Plane8::Packed(next, {noise_bytes, 1}), 1);
  return blob;
}

Bytes Wrapped(Bytes blob) {
  // Prefilled, so that bytes which the wrapping leaves out show up when the layout is compared.
  Bytes container(DispContainer_Size(std::ssize(blob)), kUnwritten);
  EXPECT_OK(DispContainer_Wrap(blob, container));
  return container;
}

Status Unwrap(const Bytes& container, Bytes& blob) {
  int32_t size = 0;
  RETURN_IF_ERROR(DispContainer_BlobSize(container, size));
  blob.resize(size);
  return DispContainer_Unwrap(container, blob);
}

TEST(DisparityBlob, IsWrittenInItsShortForm) {
  const auto map = TestPlane8::Of({3, 2}, [](int x, int y) { return 10 * y + x; });
  const DisparityView view = {map, {.rects = {{{1, 2, 3, -4}}}, .orientations = {7}, .count = 1}};
  // Width, height, row length and face count, then for each face its orientation ahead of its
  // rectangle. The rows follow packed, so the row length equals the width.
  Bytes expected = BlobOf({3, 2, 3, 1, 7, 1, 2, 3, -4}, 0);
  expected.insert(expected.end(), {0, 1, 2, 10, 11, 12});

  Bytes blob(DispBlob_Size(view));
  DispBlob_Write(view, blob.data());
  EXPECT_EQ(blob, expected);
}

TEST(DisparityBlob, KeepsTheFirstSixteenFaces) {
  std::vector<int32_t> words = {2, 2, 5, 20};
  for (int k = 0; k < 20; ++k) words.insert(words.end(), {k, 0, 0, 0, k});
  const Bytes blob = BlobOf(words, 10);
  DisparityView view;
  ASSERT_OK(DispBlob_Read(blob, view));
  EXPECT_EQ(view.faces.count, 16);
  EXPECT_EQ(view.faces.rects[15].bottom, 15);
  // The map must be sought after all 20 declared faces, not after the 16 that are kept, or it
  // would start 80 bytes early. Two rows of 5 bytes end the blob, so row 1 begins 5 bytes before
  // the end.
  EXPECT_EQ(view.map.Row(1), &blob[blob.size() - 5]);
}

TEST(DisparityBlob, FlipsItsMapAndFacesInBothForms) {
  for (bool extended : {false, true}) {
    const auto make = [&](std::vector<int32_t> face) {
      std::vector<int32_t> words = {100, 50, 104, 2};
      words.insert(words.end(), face.begin(), face.end());
      // The extended form adds the marker in front and two words after the faces, which a flip
      // must leave alone.
      if (extended) words.insert(words.begin(), kMarker), words.insert(words.end(), {8, 9});
      return BlobOf(words, 104 * 50);
    };
    const Bytes before = make({1, 10, 20, 30, 40, 2, INT_MIN, 0, 0, 0});
    // Mode 0 mirrors within the height of 50: 20 to 40 becomes 10 to 30. Mode 1 mirrors within the
    // width of 100: 10 to 30 becomes 70 to 90. Orientations 1 and 4 trade places in mode 0, 2 and
    // 3 in mode 1. For the second face, 100 - INT_MIN has to wrap round to INT_MIN + 100.
    const Bytes headers[] = {make({4, 10, 10, 30, 30, 2, INT_MIN, 50, 0, 50}),
                             make({1, 70, 20, 90, 40, 3, 100, 0, INT_MIN + 100, 0})};
    for (int mode : {0, 1}) {
      Bytes blob = before;
      ASSERT_OK(DispBlob_Flip(blob, mode));
      EXPECT_TRUE(std::equal(blob.begin(), blob.end() - 104 * 50, headers[mode].begin()));

      DisparityView original, flipped;
      ASSERT_OK(DispBlob_Read(before, original));
      ASSERT_OK(DispBlob_Read(blob, flipped));
      EXPECT_TRUE(SamePlanes(flipped.map, TestPlane8::Of({100, 50}, [&](int x, int y) {
                               return mode == 0 ? original.map.At(x, 49 - y)
                                                : original.map.At(99 - x, y);
                             })));
      ASSERT_OK(DispBlob_Flip(blob, mode));
      EXPECT_EQ(DispBlob_Flip(blob, 2), Status::kInvalidArgument);
      EXPECT_EQ(blob, before);
    }
  }
}

TEST(DisparityBlob, IsRefusedUnlessItsHeaderFits) {
  // Several of these would pass a careless size check. 65536 * 65536 wraps to 0 in 32 bits, as do
  // 2^30 faces of 20 bytes. A height of -5 takes away the 20 bytes that one face adds, and a count
  // of -1 cancels a map of 20 bytes. The maps of 15 and 17 bytes show that the length must match
  // exactly, not merely suffice.
  for (const Bytes& damaged :
       {Bytes{}, BlobOf({kMarker, 0, 0, 0}, 3), BlobOf({4, 4, 4, 0}, 15), BlobOf({4, 4, 4, 0}, 17),
        BlobOf({64, 64, 1, 0}, 64), BlobOf({9, 65536, 65536, 0}, 0), BlobOf({4, -5, 4, 1}, 0),
        BlobOf({4, 5, 4, -1}, 0), BlobOf({-1, 4, 4, 0}, 16), BlobOf({0, 0, 0, 1 << 30}, 0)}) {
    Bytes blob = damaged;
    DisparityView view;
    EXPECT_EQ(DispBlob_Read(blob, view), Status::kWrongState);
    EXPECT_EQ(DispBlob_Flip(blob, 0), Status::kWrongState);
    EXPECT_EQ(blob, damaged);
  }
}

TEST(DisparityContainer, HasItsFixedLayout) {
  constexpr int kRowBytes = 320, kRows = 200, kSize = 16 + kRowBytes * kRows;
  const Bytes blob = BlobOf({300, kRows, kRowBytes, 0}, kRowBytes * kRows);
  Bytes bottom_first(blob.begin(), blob.begin() + 16);
  // The container stores the rows from last to first, behind the unchanged 16-byte header.
  for (auto end = blob.end(); end != blob.begin() + 16; end -= kRowBytes) {
    bottom_first.insert(bottom_first.end(), end - kRowBytes, end);
  }

  Bytes expected = BlobOf({0x44504D50, 0x00640002, 1, kSize + 7460, kSize, 1056, 0, 0}, 0);
  expected.resize(1056, 0x80);
  for (int i = 0; i < kSize; ++i) {
    expected.push_back(bottom_first[i]);
    // After each 1024 bytes of the first 51200 come 128 filler bytes counting from 0 to 127, 50
    // times in all. With 1056 bytes in front and 4 zeros at the end, that makes 1056 + 6400 + 4 =
    // 7460.
    if (i % 1024 != 1023 || i >= 51200) continue;
    for (int fill = 0; fill < 128; ++fill) expected.push_back(fill);
  }
  expected.resize(expected.size() + 4, 0);
  EXPECT_EQ(Wrapped(blob), expected);
  EXPECT_TRUE(DispContainer_IsWrapped(expected));
  EXPECT_FALSE(DispContainer_IsWrapped(blob));
  EXPECT_FALSE(DispContainer_IsWrapped(Bytes{'P', 'M', 'P'}));
}

TEST(DisparityContainer, GivesBackWhatWentIn) {
  // The first blob is exactly 51200 bytes, the shortest length that can be wrapped. The second has
  // the extended header, a face and rows longer than its width.
  for (const Bytes& blob : {BlobOf({16, 3199, 16, 0}, 51200 - 16),
                            BlobOf({kMarker, 301, 201, 305, 1, 1, 2, 3, 4, 5, 6, 7}, 305 * 201)}) {
    Bytes container = Wrapped(blob), restored;
    // Surplus bytes after the container are tolerated.
    container.resize(container.size() + 100);
    ASSERT_OK(Unwrap(container, restored));
    EXPECT_EQ(restored, blob);
  }
}

TEST(DisparityContainer, IsNeitherWrittenNorReadBeyondItsBuffers) {
  // At 51199 bytes the small blob is one short of the minimum, so it is refused although the
  // buffer could hold it. The other is long enough, but its buffer lacks one byte.
  Bytes small = BlobOf({51183, 1, 51183, 0}, 51183), blob = BlobOf({256, 256, 256, 0}, 65536);
  const Bytes good = Wrapped(blob), untouched(good.size() - 1, kUnwritten);
  Bytes out = untouched;
  EXPECT_EQ(DispContainer_Wrap(small, out), Status::kWrongState);
  EXPECT_EQ(DispContainer_Wrap(blob, out), Status::kWrongState);
  EXPECT_EQ(out, untouched);

  // The cuts fall within the header at 4 and 23, within the map at 60000, and one byte before the
  // map's end.
  for (size_t length : {size_t{4}, size_t{23}, size_t{60000}, good.size() - 5}) {
    EXPECT_EQ(Unwrap(Bytes(good.begin(), good.begin() + length), blob), Status::kWrongState);
  }
  // Offsets 16 and 20 hold the blob's size and where it starts. The others lie in the blob's own
  // header, which begins at 1056: height, row length and face count.
  for (int offset : {16, 20, 1060, 1064, 1068}) {
    for (int32_t value : {-1, 51199, 100000, INT_MAX, INT_MIN}) {
      Bytes damaged = good;
      StoreWord(&damaged[offset], value);
      EXPECT_EQ(Unwrap(damaged, blob), Status::kWrongState) << value << " at " << offset;
    }
  }
}

}  // namespace
}  // namespace lumiset
