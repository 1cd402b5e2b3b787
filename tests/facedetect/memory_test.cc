/*
 * Exercises the allocators and lists beneath the face detector: aligned blocks, an arena for
 * planes, a storage in which lists grow, and the partition of a list into classes. The lists draw
 * their memory from a FaceStorage, which therefore has to be created first and outlive them.
 * Expected contents are built in plain vectors and compared through Contents. Two tests run as
 * lambdas that return a Status, so a failed allocation is handed back rather than counted as a
 * wrong result.
 */
#include <vector>

#include "facedetect/memory/face_arena.h"
#include "facedetect/memory/partition.h"
#include "support/checks.h"

namespace lumiset {
namespace {

template <typename T>
std::vector<T> Contents(const FaceSeq<T>& seq) {
  std::vector<T> records;
  for (const T& record : seq) records.push_back(record);
  return records;
}

TEST(FaceArena, ServesWhatDoesNotFitApartAndReleasesItToo) {
  ExpectSurvivesOutOfMemory([] {
    const FaceArenaOwner arena(FaceArena_Create(3000, kProcessHeap));
    if (!arena) return Status::kOutOfMemory;
    // Rows of 50 bytes are padded to a stride of 52, so this plane needs 2600 of the 3000 bytes.
    // The next needs 51 rows of 204 bytes, 10404 in all, and cannot fit.
    const auto inside = FaceImage_Create<uint8_t>({50, 50}, *arena);
    const auto apart = FaceImage_Create<uint32_t>({51, 51}, *arena);
    if (apart.Empty()) return Status::kOutOfMemory;
    EXPECT_EQ(inside.stride, 52);
    EXPECT_EQ(apart.stride, 204);
    // Nothing writes to the second plane, so zeros in its first and last pixel show that it starts
    // cleared and that this fill does not reach it.
    FillPlane(inside, 255);
    EXPECT_EQ(apart.At(0, 0) | apart.At(50, 50), 0u);
    return Status::kOk;
  });
}

TEST(FaceArena, AlignsAndRefusesTheAbsurd) {
  for (size_t size : {1, 4095, 4096}) {
    void* block = FaceDetect_AlignedAlloc(size, kProcessHeap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    std::memset(block, 1, size);
    FaceDetect_AlignedFree(block, kProcessHeap);
  }
  EXPECT_EQ(FaceDetect_AlignedAlloc(0x40000001, kProcessHeap), nullptr);
}

TEST(FaceSeq, InterleavedListsKeepTheirRecordsAndReuseTheirMemory) {
  using Record = std::array<int, 7>;
  for (int block_size : {0, 100}) {
    const FaceStorageOwner storage(FaceStorage_Create(block_size, kProcessHeap));
    auto records = FaceSeq_Create<Record>(*storage);
    auto numbers = FaceSeq_Create<int>(*storage);
    int64_t allocations = 0;
    for (int count : {1000, 37, 1000}) {
      FaceSeq_Clear(records);
      FaceSeq_Clear(numbers);
      std::vector<Record> expected_records;
      std::vector<int> expected_numbers;
      for (int i = 0; i < count; ++i) {
        ASSERT_OK(
            FaceSeq_Push(records, expected_records.emplace_back(Record{i, 1, 2, 3, 4, 5, -i})));
        // Every third record is followed by a number, so both lists grow by turns within one
        // storage.
        if (i % 3 != 0) continue;
        ASSERT_OK(FaceSeq_Push(numbers, expected_numbers.emplace_back(i)));
      }
      EXPECT_EQ(Contents(records), expected_records);
      EXPECT_EQ(Contents(numbers), expected_numbers);
      EXPECT_EQ(*FaceSeq_GetElem(records, -1), expected_records.back());
      EXPECT_EQ(*FaceSeq_GetElem(records, 36), expected_records[36]);
      EXPECT_EQ(FaceSeq_GetElem(records, count), nullptr);
      // The first round sets the mark. Refilling with 37 and then 1000 again must leave the number
      // of live allocations unchanged.
      if (allocations == 0) allocations = YorvatTest_LiveAllocations();
      EXPECT_EQ(YorvatTest_LiveAllocations(), allocations);
    }
  }
}

TEST(FaceSeq, AWriterCountsOnFlushAndGivesBackWhatItDidNotFill) {
  const FaceStorageOwner storage(FaceStorage_Create(0, kProcessHeap));
  auto numbers = FaceSeq_Create<int>(*storage);
  FaceSeqWriter<int> writer(numbers);
  for (int i = 0; i < 5; ++i) ASSERT_OK(writer.Write(i));
  EXPECT_TRUE(numbers.Empty());
  FaceSeqWriter_Flush(writer);
  EXPECT_EQ(*FaceSeq_GetElem(numbers, -1), 4);

  ASSERT_OK(writer.Write(5));
  FaceSeqWriter_End(writer);
  EXPECT_EQ(Contents(numbers), (std::vector{0, 1, 2, 3, 4, 5}));
  // The next allocation follows the six records, rounded up to eight bytes.
  const auto* after = reinterpret_cast<const uint8_t*>(FaceSeq_GetElem(numbers, 0)) + 24;
  // Equal addresses mean that ending the writer returned its unfilled room. These eight bytes now
  // lie where a seventh number would go, so the push below must find room elsewhere.
  EXPECT_EQ(FaceStorage_Alloc(*storage, 8), after);
  ASSERT_OK(FaceSeq_Push(numbers, 6));
  EXPECT_EQ(Contents(numbers).size(), 7u);

  FaceSeqReader<int> reader;
  EXPECT_EQ(FaceSeqReader_Start<int>(nullptr, &reader), Status::kInvalidArgument);
  EXPECT_EQ(FaceSeqReader_Start<int>(&numbers, nullptr), Status::kInvalidArgument);
  ASSERT_OK(FaceSeqReader_Start(&numbers, &reader));
  EXPECT_EQ(*reader, 0);
}

TEST(FaceStorage, AChildLeavesItsBlocksToItsParent) {
  const FaceStorageOwner parent(FaceStorage_Create(100, kProcessHeap));
  EXPECT_EQ(FaceStorage_Alloc(*parent, 104), nullptr);
  // The child is a temporary that dies with this statement, so the pointer may be compared
  // afterwards but not used.
  void* borrowed = FaceStorage_Alloc(*FaceStorageOwner(FaceStorage_CreateChild(*parent)), 80);
  EXPECT_EQ(FaceStorage_Alloc(*parent, 80), borrowed);
}

TEST(FaceSeq, PartitionJoinsChainsAndNumbersInOrderOfAppearance) {
  ExpectSurvivesOutOfMemory([] {
    const FaceStorageOwner storage(FaceStorage_Create(100, kProcessHeap));
    if (!storage) return Status::kOutOfMemory;
    auto values = FaceSeq_Create<int>(*storage), labels = FaceSeq_Create<int>(*storage);
    // 1 and 4 are not adjacent; they share a class only through 3 and 2, and 2 comes last. Classes
    // 0, 1 and 2 are thus {50, 51}, {1, 4, 3, 2} and {20}.
    for (int value : {50, 1, 4, 20, 3, 51, 2}) RETURN_IF_ERROR(FaceSeq_Push(values, value));
    int classes = 0;
    const auto adjacent = [](int a, int b) { return std::abs(a - b) == 1; };
    RETURN_IF_ERROR(FaceSeq_Partition(values, adjacent, labels, classes));
    EXPECT_EQ(classes, 3);
    EXPECT_EQ(Contents(labels), (std::vector{0, 1, 1, 2, 1, 0, 1}));
    return Status::kOk;
  });
}

}  // namespace
}  // namespace lumiset
