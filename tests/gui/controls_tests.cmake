# SPDX-License-Identifier: GPL-3.0-or-later
# QtTest programs for the toolbar, the status panel and the resources, run offscreen.
foreach(test_name tst_toolbar tst_status_panel tst_resources)
  add_executable(${test_name} ${CMAKE_CURRENT_LIST_DIR}/${test_name}.cpp)
  target_link_libraries(${test_name} PRIVATE quorvane_widgets Qt6::Test)
  add_test(NAME ${test_name} COMMAND ${test_name})
  set_tests_properties(${test_name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 60)
endforeach()
