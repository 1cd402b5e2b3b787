/*
 * Rethrows the exception being handled so that its type picks the status; outside a catch block,
 * `throw;` would terminate the program.
 */
#include "base/status.h"

#include <opencv2/core.hpp>

#include <new>

namespace lumiset {

Status StatusOfCurrentException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Status::kOutOfMemory;
  } catch (const cv::Exception& error) {
    return error.code == cv::Error::StsNoMem ? Status::kOutOfMemory : Status::kFailure;
  } catch (...) {
    return Status::kFailure;
  }
}

}  // namespace lumiset
