# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# Plants one include in a core source at a time and runs the guard on it in a
# CMake of its own (the guard stops the configure step, which would stop this
# script too): an include of the windows or the tools must be refused with a
# message naming the file and the line, anything else must pass.
#
#   cmake -DPELLANOR_CMAKE_DIR=<tree>/cmake -DWORK_DIR=<folder> -P core_include_guard_test.cmake

if(DEFINED GUARD_FILE)
  list(APPEND CMAKE_MODULE_PATH ${PELLANOR_CMAKE_DIR})
  include(PellanorNoQt)
  pellanor_check_core_includes("${GUARD_FILE}")
  return()
endif()

# Each case: the planted line, then REFUSED or PASSES.
set(cases
    "#include \"gui/shell/main_window.h\"|REFUSED"
    "#include <tools/cli/progress.h>|REFUSED"
    "  #  include \"../../../tools/sim/quote_service.h\"|REFUSED"
    "#include \"../../gui/app/application.h\"|REFUSED"
    "#include <sim/quote_service.h>|REFUSED"
    "#include \"demo/demo_home.h\"|REFUSED"
    "#include \"cli/progress.h\"|REFUSED"
    "#include \"src/gui/shell/main_window.h\"|REFUSED"
    "#include \"core/util/status.h\"|PASSES"
    "#include \"core/pricedata/price_file.h\"|PASSES"
    "#include <sys/stat.h>|PASSES"
    "// #include \"gui/shell/main_window.h\" would be refused|PASSES")

file(MAKE_DIRECTORY ${WORK_DIR})
set(planted ${WORK_DIR}/planted.cpp)
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 line)
  list(GET parts 1 expected)
  file(WRITE ${planted} "// A core source.\n#include <string>\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPELLANOR_CMAKE_DIR=${PELLANOR_CMAKE_DIR}
                          -DGUARD_FILE=${planted} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result ERROR_VARIABLE output)
  # The message is wrapped at spaces; joined again, it can be searched whole.
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  string(STRIP "${line}" shown)
  string(REGEX REPLACE "[ \n]+" " " shown "${shown}")
  if(expected STREQUAL "REFUSED")
    string(FIND "${output}" "${planted} includes a header of the windows or the tools" named_file)
    string(FIND "${output}" "${shown}" named_line)
    if(result EQUAL 0 OR named_file EQUAL -1 OR named_line EQUAL -1)
      message(SEND_ERROR "not refused as it should be: ${line}\n(exit ${result}) ${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT result EQUAL 0)
    message(SEND_ERROR "refused though it is allowed: ${line}\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the core include guard went wrong")
endif()
