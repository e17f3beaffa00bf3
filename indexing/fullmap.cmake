potable_module(build_fullmap ${CMAKE_CURRENT_LIST_DIR}/build_fullmap.cpp)
