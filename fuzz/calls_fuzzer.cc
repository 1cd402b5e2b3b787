// Plays sequences of exported calls with small images of any size, padding and format, and any
// parameters, against one still handle and one video stream, as a careless caller might.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "lumiset/lumiset.h"
#include "support/clients.h"

namespace lumiset {
namespace {

constexpr int kMaxSide = 96;
constexpr int kMaxCalls = 24;

// Half the draws give the scene's intact calibration. The others are made for a size unrelated to
// any image in play and then damaged.
std::vector<uint8_t> PickCalibration(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return SmallScene().calibration;
  const Size size = {input.ConsumeIntegralInRange(1, 4000), input.ConsumeIntegralInRange(1, 4000)};
  return Damage(input, MakeCalibration(size));
}

// The range starts at -1 so that zero and negative sizes reach the setters as well as sizes far
// larger than the images.
CameraImageInfo PickImageInfo(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return SmallScene().ImageInfo();
  return {input.ConsumeIntegralInRange(-1, 5000), input.ConsumeIntegralInRange(-1, 5000),
          input.ConsumeIntegralInRange(-1, 5000), input.ConsumeIntegralInRange(-1, 5000)};
}

int32_t PickRotation(FuzzedDataProvider& input) {
  return input.ConsumeBool() ? input.PickValueInArray({0, 90, 180, 270})
                             : input.ConsumeIntegral<int32_t>();
}

// The size of a matching image for `image`, whose width may be nonsense.
Size SizeLike(const ImageDescriptor& image) {
  // The limit is 384, so the scene's 320x240 passes unchanged, while a width of 2000000000 becomes
  // 384 and a negative one 0. Without it, an output image could ask for an absurd amount of
  // memory.
  return {std::clamp(image.width, 0, kMaxSide * 4), std::clamp(image.height, 0, kMaxSide * 4)};
}

// The scene's own images now and then, so that calls get past their checks and do real work.
const ImageDescriptor* PickFrame(FuzzedDataProvider& input, bool aux, TestImage& storage) {
  // One draw in four takes the scene's image. Main and aux are drawn separately, so both are real
  // in about one call out of sixteen. Otherwise the result points into `storage`, which must
  // outlive its use.
  if (input.ConsumeIntegralInRange(0, 3) == 0) return aux ? &SmallScene().aux : &SmallScene().main;
  storage = PickImage(input, kMaxSide);
  return &storage;
}

// Both handles, the calibration and the last fetched container live as long as the player, so each
// call meets whatever state the earlier ones left. The statuses of most calls are dropped, because
// a refusal is an expected outcome and the sequence simply goes on.
class Player {
 public:
  explicit Player(FuzzedDataProvider& input) : input_(input) {}

  void StillCall() {
    switch (input_.ConsumeIntegralInRange(0, 8)) {
      case 0:
        // The old handle is closed first, since Init writes the new one into the same variable.
        QNR_TASO_Uninit_T(&still_.handle);
        QNR_TASO_Init_T(&still_.handle, input_.ConsumeIntegralInRange(0, 3));
        break;
      case 1: {
        const CameraImageInfo info = PickImageInfo(input_);
        QNR_TASO_SetCameraImageInfo_T(still_.handle, &info);
        break;
      }
      case 2: {
        // Kept in a member rather than a local, so the bytes stay in place after the call returns,
        // until either path picks another calibration.
        calibration_ = PickCalibration(input_);
        const CaliData data = {calibration_.data(), static_cast<int32_t>(calibration_.size())};
        QNR_TASO_SetCaliData_T(still_.handle, &data);
        break;
      }
      case 3: {
        DistortionCoef lenses[2];
        for (DistortionCoef& lens : lenses) {
          for (float& value : lens.values) value = input_.ConsumeFloatingPointInRange(-2.f, 2.f);
        }
        QNR_TASO_SetDistortionCoef_T(still_.handle, &lenses[0], &lenses[1]);
        break;
      }
      case 4: {
        TestImage main_storage, aux_storage;
        const ImageDescriptor* main = PickFrame(input_, false, main_storage);
        const ImageDescriptor* aux = PickFrame(input_, true, aux_storage);
        // The face pointers are null while the count runs from -1 to 2, so the library may be told
        // of faces that it was not given. Braces evaluate from left to right, which keeps the
        // meaning of the input bytes fixed.
        const DisparityParam param = {PickRotation(input_),
                                      input_.ConsumeFloatingPointInRange(-10.f, 200.f), nullptr,
                                      nullptr, input_.ConsumeIntegralInRange(-1, 2)};
        QNR_TASO_CalcDisparityData_T(still_.handle, main, aux, &param);
        break;
      }
      case 5: {
        int32_t size = 0;
        // The size has to be asked for first, as it decides how much room the copy gets. If that
        // fails, the container of an earlier fetch stays for cases 6 and 7.
        if (QNR_TASO_GetDisparityDataSize_T(still_.handle, &size) == LUMISET_OK && size > 0) {
          container_.assign(size, 0);
          if (QNR_TASO_GetDisparityData_T(still_.handle, container_.data()) != LUMISET_OK) {
            // Drops the zero-filled buffer, so a failed fetch is not rendered later as if it were
            // a container.
            container_.clear();
          }
        }
        break;
      }
      case 6: {
        // Takes either this player's own container, which is empty until a fetch succeeds, or a
        // damaged copy of the shared one, so rendering can be reached without a capture before it.
        const std::vector<uint8_t> container =
            input_.ConsumeBool() ? container_ : Damage(input_, SmallContainer());
        TestImage src_storage;
        const ImageDescriptor* src = PickFrame(input_, false, src_storage);
        // A target of matching format and size gets further into the renderer; the other half of
        // the draws may differ in both.
        TestImage dst = input_.ConsumeBool() ? TestImage(src->format, SizeLike(*src))
                                             : PickImage(input_, kMaxSide);
        // The remainder keeps the sign, so coordinates run from -511 to 511 and fall on both sides
        // of the 320x240 scene's edges.
        const FocusPoint focus = {input_.ConsumeIntegral<int32_t>() % 512,
                                  input_.ConsumeIntegral<int32_t>() % 512,
                                  input_.ConsumeIntegralInRange(-5, 105)};
        QNR_TASO_Process_T(still_.handle, container.empty() ? nullptr : container.data(),
                           static_cast<int32_t>(container.size()), src, &focus, &dst);
        break;
      }
      case 7:
        // Works on the member itself, not on a copy, so a later render or flip sees what this one
        // left.
        QNR_TASO_FlipDisparityData_T(still_.handle, container_.data(),
                                     static_cast<int32_t>(container_.size()),
                                     input_.ConsumeIntegralInRange(-1, 2));
        break;
      default:
        QNR_TASO_Reset_T(still_.handle);
        break;
    }
  }

  void VideoCall() {
    // Values 5 and 6 both land in the default branch, which gives processing two draws in seven
    // against one for each setter.
    switch (input_.ConsumeIntegralInRange(0, 6)) {
      case 0:
        QNR_TAMO_Uninit_T(&video_.handle);
        QNR_TAMO_Init_T(&video_.handle);
        break;
      case 1: {
        calibration_ = PickCalibration(input_);
        const CaliData data = {calibration_.data(), static_cast<int32_t>(calibration_.size())};
        QNR_TAMO_SetCaliData_T(video_.handle, &data);
        break;
      }
      case 2: {
        const CameraImageInfo info = PickImageInfo(input_);
        QNR_TAMO_SetCameraImageInfo_T(video_.handle, &info);
        break;
      }
      case 3:
        QNR_TAMO_SetImageDegree_T(video_.handle, PickRotation(input_));
        break;
      case 4: {
        const FocusRect rect = {
            input_.ConsumeIntegral<int16_t>(), input_.ConsumeIntegral<int16_t>(),
            input_.ConsumeIntegral<int16_t>(), input_.ConsumeIntegral<int16_t>()};
        QNR_TAMO_SetFocusRect_T(video_.handle, &rect);
        break;
      }
      default: {
        TestImage main_storage, aux_storage;
        const ImageDescriptor* main = PickFrame(input_, false, main_storage);
        const ImageDescriptor* aux = PickFrame(input_, true, aux_storage);
        TestImage out = input_.ConsumeBool() ? TestImage(main->format, SizeLike(*main))
                                             : PickImage(input_, kMaxSide);
        FaceRect faces[2];
        uint32_t angles[2];
        for (int i = 0; i < 2; ++i) {
          faces[i] = {input_.ConsumeIntegral<int16_t>(), input_.ConsumeIntegral<int16_t>(),
                      input_.ConsumeIntegral<int16_t>(), input_.ConsumeIntegral<int16_t>()};
          // Goes past 360 to try angles beyond a full turn.
          angles[i] = input_.ConsumeIntegralInRange<uint32_t>(0, 400);
        }
        const VideoProcessParam param = {
            input_.ConsumeIntegral<int16_t>(),      input_.ConsumeIntegral<int16_t>(),
            input_.ConsumeIntegralInRange(-5, 105), input_.ConsumeIntegralInRange<uint64_t>(0, 2),
            input_.ConsumeBool() ? faces : nullptr, input_.ConsumeBool() ? angles : nullptr,
            input_.ConsumeIntegralInRange(-1, 3)};
        // Half the calls come without an auxiliary frame.
        QNR_TAMO_Process_T(video_.handle, main, input_.ConsumeBool() ? aux : nullptr, &out, &param);
        break;
      }
    }
  }

 private:
  // Shared with the loop that owns it, so each call reads on where the last one stopped; the
  // provider must outlive the player.
  FuzzedDataProvider& input_;
  StillClient still_;
  VideoClient video_;
  std::vector<uint8_t> calibration_;
  std::vector<uint8_t> container_;
};

}  // namespace
}  // namespace lumiset

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiset;
  FuzzedDataProvider input(data, size);
  Player player(input);
  // Stops after 24 calls or when the input is used up. A call that runs out of bytes midway still
  // finishes, as the provider then returns the lowest value of each range.
  for (int call = 0; call < kMaxCalls && input.remaining_bytes() > 0; ++call) {
    if (input.ConsumeBool()) {
      player.StillCall();
    } else {
      player.VideoCall();
    }
  }
  return 0;
}
