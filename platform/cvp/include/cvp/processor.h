// The platform's computer-vision processor and its depth-from-stereo (DFS) engine. Functions that
// return an int32_t give 0 for success; those that return a pointer, null for failure.
#pragma once

#include <cstdint>

struct CvpSession;
struct CvpDfsEngine;

inline constexpr uint32_t kCvpFormatGray = 0;

struct CvpImageInfo {
  uint32_t format = kCvpFormatGray;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t plane_count = 1;
  uint32_t stride = 0;  // of the first plane, in bytes
  uint32_t second_stride = 0;
  uint32_t plane_bytes[2] = {};
};

struct CvpImage {
  uint8_t* buffer = nullptr;  // from cvpMemAlloc
  CvpImageInfo info;
};

#pragma pack(push, 1)
struct DfsConfig {
  CvpImageInfo left;  // both of one size, whose sides are multiples of 4
  CvpImageInfo right;
  uint32_t max_disparity = 0;     // how many disparities are tried
  uint32_t disparity_offset = 0;  // the smallest of them; the largest must fit a byte
  uint8_t occlusion_mask = 0;     // without it every pixel is reported as valid
  uint8_t median_filter = 0;      // 3 x 3
  uint8_t occlusion_filling = 0;  // invalid pixels take the farther of their row's next valid ones
};
#pragma pack(pop)

static_assert(sizeof(CvpImageInfo) == 32 && sizeof(CvpImage) == 40 && sizeof(DfsConfig) == 75);

struct DfsOutputSizes {
  uint32_t disparity_bytes = 0;
  uint32_t occlusion_bytes = 0;
};

// Both describe the left image in tiles of 4 x 4 pixels, stored row of tiles by row of tiles. A
// tile's pixels follow one another row by row.
struct DfsOutput {
  uint8_t* disparity = nullptr;  // a byte a pixel: x in the left image minus x in the right
  uint8_t* occlusion = nullptr;  // a bit a pixel, lowest first: set where the disparity is valid
};

using CvpEventCallback = void* (*)(void* event);

// Called on the engine's own thread. With a status of 0 the outputs are complete.
using DfsCallback = void (*)(uint32_t status, const DfsOutput* output, CvpDfsEngine* engine,
                             void* session_data, void* frame_data);

#pragma GCC visibility push(default)
extern "C" {

CvpSession* cvpCreateSession(CvpEventCallback on_event, const void* user_data);
int32_t cvpStartSession(CvpSession* session);
int32_t cvpStopSession(CvpSession* session);
int32_t cvpDeleteSession(CvpSession* session);

// The layout that the processor needs for an image of this size.
int32_t cvpQueryImageInfo(uint32_t format, uint32_t width, uint32_t height, CvpImageInfo* info);

// Memory that the processor can reach. `descriptor` receives the handle for sharing it, or -1.
uint8_t* cvpMemAlloc(CvpSession* session, uint32_t bytes, int32_t* descriptor);
int32_t cvpMemFree(CvpSession* session, uint8_t* buffer);

// `frame_rate` is a hint for the processor's clock.
CvpDfsEngine* cvpInitDfs(CvpSession* session, const DfsConfig* config, DfsOutputSizes* sizes,
                         uint32_t frame_rate, DfsCallback on_completion, void* session_data);

// Waits for a queued frame and its callback.
int32_t cvpDeInitDfs(CvpDfsEngine* engine);

// Queues a pair; the session must be started and no other pair queued. The thresholds are matching
// costs, in percent of the worst: a match that costs more than `threshold` is invalid, and one that
// costs more than `min_threshold` is valid only if the right image finds exactly the same.
int32_t cvpDfs_Async(CvpDfsEngine* engine, const CvpImage* left, const CvpImage* right,
                     uint32_t min_threshold, uint32_t threshold, const DfsOutput* output,
                     void* frame_data);

}  // extern "C"
#pragma GCC visibility pop
