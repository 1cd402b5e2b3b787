# Defines opencv_core and opencv_imgproc. Debian's packages of single OpenCV modules carry no CMake
# package, so where there is none the headers and libraries are looked up directly.

find_package(OpenCV 4 QUIET CONFIG COMPONENTS core imgproc)
if(OpenCV_FOUND)
  set(OpenCVModules_FOUND TRUE)
  return()
endif()

find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
find_path(OpenCV_CONFIG_DIR opencv2/cvconfig.h PATH_SUFFIXES opencv4)
find_library(OpenCV_core_LIBRARY opencv_core)
find_library(OpenCV_imgproc_LIBRARY opencv_imgproc)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVModules
  REQUIRED_VARS OpenCV_INCLUDE_DIR OpenCV_CONFIG_DIR OpenCV_core_LIBRARY OpenCV_imgproc_LIBRARY)

if(OpenCVModules_FOUND)
  foreach(module core imgproc)
    add_library(opencv_${module} UNKNOWN IMPORTED)
    set_target_properties(opencv_${module} PROPERTIES
      IMPORTED_LOCATION ${OpenCV_${module}_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR};${OpenCV_CONFIG_DIR}")
  endforeach()
endif()
