/* The records and codes that cross Lumiset's interface. Include <lumiset/lumiset.h>. */
#ifndef LUMISET_RECORDS_H_
#define LUMISET_RECORDS_H_

#include <stdint.h>

/* What the exported functions return, as int32_t. */
enum {
  LUMISET_OK = 0,
  LUMISET_FAILURE = 1,            /* general failure, or an operation that is not supported */
  LUMISET_INVALID_ARGUMENT = 2,   /* null pointer, value out of range, mismatched sizes */
  LUMISET_UNSUPPORTED_FORMAT = 3, /* the image's format code is not taken here */
  LUMISET_OUT_OF_MEMORY = 4,
  LUMISET_WRONG_STATE = 5, /* call out of order; unusable calibration, scene or container */

  /* Video only: what is wrong with the stream's depth estimate. */
  LUMISET_RECTIFICATION_FAILED = 0x10002, /* the pair could not be brought into line */
  LUMISET_NO_DISPARITY = 0x10005,         /* the scene is too flat or dark to match */
  LUMISET_NO_DEPTH_SPREAD = 0x10007       /* everything in view is equally far */
};

/* Image formats. Halved and quartered sizes are rounded down. Each function says which it takes. */
enum {
  TD_COLOR_FMT_BGR565 = 0x101,  /* little-endian 16-bit words, blue in the top five bits */
  TD_COLOR_FMT_RGB565 = 0x105,  /* the same with red in the top five bits */
  TD_COLOR_FMT_BGR24 = 0x201,   /* bytes B, G, R */
  TD_COLOR_FMT_RGB24 = 0x204,   /* bytes R, G, B */
  TD_COLOR_FMT_BGRA32 = 0x302,  /* bytes B, G, R, A */
  TD_COLOR_FMT_ARGB32 = 0x304,  /* bytes A, R, G, B */
  TD_COLOR_FMT_RGBA32 = 0x305,  /* bytes R, G, B, A */
  TD_COLOR_FMT_YUV24 = 0x401,   /* bytes Y, U, V */
  TD_COLOR_FMT_YUYV = 0x501,    /* bytes Y0, U, Y1, V for each pair of pixels */
  TD_COLOR_FMT_YVYU = 0x502,    /* bytes Y0, V, Y1, U */
  TD_COLOR_FMT_UYVY = 0x503,    /* bytes U, Y0, V, Y1 */
  TD_COLOR_FMT_VYUY = 0x504,    /* bytes V, Y0, U, Y1 */
  TD_COLOR_FMT_I420 = 0x601,    /* planes Y, U, V; chroma at half width and height */
  TD_COLOR_FMT_I440 = 0x602,    /* planes Y, U, V; chroma at half height */
  TD_COLOR_FMT_I422 = 0x603,    /* planes Y, U, V; chroma at half width */
  TD_COLOR_FMT_I444 = 0x604,    /* planes Y, U, V of one size */
  TD_COLOR_FMT_YV12 = 0x605,    /* planes Y, V, U; chroma at half width and height */
  TD_COLOR_FMT_YV24 = 0x608,    /* planes Y, V, U of one size */
  TD_COLOR_FMT_GRAY = 0x701,    /* one plane of bytes */
  TD_COLOR_FMT_32BIT = 0x710,   /* one plane of 32-bit values */
  TD_COLOR_FMT_NV12 = 0x801,    /* plane Y, then pairs U, V at half width and height */
  TD_COLOR_FMT_NV21 = 0x802,    /* plane Y, then pairs V, U at half width and height */
  TD_COLOR_FMT_NV16 = 0x803,    /* plane Y, then pairs U, V at half width */
  TD_COLOR_FMT_NV61 = 0x804,    /* plane Y, then pairs V, U at half width */
  TD_COLOR_FMT_YVU410SP = 0x805 /* plane Y, then pairs V, U at quarter width and height */
};

/* An image in the caller's memory: row y of plane k starts at plane[k] + y * pitch[k]. The library
 * never owns the planes, and keeps no use for them after the call that was given them. */
typedef struct ImageDescriptor {
  uint32_t format; /* a TD_COLOR_FMT_ code */
  int32_t width;
  int32_t height;
  uint8_t* plane[4]; /* those that the format does not use are ignored */
  int32_t pitch[4];  /* in bytes */
} ImageDescriptor;

/* The camera module's stereo calibration, as it delivers it. */
typedef struct CaliData {
  const uint8_t* data;
  int32_t size; /* 2048; a longer blob is cut, a shorter one filled up with zeros */
} CaliData;

/* The sizes of the two cameras' full images, of which the frames are scaled copies. */
typedef struct CameraImageInfo {
  int32_t main_width;
  int32_t main_height;
  int32_t aux_width;
  int32_t aux_height;
} CameraImageInfo;

/* One lens's radial distortion, sampled at eleven radii from the centre outwards. */
typedef struct DistortionCoef {
  float values[11];
} DistortionCoef;

/* A face, in pixels. */
typedef struct FaceRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} FaceRect;

/* The settings of one still capture. */
typedef struct DisparityParam {
  int32_t rotation;       /* 0, 90, 180 or 270: see "Camera geometry" in lumiset.h */
  float field_of_view;    /* of the main camera across its longer side, in degrees; above 0 */
  FaceRect* faces;        /* not read */
  uint32_t* orientations; /* not read */
  int32_t face_count;     /* 1 or more asks the library to look for faces itself */
} DisparityParam;

/* The settings of one still render. */
typedef struct FocusPoint {
  int32_t x; /* in pixels of the source image */
  int32_t y;
  int32_t intensity; /* 0 (no blur) to 100 */
} FocusPoint;

/* The settings of one video frame. Positions are in pixels of the main frame. */
typedef struct VideoProcessParam {
  int32_t x; /* the focus point; one outside the frame counts as (0, 0) */
  int32_t y;
  int32_t level;          /* blur intensity, 0 to 100 */
  uint64_t focus_request; /* non-zero keeps the depth estimate up to date; 0 freezes it */
  FaceRect* faces;
  uint32_t* angles;   /* each face's in-plane angle, 0 to 360 degrees; above that, none */
  int32_t face_count; /* 0 or less for none */
} VideoProcessParam;

/* A region of the main frame whose nearest part is kept in focus. */
typedef struct FocusRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} FocusRect;

/* A compiled OpenCL kernel. The library accepts none. */
typedef struct OclKernelInfo {
  const void* data;
  int32_t size;
} OclKernelInfo;

typedef struct VersionInfo {
  int64_t major;
  int64_t minor;
  int64_t codebase;
  int64_t build;
  const char* version;
  const char* build_date;
  const char* notice;
} VersionInfo;

#endif /* LUMISET_RECORDS_H_ */
