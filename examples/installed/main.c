/* Links the two families' examples and shows which library was loaded. */
#include <lumiset/lumiset.h>
#include <stdio.h>

int32_t refocus(const ImageDescriptor* main, const ImageDescriptor* aux, const CaliData* calib,
                int32_t x, int32_t y, ImageDescriptor* out);
int32_t play(const CaliData* calib, const CameraImageInfo* info, int32_t x, int32_t y,
             int (*next)(ImageDescriptor* main, ImageDescriptor* aux, ImageDescriptor* out));

static int no_frames(ImageDescriptor* main, ImageDescriptor* aux, ImageDescriptor* out) {
  (void)main, (void)aux, (void)out;
  return 0;
}

int main(void) {
  const VersionInfo* still = QNR_TASO_GetVersion_T();
  const VersionInfo* video = QNR_TAMO_GetVersion_T();
  /* Without a calibration neither gets far, but both must say so rather than fail to link. */
  const CaliData none = {NULL, 0};
  const CameraImageInfo info = {640, 480, 640, 480};
  ImageDescriptor image = {TD_COLOR_FMT_NV21, 0, 0, {NULL}, {0}};
  printf("still %s, video %s\n", still->version, video->version);
  return refocus(&image, &image, &none, 0, 0, &image) == LUMISET_OK ||
         play(&none, &info, 0, 0, no_frames) == LUMISET_OK;
}
