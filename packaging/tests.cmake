# SPDX-License-Identifier: GPL-3.0-or-later
# The installation's tests: an install into a staging folder that must hold every file
# of installed-files.txt and nothing else, each of them checked by the tool that reads
# it where that tool is installed; the bash completion; the icons against the picture;
# with the GUI, the file types as Qt finds them, the guide's lookup, and the package as
# dpkg-buildpackage makes it, checked by lintian.
set(install_tests ${PROJECT_SOURCE_DIR}/tests/install)
set(scratch_home ${PROJECT_SOURCE_DIR}/tests/run-in-scratch-home.sh)
add_test(NAME install_into_staging
  COMMAND ${scratch_home} ${install_tests}/check-install.sh ${PROJECT_BINARY_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/installed-files.txt ${PROJECT_VERSION})
add_test(NAME bash_completion
  COMMAND ${scratch_home} ${install_tests}/check-completion.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/quorvane-cli.bash $<TARGET_FILE:quorvane-cli>)
add_test(NAME icons_drawn_from_picture
  COMMAND ${scratch_home} ${install_tests}/check-icons.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(install_into_staging bash_completion icons_drawn_from_picture
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The package holds the GUI: a build without it makes none.
if(QUORVANE_BUILD_GUI)
  # What Qt's MIME database, as file managers use it, makes of images by their names
  # and contents once our package is in it.
  add_executable(mime_lookup ${install_tests}/mime_lookup.cpp)
  target_link_libraries(mime_lookup PRIVATE Qt6::Core)
  add_test(NAME file_types_found
    COMMAND ${scratch_home} ${install_tests}/check-file-types.sh $<TARGET_FILE:mime_lookup>
            ${CMAKE_CURRENT_SOURCE_DIR}/quorvane-mime.xml $<TARGET_FILE:quorvane-cli>)
  set_tests_properties(file_types_found PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

  add_executable(help_path ${install_tests}/help_path.cpp)
  target_link_libraries(help_path PRIVATE quorvane_gui)
  add_test(NAME help_found_when_installed
    COMMAND ${scratch_home} ${install_tests}/check-help-path.sh $<TARGET_FILE:help_path>)

  # The package as a distribution builds it, twice; it needs none of this build.
  add_test(NAME package_passes_lintian
    COMMAND ${scratch_home} ${install_tests}/check-package.sh ${PROJECT_SOURCE_DIR}
            ${PROJECT_VERSION})
  set_tests_properties(package_passes_lintian PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)
endif()
