/*
 * Decodes the training pictures to grey and holds them all in memory. Each manifest line after the
 * heading names one sheet, which is cut into square tiles that own their pixels and carry a view
 * and a weight. The negatives are then decoded whole, in the order of their names. Bad input
 * throws, so a caller gets either the full set or nothing.
 */
#include "train_cascades/data_set.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "stb_image.h"

namespace lumiset::training {
namespace {

Picture LoadGrey(const std::filesystem::path& file) {
  Size size;
  // Asking for one channel makes the buffer exactly Area() bytes. The deleter frees it on the
  // throwing path too.
  const std::unique_ptr<uint8_t, void (*)(void*)> pixels(
      stbi_load(file.c_str(), &size.width, &size.height, nullptr, 1), stbi_image_free);
  // Sampling reads the neighbours to the right and below, so a side of one pixel will not do.
  if (!pixels || size.width < 2 || size.height < 2) {
    throw std::runtime_error("cannot read the picture " + file.string());
  }
  return {size, {pixels.get(), pixels.get() + size.Area()}};
}

// Nine faces in ten are men's, and one source shows the same fifteen people throughout.
int WeightOfSource(std::string_view source) {
  if (source == "fairface_f" || source == "fairface_f2") return 12;
  if (source == "congress") return 6;
  if (source == "fairface_boy") return 4;
  return source == "pointing04" ? 1 : 3;
}

// A line of the manifest begins: sheet,view,source,tiles
void AddSheet(const std::filesystem::path& folder, std::string line, std::vector<FaceTile>& faces) {
  // Fields are split at blanks from here on, so none may contain one.
  std::replace(line.begin(), line.end(), ',', ' ');
  std::string file, view_name, source;
  int tiles = 0;
  std::istringstream(line) >> file >> view_name >> source >> tiles;
  const auto view = std::find(kViewNames.begin(), kViewNames.end(), view_name);
  if (view == kViewNames.end()) throw std::runtime_error("no such view: " + view_name);

  const Picture sheet = LoadGrey(folder / file);
  const int columns = sheet.size.width / kTileSide;
  // Only whole tiles count. This also rejects a sheet narrower than a tile before `columns` = 0
  // could be divided by.
  if (tiles > columns * (sheet.size.height / kTileSide)) {
    throw std::runtime_error(file + " has fewer tiles than the manifest says");
  }
  for (int i = 0; i < tiles; ++i) {
    Picture tile = {{kTileSide, kTileSide}, std::vector<uint8_t>(kTileSide * kTileSide)};
    // Row by row: with 10 columns, tile 23 starts at (144, 96).
    const Rect place = Rect::At({i % columns * kTileSide, i / columns * kTileSide}, tile.size);
    CopyPlane(sheet.View().Crop(place), Plane8::Packed(tile.pixels.data(), tile.size));
    faces.push_back({std::move(tile), View(view - kViewNames.begin()), WeightOfSource(source)});
  }
}

}  // namespace

DataSet LoadDataSet(const std::filesystem::path& folder) {
  DataSet data;
  std::ifstream manifest(folder / "positives/manifest.csv");
  std::string line;
  if (!std::getline(manifest, line)) {
    throw std::runtime_error("no positives/manifest.csv in " + folder.string());
  }
  // Skipping white space first keeps blank lines from being taken for sheets.
  while (manifest >> std::ws && std::getline(manifest, line)) {
    AddSheet(folder / "positives", line, data.faces);
  }

  std::vector<std::filesystem::path> files(
      std::filesystem::directory_iterator(folder / "negatives"), {});
  // A directory is listed in no fixed order; sorting gives each background the same index in every
  // run.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) data.backgrounds.push_back(LoadGrey(file));
  return data;
}

}  // namespace lumiset::training
