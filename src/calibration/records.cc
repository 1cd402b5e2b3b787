#include "calibration/records.h"

namespace lumiset {

CalibRectRecord CalibRect_FromRecord(const CaliRecord& record) {
  return {.main = {.intrinsics = record.main, .lens = record.main_lens},
          .aux = {.intrinsics = record.aux, .lens = record.aux_lens},
          .rotation = record.rotation,
          .translation = record.translation};
}

CaliRecord CalibRect_ToRecord(const CalibRectRecord& record) {
  return {.rotation = record.rotation,
          .translation = record.translation,
          .main_lens = record.main.lens,
          .aux_lens = record.aux.lens,
          .main = record.main.intrinsics,
          .aux = record.aux.intrinsics};
}

CameraInfoRecord MakeCameraInfo(const CameraImageInfo& info, int main_width, int aux_width) {
  return {.main_reference = {info.main_width, info.main_height},
          .main_scale = static_cast<float>(main_width) / static_cast<float>(info.main_width),
          .aux_reference = {info.aux_width, info.aux_height},
          .aux_scale = static_cast<float>(aux_width) / static_cast<float>(info.aux_width)};
}

}  // namespace lumiset
