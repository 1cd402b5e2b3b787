#include <lumiset/lumiset.h>
#include <stdlib.h>

/* Captures a pair once, then renders the main image focused on (x, y). */
int32_t refocus(const ImageDescriptor* main, const ImageDescriptor* aux, const CaliData* calib,
                int32_t x, int32_t y, ImageDescriptor* out) {
  void* still = NULL;
  CameraImageInfo info = {main->width, main->height, aux->width, aux->height};
  DisparityParam param = {0, 70.0f, NULL, NULL, 1}; /* upright, 70 degrees, find faces */
  FocusPoint focus = {x, y, 80};
  int32_t size = 0, status = QNR_TASO_Init_T(&still, LUMISET_STILL_CAPTURE);
  uint8_t* map = NULL;
  if (!status) status = QNR_TASO_SetCameraImageInfo_T(still, &info);
  if (!status) status = QNR_TASO_SetCaliData_T(still, calib);
  if (!status) status = QNR_TASO_CalcDisparityData_T(still, main, aux, &param);
  if (!status) status = QNR_TASO_GetDisparityDataSize_T(still, &size);
  if (!status)
    status = (map = malloc(size)) ? QNR_TASO_GetDisparityData_T(still, map) : LUMISET_OUT_OF_MEMORY;
  if (!status) status = QNR_TASO_Process_T(still, map, size, main, &focus, out);
  free(map); /* keep it instead to refocus later, with a LUMISET_STILL_RENDER handle */
  QNR_TASO_Uninit_T(&still);
  return status;
}
