# Third-party libraries. Imported targets put their headers on the SYSTEM include path.

find_package(Threads REQUIRED)
find_package(OpenCVModules REQUIRED)

# Highway is used with static dispatch only, which needs its headers and not its library.
find_path(HIGHWAY_INCLUDE_DIR hwy/highway.h REQUIRED)
add_library(lumiset::highway INTERFACE IMPORTED)
target_include_directories(lumiset::highway INTERFACE ${HIGHWAY_INCLUDE_DIR})
target_compile_definitions(lumiset::highway INTERFACE HWY_COMPILE_ONLY_STATIC HWY_IS_DEBUG_BUILD=0)

if(LUMISET_BUILD_TESTS OR LUMISET_BUILD_PROGRAMS)
  # stb reads and writes picture files for the programs and tests; the library does not use it.
  find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/stb.c CONTENT [[
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"
]])
  add_library(lumiset_stb STATIC EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/stb.c)
  add_library(lumiset::stb ALIAS lumiset_stb)
  target_include_directories(lumiset_stb SYSTEM PUBLIC ${STB_INCLUDE_DIR})
  target_compile_options(lumiset_stb PRIVATE -w -fno-sanitize=all)
  target_link_libraries(lumiset_stb PRIVATE m)

  set(LUMISET_SAMPLE_DIR ${PROJECT_SOURCE_DIR}/build/samples
      CACHE PATH "Where scripts/install-deps.sh has put the sample photographs")
endif()
