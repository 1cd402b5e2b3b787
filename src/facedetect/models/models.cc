/*
 * Gives each face view its verifier and its scanner from data compiled into the library, and ties
 * both to the caller's integrals and planes. The two blob tables are indexed by FaceView, so their
 * order has to follow that enum.
 */
#include "facedetect/models/models.h"

namespace lumiset {
namespace {

// The build turns each .bin file of this folder into an array named like it: kScanHalfLeft.
#include "face_model_blobs.inc"

constexpr const uint8_t* kVerifyBlobs[kFaceViews] = {
    kVerifyFrontal, kVerifyHalfLeft, kVerifyHalfRight, kVerifyProfileLeft, kVerifyProfileRight};
constexpr const uint8_t* kScanBlobs[kFaceViews] = {kScanFrontal, kScanHalfLeft, kScanHalfRight,
                                                   kScanProfileLeft, kScanProfileRight};

// Gives kHalfRightView the cascade at 1 and kRightView the one at 3, and the other views null.
// Load therefore has to take the views in ascending order, so that the base is already in place.
template <typename Cascades>
auto* BaseOf(const Cascades& cascades, int view) {
  return view == kHalfRightView || view == kRightView ? cascades[view - 1].get() : nullptr;
}

}  // namespace

Status FaceModels::Load(MemContext context, const FaceIntegrals& integrals,
                        const FeaturePlanes& planes) {
  for (int view = 0; view < kFaceViews; ++view) {
    verifiers[view].reset(
        FaceDetect_LoadCascadeA(context, BaseOf(verifiers, view), kVerifyBlobs[view]));
    scanners[view].reset(
        FaceDetect_LoadCascadeB(context, BaseOf(scanners, view), kScanBlobs[view]));
    // Views loaded before a failure stay loaded.
    if (!verifiers[view] || !scanners[view]) return Status::kFailure;
    FaceDetect_PrepareCascadeA(*verifiers[view], integrals);
    FaceDetect_PrepareCascadeB(*scanners[view], integrals, planes);
    FaceDetect_SetScaleB(*scanners[view], 1.0);
  }
  return Status::kOk;
}

}  // namespace lumiset
