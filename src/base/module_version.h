// The version of one component of the library.
#pragma once

#include <cstdint>

namespace lumiset {

struct ModuleVersionInfo {
  int32_t major;
  int32_t minor;
  int32_t codebase;
  int32_t build;
  const char* version;
  const char* build_date;
  const char* notice;
};

}  // namespace lumiset
