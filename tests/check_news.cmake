# SPDX-License-Identifier: BSD-3-Clause
# The newest entry of NEWS is the version CMakeLists.txt's project() gives.
#   cmake -DNEWS=<package/NEWS> -DVERSION=<version> -P check_news.cmake
file(STRINGS ${NEWS} _first LIMIT_COUNT 1)
if(NOT _first MATCHES "changes for potable ${VERSION}:$")
  message(FATAL_ERROR "NEWS opens with \"${_first}\", not with the changes for potable ${VERSION}")
endif()
message(STATUS "NEWS opens with potable ${VERSION}")
