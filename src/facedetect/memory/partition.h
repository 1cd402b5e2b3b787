// Sorts the records of a list into classes that a relation connects.
#pragma once

#include <utility>

#include "facedetect/memory/face_seq.h"

namespace lumiset {

// Replaces `labels` by the class of each record, counted from 0 in order of first appearance.
// `related(a, b)` must be symmetric; it need not be transitive.
template <typename T, typename Related>
Status FaceSeq_Partition(const FaceSeq<T>& records, const Related& related, FaceSeq<int>& labels,
                         int& class_count) {
  struct Node {
    const T* record;
    Node* parent = nullptr;
    int rank = 0;
    int label = -1;

    Node& Root() { return parent ? *(parent = &parent->Root()) : *this; }
  };

  const FaceStorageOwner scratch(FaceStorage_CreateChild(*records.storage));
  if (!scratch) return Status::kOutOfMemory;
  auto nodes = FaceSeq_Create<Node>(*scratch);
  FaceSeqWriter<Node> node_writer(nodes);
  FaceSeqReader<T> reader;
  RETURN_IF_ERROR(FaceSeqReader_Start(&records, &reader));
  for (; reader != nullptr; ++reader) RETURN_IF_ERROR(node_writer.Write({&*reader}));
  FaceSeqWriter_End(node_writer);

  for (Node& node : nodes) {
    for (Node& earlier : nodes) {
      if (&earlier == &node) break;
      if (!related(*earlier.record, *node.record)) continue;
      Node *low = &earlier.Root(), *high = &node.Root();
      if (low == high) continue;
      if (low->rank > high->rank) std::swap(low, high);
      low->parent = high;
      high->rank += low->rank == high->rank;
    }
  }

  FaceSeq_Clear(labels);
  class_count = 0;
  FaceSeqWriter<int> label_writer(labels);
  for (Node& node : nodes) {
    int& label = node.Root().label;
    if (label < 0) label = class_count++;
    const Status status = label_writer.Write(label);
    if (status != Status::kOk) {
      FaceSeq_Clear(labels);
      return status;
    }
  }
  FaceSeqWriter_End(label_writer);
  return Status::kOk;
}

}  // namespace lumiset
