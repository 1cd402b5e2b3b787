# cmake -DOUTPUT=<file> -DFILES=<file>... -P EmbedFiles.cmake
#
# Writes each file as a constant C++ array named like it: scan_frontal.bin becomes kScanFrontal.

set(source "")
foreach(file IN LISTS FILES)
  cmake_path(GET file STEM stem)
  string(REPLACE "_" ";" words ${stem})
  set(name k)
  foreach(word IN LISTS words)
    string(SUBSTRING ${word} 0 1 initial)
    string(SUBSTRING ${word} 1 -1 rest)
    string(TOUPPER ${initial} initial)
    string(APPEND name ${initial}${rest})
  endforeach()

  file(READ ${file} bytes HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
  string(APPEND source "alignas(8) constexpr uint8_t ${name}[] = {${bytes}};\n")
endforeach()
file(WRITE ${OUTPUT} "${source}")
