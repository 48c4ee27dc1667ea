# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmarks of the GUI (not part of the test command): start-up to the first paint of
# the filled list, and one refresh of a 2 000-entry directory.
add_executable(gui_startup_bench ${CMAKE_CURRENT_LIST_DIR}/gui_startup_bench.cpp)
target_link_libraries(gui_startup_bench PRIVATE quorvane_gui)
target_compile_definitions(gui_startup_bench PRIVATE QUORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

add_executable(gui_list_bench ${CMAKE_CURRENT_LIST_DIR}/gui_list_bench.cpp)
target_link_libraries(gui_list_bench PRIVATE quorvane_gui benchmark::benchmark)
