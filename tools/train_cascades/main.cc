// Trains the face detector's cascades; see docs/face-models.md.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "train_cascades/trainer.h"

namespace lumiset::training {
namespace {

constexpr char kUsage[] = "usage: train_cascades DATA_FOLDER MODEL_FOLDER [frontal|half|profile]\n";

void Save(const Bytes& blob, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(blob.data()), std::ssize(blob));
  // Flushing brings out errors that the destructor would swallow. A file that failed to open ends
  // up here as well, since the stream stays in its failed state.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// A frontal cascade needs one file, and its mirrored blob is not written. Side views are trained
// looking left, so the stem "scan" with the half profile gives scan_half_left.bin from the first
// blob and scan_half_right.bin from the mirrored one.
void Save(const CascadeBlobs& blobs, View view, const std::filesystem::path& stem) {
  const std::string name = stem.string() + "_" + std::string(kViewNames[view]);
  if (view == kFrontal) return Save(blobs.first, name + ".bin");
  Save(blobs.first, name + "_left.bin");
  Save(blobs.mirrored, name + "_right.bin");
}

void Train(const std::filesystem::path& data_folder, const std::filesystem::path& model_folder,
           std::string_view only_view) {
  const DataSet data = LoadDataSet(data_folder);
  std::filesystem::create_directories(model_folder);
  // Each view is saved before the next is trained, so a later failure leaves the finished ones on
  // disk.
  for (View view : {kFrontal, kHalfProfile, kProfile}) {
    if (!only_view.empty() && only_view != kViewNames[view]) continue;
    const ViewBlobs blobs = TrainView(data, view, FullPlan(view), stdout);
    Save(blobs.scan, view, model_folder / "scan");
    Save(blobs.verify, view, model_folder / "verify");
  }
}

}  // namespace
}  // namespace lumiset::training

int main(int argc, char** argv) {
  using namespace lumiset::training;
  // An unknown view name leaves this false, and four arguments then end in the usage text and
  // status 2.
  const bool one_view = argc == 4 && std::count(kViewNames.begin(), kViewNames.end(), argv[3]);
  if (argc != 3 && !one_view) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    Train(argv[1], argv[2], one_view ? argv[3] : "");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "train_cascades: %s\n", error.what());
    return 1;
  }
  return 0;
}
