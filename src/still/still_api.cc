// The exported functions of the still family, which lumiset.h documents.

#include <algorithm>
#include <memory>
#include <span>

#include "calibration/blob.h"
#include "imagelib/image.h"
#include "lumiset/lumiset.h"
#include "still/blur_level.h"
#include "still/disparity_blob.h"
#include "still/disparity_container.h"
#include "still/disparity_pass.h"
#include "still/face_finder.h"
#include "still/render_pass.h"
#include "still/still_engine.h"

namespace lumiset {
namespace {

// What the exported functions render with; the engine's own defaults serve other callers.
constexpr int kHighlightSpread = 2;  // the brightest percent of the luma range
constexpr int kHighlightGain = 24;   // the highlight value of white
constexpr float kStrength = 1.4f;    // the exponent of the curve from depth to blur level

// What the caller's void pointer leads to. The engine holds the map and the renderer; the other
// fields are what the exported functions must remember between calls, and they start from their
// defaults.
struct StillApiHandle {
  StillEngineOwner engine;
  FaceFinder face_finder;
  CameraImageInfo image_info = {};
  // Once true, ApplyImageInfo does nothing more: a later info record is stored in image_info but
  // no longer reaches the engine.
  bool image_info_applied = false;
  int32_t reported_blob_size = 0;  // what the caller has made room for; 0 if it has not asked
};

// The body of a function that takes a handle and some pointers, none of which may be null.
template <typename Work>
int32_t WithHandle(void* handle, std::initializer_list<const void*> pointers, const Work& work) {
  // Runs before the cast and before the dereferences inside `work`, so each work may use its
  // pointers without checks of its own.
  if (!handle || std::count(pointers.begin(), pointers.end(), nullptr) > 0) {
    return LUMISET_INVALID_ARGUMENT;
  }
  return RunExported([&] { return work(*static_cast<StillApiHandle*>(handle)); });
}

template <typename Byte>
std::span<Byte> BytesAt(Byte* data, int32_t size) {
  // Without the clamp a negative size would turn into a huge size_t: -1 must give an empty span,
  // not one over nearly all memory.
  return {data, static_cast<size_t>(std::max(size, 0))};
}

// The detector goes first, then the engine with its pools, then the handle.
void StillApi_Release(void** handle) {
  if (!handle) return;
  // The caller's pointer is cleared before anything is freed, so a second release finds null and
  // returns.
  StillApiHandle* api = static_cast<StillApiHandle*>(std::exchange(*handle, nullptr));
  if (!api) return;
  api->face_finder.Release();
  api->engine.reset();
  delete api;
}

Status CreateHandle(int32_t mode, void*& out) {
  // The local owner frees the engine if a later step fails; `out` is written last and until then
  // keeps the null from QNR_TASO_Init_T.
  StillEngineOwner engine;
  RETURN_IF_ERROR(StillEngine_Create(mode, engine));
  RETURN_IF_ERROR(StillEngine_SetStrength(*engine, kStrength));
  out = new StillApiHandle{std::move(engine)};
  return Status::kOk;
}

// A failure is left for the pass to meet again and report.
void ApplyImageInfo(StillApiHandle& api, const ImageDescriptor& main, const ImageDescriptor& aux) {
  const CameraImageInfo& info = api.image_info;
  // A width below 1 means that no usable info has been given; the zeroed record of a new handle
  // stops here.
  if (api.image_info_applied || info.main_width < 1 || info.aux_width < 1) return;
  // Must come before the geometry is prepared, because the maps are built from this info and do
  // not follow a later change.
  StillEngine_SetCameraInfo(*api.engine, MakeCameraInfo(info, main.width, aux.width));
  // A failure leaves the flag false, so that the next capture tries again.
  api.image_info_applied =
      StillEngine_PrepareGeometry(*api.engine, SizeOf(main), SizeOf(aux)) == Status::kOk;
}

Status Capture(StillApiHandle& api, const ImageDescriptor& main, const ImageDescriptor& aux,
               const DisparityParam& param) {
  if (!api.engine->cameras.calibration) return Status::kWrongState;
  // The new map may need a blob of another size, so the caller has to ask again. The return above
  // leaves both the map and the reported size as they were.
  api.reported_blob_size = 0;

  DisparityRequest request = {.rotation = param.rotation, .field_of_view = param.field_of_view};
  if (api.engine->mode == StillMode::kCapture && IsCapturablePair(main, aux)) {
    ApplyImageInfo(api, main, aux);
    if (param.face_count >= 1) request.face_finder = &api.face_finder;
  }
  return StillEngine_ComputeDisparity(*api.engine, main, aux, request);
}

DisparityView DisparityOf(const StillApiHandle& api) {
  return {api.engine->disparity.levels, api.engine->disparity.faces};
}

// The interface reports the lack of this one buffer as a general failure.
Status AllocateBlob(int32_t size, Buffer<uint8_t>& blob) {
  return blob.Allocate(kProcessHeap, size) == Status::kOk ? Status::kOk : Status::kFailure;
}

Status WriteContainer(const StillApiHandle& api, uint8_t* out) {
  const DisparityView disparity = DisparityOf(api);
  const int32_t size = DispBlob_Size(disparity);
  // `out` comes without a length, so the size last reported is the only sign of how much room it
  // has. If the blob took 1000 bytes then and takes 1200 now, the call stops before it writes
  // anything.
  if (size != api.reported_blob_size) return Status::kWrongState;
  Buffer<uint8_t> blob;
  RETURN_IF_ERROR(AllocateBlob(size, blob));
  DispBlob_Write(disparity, blob.data());
  return DispContainer_Wrap(blob.Span(), {out, static_cast<size_t>(DispContainer_Size(size))});
}

Status ReadContainer(std::span<const uint8_t> container, Buffer<uint8_t>& blob) {
  int32_t size = 0;
  RETURN_IF_ERROR(DispContainer_BlobSize(container, size));
  RETURN_IF_ERROR(AllocateBlob(size, blob));
  return DispContainer_Unwrap(container, blob.Span());
}

Status Render(StillEngine& engine, std::span<const uint8_t> data, const ImageDescriptor& src,
              const FocusPoint& focus, const ImageDescriptor& dst) {
  // Comes first because ConvertOutput, the fallback below, requires well-formed records.
  if (!IsWellFormed(src) || !IsWellFormed(dst)) return Status::kInvalidArgument;
  StillEngine_SetRenderParams(engine, kHighlightSpread, kHighlightGain);
  // Declared outside the branch because `data` may point into it until the render returns.
  Buffer<uint8_t> blob;
  if (DispContainer_IsWrapped(data)) {
    if (const Status status = ReadContainer(data, blob); status != Status::kOk) {
      // The caller still gets a picture where possible, without blur. The result of this
      // conversion is dropped, so that the container's own error is the one reported.
      static_cast<void>(ConvertOutput(engine, src, dst));
      return status;
    }
    data = blob.Span();
  }
  return StillEngine_Render(engine, data, src, {focus.x, focus.y, BlurLevelOf(focus.intensity)},
                            dst);
}

Status Flip(std::span<uint8_t> data, int32_t mode) {
  // A bare blob is flipped where it lies; a wrapped one is flipped in a copy and then wrapped
  // again over the same bytes.
  if (!DispContainer_IsWrapped(data)) return DispBlob_Flip(data, mode);
  Buffer<uint8_t> blob;
  RETURN_IF_ERROR(ReadContainer(data, blob));
  const Status flipped = DispBlob_Flip(blob.Span(), mode);
  // Done even after a failed flip, whose status is returned only if the wrapping succeeds.
  RETURN_IF_ERROR(DispContainer_Wrap(blob.Span(), data));
  return flipped;
}

}  // namespace
}  // namespace lumiset

using namespace lumiset;

int32_t QNR_TASO_Init_T(void** handle, int32_t mode) {
  if (!handle) return LUMISET_INVALID_ARGUMENT;
  *handle = nullptr;
  return RunExported([&] { return CreateHandle(mode, *handle); });
}

int32_t QNR_TASO_Uninit_T(void** handle) {
  StillApi_Release(handle);
  return LUMISET_OK;
}

int32_t QNR_TASO_GetDefaultParam_T(DisparityParam* param) {
  if (!param) return LUMISET_INVALID_ARGUMENT;
  *param = {};
  return LUMISET_OK;
}

int32_t QNR_TASO_SetCameraImageInfo_T(void* handle, const CameraImageInfo* info) {
  return WithHandle(handle, {info}, [&](StillApiHandle& api) { api.image_info = *info; });
}

int32_t QNR_TASO_SetCaliData_T(void* handle, const CaliData* calibration) {
  // WithHandle cannot make this check: `calibration->data` is read to build its arguments, before
  // it runs.
  if (!calibration) return LUMISET_INVALID_ARGUMENT;
  return WithHandle(handle, {calibration->data}, [&](StillApiHandle& api) {
    StillEngine_SetCali(*api.engine, CaliBlob_Decode(*calibration));
  });
}

int32_t QNR_TASO_SetDistortionCoef_T(void* handle, const DistortionCoef* main_lens,
                                     const DistortionCoef* aux_lens) {
  return WithHandle(handle, {main_lens, aux_lens}, [&](StillApiHandle& api) {
    StillEngine_SetDistortion(*api.engine, {*main_lens, *aux_lens});
    StillEngine_EnableDistortion(*api.engine, true);
  });
}

int32_t QNR_TASO_CalcDisparityData_T(void* handle, const ImageDescriptor* main_image,
                                     const ImageDescriptor* aux_image,
                                     const DisparityParam* param) {
  return WithHandle(handle, {main_image, aux_image, param}, [&](StillApiHandle& api) {
    return Capture(api, *main_image, *aux_image, *param);
  });
}

int32_t QNR_TASO_GetDisparityDataSize_T(void* handle, int32_t* size) {
  return WithHandle(handle, {size}, [&](StillApiHandle& api) {
    // The blob's size is kept, not the container's, because WriteContainer compares it with
    // DispBlob_Size.
    api.reported_blob_size = DispBlob_Size(DisparityOf(api));
    *size = Saturate<int32_t>(DispContainer_Size(api.reported_blob_size));
  });
}

int32_t QNR_TASO_GetDisparityData_T(void* handle, uint8_t* data) {
  return WithHandle(handle, {data}, [&](StillApiHandle& api) { return WriteContainer(api, data); });
}

int32_t QNR_TASO_Process_T(void* handle, const uint8_t* data, int32_t size,
                           const ImageDescriptor* src, const FocusPoint* focus,
                           ImageDescriptor* dst) {
  return WithHandle(handle, {data, src, focus, dst}, [&](StillApiHandle& api) {
    return Render(*api.engine, BytesAt(data, size), *src, *focus, *dst);
  });
}

int32_t QNR_TASO_FlipDisparityData_T(void* handle, uint8_t* data, int32_t size, int32_t mode) {
  return WithHandle(handle, {data},
                    [&](StillApiHandle&) { return Flip(BytesAt(data, size), mode); });
}

int32_t QNR_TASO_Reset_T(void* handle) {
  return WithHandle(handle, {}, [](StillApiHandle& api) { StillEngine_Reset(*api.engine); });
}

// Takes no kernel: a complete record gets LUMISET_FAILURE and an incomplete one
// LUMISET_INVALID_ARGUMENT, and the engine is not touched in either case.
int32_t QNR_TASO_SetOCLKernel_T(void* handle, const OclKernelInfo* kernel) {
  const bool valid = handle && kernel && kernel->data && kernel->size != 0;
  return valid ? LUMISET_FAILURE : LUMISET_INVALID_ARGUMENT;
}
