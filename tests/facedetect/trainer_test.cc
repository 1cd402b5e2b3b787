// The trainer, from files to blobs, on drawn faces.
#include "train_cascades/trainer.h"

#include <unistd.h>

#include <cmath>
#include <fstream>

#include "facedetect/pyramid/integrals.h"
#include "facedetect/pyramid/level.h"
#include "stb_image_write.h"
#include "support/checks.h"
#include "support/images.h"
#include "train_cascades/patch_images.h"
#include "train_cascades/patches.h"

namespace lumiset::training {
namespace {

// Lopsided, so that it differs from its mirror image.
int DrawnFace(int x, int y) {
  // Taking x modulo the tile side repeats the face in each tile of the sheet.
  const auto near = [&](int spot_x, int spot_y, double radius) {
    return std::hypot(x % kTileSide - spot_x, y - spot_y) < radius;
  };
  // The spots lie inside the disc, so they have to be tested before it. Their unequal radii, 4 and
  // 3, make the face lopsided.
  if (near(14, 16, 4) || near(26, 16, 3) || near(17, 32, 5)) return 30;
  // The division comes first, so the disc brightens by 10 from tile to tile: 170, 180, 190.
  return near(20, 24, 17) ? 170 + x / kTileSide * 10 : 90;
}

int Background(int x, int y) {
  // The two waves add at most 120 either way, so the value stays between 8 and 248 and fits a
  // byte.
  return int(128 + 60 * std::sin(x * y * 0.004) + 60 * std::sin(x * 0.3 + 4 * std::sin(y * 0.2)));
}

DataSet WriteAndLoadData() {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("faces" + std::to_string(getpid()));
  const auto save = [&](const char* name, ConstPlane8 picture) {
    std::filesystem::create_directories((folder / name).parent_path());
    stbi_write_png((folder / name).c_str(), picture.width, picture.height, 1, picture.data,
                   int(picture.stride));
  };
  // The sheet has room for four tiles while the manifest declares three, so three faces must be
  // loaded.
  save("positives/sheet.png", TestPlane8::Of({4 * kTileSide, kTileSide}, DrawnFace));
  save("negatives/waves.png", TestPlane8::Of({160, 120}, Background));
  // The stream does not create folders, so the sheet has to be saved first. As a temporary it is
  // flushed and closed at the end of the statement, before the data set is loaded.
  std::ofstream(folder / "positives/manifest.csv")
      << "sheet,view,source,tiles,terms\nsheet.png,profile,drawn,3,none\n";
  DataSet data = LoadDataSet(folder);
  std::filesystem::remove_all(folder);
  return data;
}

// The percentages of 100 new windows that the library accepts with the scanner and the verifier.
template <typename Draw>
std::array<int, 2> Accepted(const ViewBlobs& blobs, bool second_member, const Draw& draw) {
  // Array elements are initialised in order, so the first cascade is ready when the mirrored one
  // is loaded with it. They are destroyed in reverse, which keeps the first alive for as long as
  // the second.
  const CascadeBOwner scan[] = {
      CascadeBOwner(FaceDetect_LoadCascadeB(kProcessHeap, nullptr, blobs.scan.first.data())),
      CascadeBOwner(
          FaceDetect_LoadCascadeB(kProcessHeap, scan[0].get(), blobs.scan.mirrored.data()))};
  const CascadeAOwner verify[] = {
      CascadeAOwner(FaceDetect_LoadCascadeA(kProcessHeap, nullptr, blobs.verify.first.data())),
      CascadeAOwner(
          FaceDetect_LoadCascadeA(kProcessHeap, verify[0].get(), blobs.verify.mirrored.data()))};
  FaceCascadeB& scanner = *scan[second_member];
  FaceCascadeA& verifier = *verify[second_member];
  PatchImages images;
  // The cascades are prepared once for these planes, and the loop then refills the same planes for
  // each window.
  FaceDetect_PrepareCascadeB(scanner, images.Integrals(), images.Planes());
  FaceDetect_SetScaleB(scanner, 1);
  FaceDetect_PrepareCascadeA(verifier, images.Integrals());
  FaceDetect_SetScaleA(verifier, ScaleOfStep(kPatchFaceStep));

  Random random(7);
  std::array<int, 2> accepted = {};
  for (int i = 0; i < 100; ++i) {
    const Pose pose = draw(random);
    // One pose is rendered twice, at the scanner's window size and at the verifier's. The second
    // rendering overwrites the patch, so the scanner has to be finished by then.
    RenderPatch(pose, kWindowSide, random, images.Patch());
    AnalyseLevel(images.Patch().size(), true, images.Integrals(), images.Planes());
    FaceWindowEntry window = FaceWindowEntry::At(CentralCorner(kWindowSide));
    // Comes after the level is analysed and before the evaluation, which reads the same window
    // entry.
    FaceDetect_NormalizeWindows(scanner, {&window, 1});
    accepted[0] +=
        FaceDetect_EvalWindowB(scanner, window, kUpright, {0, scanner.StageCount()}).passed;

    RenderPatch(pose, kPatchFaceSide, random, images.Patch());
    FaceDetect_PatchIntegrals(images.Patch(), images.Integrals().patch, images.Integrals().squares);
    // The verifier is asked even when the scanner refused, so the two shares are independent. The
    // step must match the scale set above.
    accepted[1] += FaceDetect_EvalWindowA(verifier, CentralCorner(kPatchFaceSide), kUpright,
                                          kPatchFaceStep, {0, verifier.StageCount()})
                       .passed;
  }
  return accepted;
}

TEST(TrainCascades, LearnsADrawnFaceAndItsMirrorImageReproducibly) {
  const DataSet data = WriteAndLoadData();
  ASSERT_EQ(data.faces.size(), 3u);
  const CascadePlan cascade = {{3, 5}, 0.01f, 400, {100, 20, 20}};
  const TrainingPlan plan = {cascade, cascade, 300, 200, 100};
  const ViewBlobs blobs = TrainView(data, kProfile, plan, nullptr);

  const PoseSource poses(data, kProfile);
  for (bool second_member : {false, true}) {
    const auto face = [&](bool mirrored) {
      // The flag is captured by value because the outer lambda has returned by the time the pose
      // is drawn; a reference to it would dangle.
      return [&poses, mirrored](Random& random) {
        Pose pose = poses.Face(random);
        pose.mirrored = mirrored;
        return pose;
      };
    };
    const auto anywhere = [&](Random& random) { return poses.Anywhere(random); };
    // The mirrored member must accept mirrored faces and the first member the others. Faces turned
    // the wrong way are still faces, so up to half may pass, but of random background at most a
    // tenth.
    for (int share : Accepted(blobs, second_member, face(second_member))) EXPECT_GE(share, 85);
    for (int share : Accepted(blobs, second_member, face(!second_member))) EXPECT_LE(share, 50);
    for (int share : Accepted(blobs, second_member, anywhere)) EXPECT_LE(share, 10);
  }

  const ViewBlobs again = TrainView(data, kProfile, plan, nullptr);
  EXPECT_EQ(again.scan.first, blobs.scan.first);
  EXPECT_EQ(again.verify.mirrored, blobs.verify.mirrored);
  // The manifest lists profile tiles alone, so there is nothing to train a frontal view on.
  EXPECT_THROW(TrainView(data, kFrontal, plan, nullptr), std::runtime_error);
}

}  // namespace
}  // namespace lumiset::training
