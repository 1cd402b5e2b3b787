# What `cmake --install` gives: the library, its header, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Lumiset)

# The stand-ins for the platform's libraries are installed beside it.
set_target_properties(lumiset PROPERTIES INSTALL_RPATH $ORIGIN)
install(TARGETS lumiset EXPORT Lumiset INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/lumiset TYPE INCLUDE)

install(EXPORT Lumiset NAMESPACE Lumiset:: FILE LumisetConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(LumisetConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumisetConfigVersion.cmake DESTINATION ${package_dir})

# Paths are relative to the file itself, so that the installed tree can be moved.
file(RELATIVE_PATH include_from_lib ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
file(CONFIGURE OUTPUT lumiset.pc @ONLY CONTENT [[
libdir=${pcfiledir}/..
includedir=${libdir}/@include_from_lib@

Name: Lumiset
Description: @PROJECT_DESCRIPTION@
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: -L${libdir} -llumiset
]])
install(FILES ${PROJECT_BINARY_DIR}/lumiset.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
