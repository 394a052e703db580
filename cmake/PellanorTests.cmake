# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# One line registers a test file: pellanor_core_test(util/text_test) builds
# tests/core/util/text_test.cpp with GoogleTest against the core library;
# pellanor_gui_test(app/main_window_test) builds a Qt Test program that runs
# offscreen. Extra arguments are further sources.

find_package(GTest REQUIRED)

function(pellanor_core_test path)
  get_filename_component(name ${path} NAME)
  add_executable(${name} ${path}.cpp ${ARGN})
  target_link_libraries(${name} PRIVATE pellanor_core pellanor_test_support GTest::gtest
                                        GTest::gmock GTest::gtest_main)
  add_test(NAME core.${name} COMMAND ${name})
  set_tests_properties(core.${name} PROPERTIES LABELS core
                       ENVIRONMENT "PELLANOR_FIXTURES=${PELLANOR_FIXTURES}")
endfunction()

function(pellanor_gui_test path)
  get_filename_component(name ${path} NAME)
  add_executable(${name} ${path}.cpp ${ARGN})
  target_link_libraries(${name} PRIVATE pellanor_gui pellanor_test_support Qt6::Test)
  add_test(NAME gui.${name} COMMAND ${name})
  set_tests_properties(gui.${name} PROPERTIES LABELS gui
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELLANOR_FIXTURES=${PELLANOR_FIXTURES}")
endfunction()
