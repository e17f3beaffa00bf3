# SPDX-License-Identifier: BSD-3-Clause
# cmake -DLIST=<build>/potable_modules.txt -DSCRIPT=<source>/build_potable.m -P check_module_list.cmake
# Fails unless build_potable.m builds the modules CMake builds, in the same
# order and from the same folders.
file(STRINGS ${LIST} _want)
file(STRINGS ${SCRIPT} _lines REGEX "^  '[a-z_]+', +'[a-z]+'$")
set(_have "")
foreach(l ${_lines})
  string(REGEX REPLACE "^  '([a-z_]+)', +'([a-z]+)'$" "\\1 \\2" _entry "${l}")
  list(APPEND _have "${_entry}")
endforeach()
if(NOT _have STREQUAL _want)
  string(REPLACE ";" "\n  " _w "${_want}")
  string(REPLACE ";" "\n  " _h "${_have}")
  message(FATAL_ERROR "build_potable.m's modules differ from the build's:\nbuild:\n  ${_w}\nbuild_potable.m:\n  ${_h}")
endif()
list(LENGTH _want _n)
message(STATUS "${_n} modules agree")
