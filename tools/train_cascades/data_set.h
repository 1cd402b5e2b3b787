// The pictures that cascades are trained on.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/plane.h"

namespace lumiset::training {

// Side views look to the left.
enum View { kFrontal, kHalfProfile, kProfile };
inline constexpr std::array<std::string_view, 3> kViewNames = {"frontal", "half", "profile"};

// A tile shows one upright face: the eyes on row 16 and the mouth on row 32.
inline constexpr int kTileSide = 48;

struct Picture {
  Size size;
  std::vector<uint8_t> pixels;

  ConstPlane8 View() const { return ConstPlane8::Packed(pixels.data(), size); }
};

struct FaceTile {
  Picture picture;
  View view;
  int weight;  // how often it is drawn
};

struct DataSet {
  std::vector<FaceTile> faces;
  std::vector<Picture> backgrounds;  // photographs without faces
};

// Reads positives/manifest.csv with the sheets of tiles that it lists, and every picture in
// negatives/. Throws if anything is missing.
DataSet LoadDataSet(const std::filesystem::path& folder);

}  // namespace lumiset::training
