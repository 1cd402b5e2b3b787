// A cascade as the trainer holds it, and what the trainer needs to know about a type of cascade.
//
// A `Family` (PixelFamily, BoxFamily) gives:
//   Shape, RandomShape, Mutated   where a feature looks, and how to search among those
//   Cell, kCells, Terms           a window as an array of cells, and a feature as a sum over them
//   Blob, MirroredBlob            the model's bytes
//   Judge                         the library's own evaluator at work on one patch
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "facedetect/cascade/cascade.h"

namespace lumiset::training {

template <typename Shape>
struct Feature {
  Shape shape;
  Binning binning;
  ScoreTable table;
};

template <typename Shape>
struct Stage {
  std::vector<Feature<Shape>> features;
  int32_t threshold = 0;
};

template <typename Shape>
using Model = std::vector<Stage<Shape>>;

// A feature's value is the sum of weight x cell over its terms.
struct Term {
  int cell;
  int weight;
};

template <typename Family>
struct Sample {
  std::array<typename Family::Cell, Family::kCells> cells;
  int32_t norm;
};

using Bytes = std::vector<uint8_t>;

template <typename T>
void Append(const T& value, Bytes& blob) {
  const size_t end = blob.size();
  blob.resize(end + sizeof value);
  std::memcpy(&blob[end], &value, sizeof value);
}

inline Bytes BeginBlob(uint32_t identifier, size_t stage_count) {
  Bytes blob;
  Append(BlobHeader{identifier, int32_t(stage_count), kWindowSide, kWindowSide}, blob);
  return blob;
}

// A stage's features in the order of a blob.
template <typename Shape>
std::vector<Feature<Shape>> SortedByKind(const Stage<Shape>& stage) {
  auto features = stage.features;
  std::stable_sort(features.begin(), features.end(),
                   [](const auto& a, const auto& b) { return a.shape.kind < b.shape.kind; });
  return features;
}

}  // namespace lumiset::training
