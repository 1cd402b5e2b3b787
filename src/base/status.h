// How an operation says whether it worked.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lumiset/records.h"

namespace lumiset {

// clang-format off
enum class [[nodiscard]] Status : int32_t {
    // clang-format on
    kOk = LUMISET_OK,
    kFailure = LUMISET_FAILURE,
    kInvalidArgument = LUMISET_INVALID_ARGUMENT,
    kUnsupportedFormat = LUMISET_UNSUPPORTED_FORMAT,
    kOutOfMemory = LUMISET_OUT_OF_MEMORY,
    kWrongState = LUMISET_WRONG_STATE,
    kUnusableScene = kWrongState,  // what the depth stages mean by the same code

    // The pool's and the image library's own.
    kNullArgument = -1,
    kUnsupportedImage = -2,  // a format that is not offered, or a side below the least
    kPoolStopping = -3,
    kQueueFull = -4,
    kPoolNotDestroyed = -6,

    // The video engine's own.
    kRectificationFailed = LUMISET_RECTIFICATION_FAILED,
    kNoDisparity = LUMISET_NO_DISPARITY,
    kNoDepthSpread = LUMISET_NO_DEPTH_SPREAD,
};

#define RETURN_IF_ERROR(expression)                                          \
  do {                                                                       \
    const ::lumiset::Status status_to_return = (expression);                 \
    if (status_to_return != ::lumiset::Status::kOk) return status_to_return; \
  } while (false)

// For a catch block: kOutOfMemory for the runtime's or OpenCV's lack of memory, else kFailure.
Status StatusOfCurrentException() noexcept;

// Runs `work`, which returns a Status or nothing, and turns an exception into a status.
template <typename Work>
Status CatchExceptions(Work&& work) noexcept {
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      return Status::kOk;
    } else {
      return work();
    }
  } catch (...) {
    return StatusOfCurrentException();
  }
}

// The body of an exported function.
template <typename Work>
int32_t RunExported(Work&& work) noexcept {
  return static_cast<int32_t>(CatchExceptions(work));
}

}  // namespace lumiset
