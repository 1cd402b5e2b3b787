/* Lumiset: depth and a shallow depth of field from a phone's two rear cameras.
 *
 * There are two families of functions. QNR_TASO_* take a still capture to a depth map and render it
 * with any focus, as often as wanted. QNR_TAMO_* render a video stream frame by frame while its
 * depth is updated in the background.
 *
 * Statuses: all but the version functions return a LUMISET_ code of records.h. A null handle or a
 * null pointer gives LUMISET_INVALID_ARGUMENT, and a lack of memory LUMISET_OUT_OF_MEMORY, unless
 * the function says otherwise. A handle stays usable after any failure.
 *
 * Threads: a handle is used by one thread at a time. Different handles are independent.
 *
 * Ownership: records and the memory they point to remain the caller's, and are needed only during
 * the call.
 *
 * Camera geometry: the rotation is the clockwise turn of the frames that puts the auxiliary camera
 * to the right of the main one. In the frames as delivered, the auxiliary camera is therefore
 *
 *     to the right at 0 degrees, above at 90, to the left at 180, below at 270.
 *
 * Disparity is x in the main frame minus x in the auxiliary frame after that turn. Depth maps hold
 * 8-bit levels, of which a larger one is FARTHER away.
 */
#ifndef LUMISET_LUMISET_H_
#define LUMISET_LUMISET_H_

#include "lumiset/records.h"

#define LUMISET_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* -------------------------------------------------------------------------------------------------
 * Still images
 *
 *   once:         Init, SetCameraImageInfo, SetCaliData, optionally SetDistortionCoef
 *   each capture: CalcDisparityData, GetDisparityDataSize, GetDisparityData
 *   at will:      Process, FlipDisparityData, Reset
 *   last:         Uninit
 */

enum {
  /* Captures, and renders from the map of its own last capture. */
  LUMISET_STILL_CAPTURE = 1,
  /* Only renders, from a stored container. It keeps the FIRST container and picture that it is
   * given: call QNR_TASO_Reset_T before going on to another photograph. */
  LUMISET_STILL_RENDER = 2
};

/* Creates a handle in one of the two modes above. On failure *handle is null. */
LUMISET_API int32_t QNR_TASO_Init_T(void** handle, int32_t mode);

/* Releases the handle and sets *handle to null. Null, or a pointer to null, is accepted. */
LUMISET_API int32_t QNR_TASO_Uninit_T(void** handle);

/* A constant record; never null. */
LUMISET_API const VersionInfo* QNR_TASO_GetVersion_T(void);

/* Sets every field to zero. The field of view must then be filled in. */
LUMISET_API int32_t QNR_TASO_GetDefaultParam_T(DisparityParam* param);

/* Relates the frames to the calibration. Takes effect only before the first capture. */
LUMISET_API int32_t QNR_TASO_SetCameraImageInfo_T(void* handle, const CameraImageInfo* info);

/* Sets the stereo calibration, which a capture requires. The rectification that the first capture
 * derives from it stays in use for the life of the handle. */
LUMISET_API int32_t QNR_TASO_SetCaliData_T(void* handle, const CaliData* calibration);

/* Replaces the calibration's radial distortion by a profile for each lens. Takes effect only before
 * the first capture. */
LUMISET_API int32_t QNR_TASO_SetDistortionCoef_T(void* handle, const DistortionCoef* main_lens,
                                                 const DistortionCoef* aux_lens);

/* Computes the depth map of a pair and keeps it in the handle. Both images are NV21 or both NV12,
 * and every capture of a handle has the sizes of its first. After a failed capture the map is flat,
 * and renders as a copy of the source.
 *
 * The map is the main image reduced by a whole factor to at most 1080 pixels. The auxiliary image
 * should be at least as large: one that is much smaller counts as an unusable calibration.
 *
 * LUMISET_INVALID_ARGUMENT: also a render-only handle, or a bad size, rotation or field of view.
 * LUMISET_WRONG_STATE: no calibration or an unusable one, or a scene that cannot be matched. */
LUMISET_API int32_t QNR_TASO_CalcDisparityData_T(void* handle, const ImageDescriptor* main_image,
                                                 const ImageDescriptor* aux_image,
                                                 const DisparityParam* param);

/* The size in bytes of the container that holds the last capture's map and faces. */
LUMISET_API int32_t QNR_TASO_GetDisparityDataSize_T(void* handle, int32_t* size);

/* Writes that container; `data` must hold the size just reported.
 *
 * LUMISET_FAILURE: no memory for a working copy.
 * LUMISET_WRONG_STATE: the size was not asked for since the capture, or the map is too small for a
 * container (about 51200 pixels are needed). */
LUMISET_API int32_t QNR_TASO_GetDisparityData_T(void* handle, uint8_t* data);

/* Renders `src`, the capture's main image, into `dst` with the given focus. `src` is NV21, NV12,
 * BGR24 or RGB24; `dst` any of these or YUYV. `data` is the capture's container; a capturing handle
 * uses its own map in its place, but `data` must not be null.
 *
 * The images may share their planes. The subject keeps its full resolution only if `dst` has the
 * size of `src` and both sides are even. A `dst` of another size gets the blurred picture resized,
 * but LUMISET_INVALID_ARGUMENT when there is nothing to blur and the result would be a plain copy.
 *
 * LUMISET_FAILURE: no memory for a working copy of the container.
 * LUMISET_UNSUPPORTED_FORMAT: another format.
 * LUMISET_WRONG_STATE: no capture yet, or a damaged or truncated container. */
LUMISET_API int32_t QNR_TASO_Process_T(void* handle, const uint8_t* data, int32_t size,
                                       const ImageDescriptor* src, const FocusPoint* focus,
                                       ImageDescriptor* dst);

/* Mirrors the map of a container in place: top to bottom for mode 0, left to right for mode 1.
 *
 * LUMISET_FAILURE: no memory for a working copy.
 * LUMISET_WRONG_STATE: a damaged or truncated container. */
LUMISET_API int32_t QNR_TASO_FlipDisparityData_T(void* handle, uint8_t* data, int32_t size,
                                                 int32_t mode);

/* Drops the map and all that rendering has cached. Calibration and image sizes are kept. */
LUMISET_API int32_t QNR_TASO_Reset_T(void* handle);

/* Not supported: LUMISET_FAILURE for any valid record. */
LUMISET_API int32_t QNR_TASO_SetOCLKernel_T(void* handle, const OclKernelInfo* kernel);

/* -------------------------------------------------------------------------------------------------
 * Video
 *
 *   once:       Init, SetCaliData, SetCameraImageInfo, optionally SetImageDegree
 *   each frame: optionally SetFocusRect, Process
 *   last:       Uninit
 */

/* Creates the handle of one stream. On failure *handle is null. */
LUMISET_API int32_t QNR_TAMO_Init_T(void** handle);

/* Waits for the background work, releases the handle and sets *handle to null. Null, or a pointer
 * to null, is accepted. */
LUMISET_API int32_t QNR_TAMO_Uninit_T(void** handle);

/* A constant record; never null. */
LUMISET_API const VersionInfo* QNR_TAMO_GetVersion_T(void);

/* Sets the focus point, the level and the focus request to zero, and leaves the faces alone. */
LUMISET_API int32_t QNR_TAMO_GetDefaultParam_T(VideoProcessParam* param);

/* Sets the stereo calibration. Required, and takes effect only before the first frame. */
LUMISET_API int32_t QNR_TAMO_SetCaliData_T(void* handle, const CaliData* calibration);

/* Relates the frames to the calibration. Required, and takes effect only before the first frame. */
LUMISET_API int32_t QNR_TAMO_SetCameraImageInfo_T(void* handle, const CameraImageInfo* info);

/* Sets the rotation: 90, 180 or 270; anything else is 0. Takes effect only before the first frame.
 */
LUMISET_API int32_t QNR_TAMO_SetImageDegree_T(void* handle, int32_t degrees);

/* Focuses on a region in place of the focus point, while the region lies inside the frame. An empty
 * rectangle goes back to the focus point. */
LUMISET_API int32_t QNR_TAMO_SetFocusRect_T(void* handle, const FocusRect* rect);

/* Renders one frame with the most recent depth map. `main_frame` and `out` are NV21, NV12 or YV12,
 * alike in size and format and the same throughout the stream; they may share their planes.
 * `aux_frame` is needed on the first frame and whenever depth is to be updated, and may otherwise
 * be null. Nothing is blurred until the focus request is set and a first map has been collected, a
 * few frames later: until then `out` is a copy of the main frame.
 *
 * LUMISET_FAILURE: a first frame without an auxiliary frame; `out` is a copy.
 * LUMISET_INVALID_ARGUMENT: also sizes or formats that do not fit; `out` is not written.
 * LUMISET_WRONG_STATE: calibration or camera image info not set.
 * LUMISET_RECTIFICATION_FAILED, LUMISET_NO_DISPARITY, LUMISET_NO_DEPTH_SPREAD: depth has been
 * unusable for 13 frames in a row; `out` is a copy until it has been good for 13. */
LUMISET_API int32_t QNR_TAMO_Process_T(void* handle, const ImageDescriptor* main_frame,
                                       const ImageDescriptor* aux_frame, ImageDescriptor* out,
                                       const VideoProcessParam* param);

/* Not supported: LUMISET_FAILURE for any valid record. */
LUMISET_API int32_t QNR_TAMO_SetOCLKernel_T(void* handle, const OclKernelInfo* kernel);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LUMISET_LUMISET_H_ */
