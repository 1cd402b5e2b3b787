#include <lumiset/lumiset.h>
#include <stddef.h>

/* Plays a stream of NV21 pairs, focused on (x, y); `next` gives the next pair, or 0 at the end. */
int32_t play(const CaliData* calib, const CameraImageInfo* info, int32_t x, int32_t y,
             int (*next)(ImageDescriptor* main, ImageDescriptor* aux, ImageDescriptor* out)) {
  void* video = NULL;
  ImageDescriptor main, aux, out;
  VideoProcessParam param;
  int32_t status = QNR_TAMO_Init_T(&video);
  if (!status) status = QNR_TAMO_SetCaliData_T(video, calib);
  if (!status) status = QNR_TAMO_SetCameraImageInfo_T(video, info);
  QNR_TAMO_GetDefaultParam_T(&param);
  param.x = x, param.y = y, param.level = 80, param.focus_request = 1, param.face_count = 0;
  while (!status && next(&main, &aux, &out)) {
    status = QNR_TAMO_Process_T(video, &main, &aux, &out, &param);
    if (status > LUMISET_WRONG_STATE) status = LUMISET_OK; /* no depth yet: `out` is a copy */
  }
  QNR_TAMO_Uninit_T(&video);
  return status;
}
