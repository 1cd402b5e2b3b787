# One target for each folder under src/, and the rule that includes only go down.

# lumiset_add_layer(SOURCES <file>... [USES <folder>...] [LINKS <target>...])
#
# Makes the current folder the static library lumiset::<folder>. Its headers are reached through a
# directory that holds a link to this folder and nothing else, so only the targets that use it can
# include them; and it may use only folders of a lower row.
function(lumiset_add_layer)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "SOURCES;USES;LINKS")
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})

  set(window ${PROJECT_BINARY_DIR}/layers/${name})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${window}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${window}/${folder} SYMBOLIC)

  add_library(lumiset_${name} STATIC ${arg_SOURCES})
  add_library(lumiset::${name} ALIAS lumiset_${name})
  target_include_directories(lumiset_${name} PUBLIC ${window})
  target_link_libraries(lumiset_${name} PUBLIC ${arg_LINKS})

  foreach(used IN LISTS arg_USES)
    if(NOT LUMISET_ROW_${used} LESS LUMISET_ROW_${name})
      message(FATAL_ERROR "${name} may not use ${used}, which is not in a lower layer")
    endif()
    target_link_libraries(lumiset_${name} PUBLIC lumiset::${used})
  endforeach()
endfunction()

# Adds the folders of the next row up.
set(LUMISET_ROWS 0)
macro(lumiset_add_row)
  math(EXPR LUMISET_ROWS "${LUMISET_ROWS} + 1")
  foreach(folder ${ARGN})
    cmake_path(GET folder FILENAME name)
    set(LUMISET_ROW_${name} ${LUMISET_ROWS})
    file(GLOB listed CONFIGURE_DEPENDS ${folder}/CMakeLists.txt)
    if(listed)
      add_subdirectory(${folder})
    endif()
  endforeach()
endmacro()
