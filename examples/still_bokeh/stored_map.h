// A look into the container. An application has no need for this: it only stores the bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "common/picture.h"

namespace example {

// The depth map of a container that the library has just written, with what is near bright.
Picture DepthPicture(const std::vector<uint8_t>& container);

}  // namespace example
