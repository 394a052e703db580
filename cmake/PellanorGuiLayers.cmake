# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# Guards that keep the folders of the Qt front end depending one way:
# gui/app on top, the subsystems (comm, config, platform, pricedata,
# retrieval, widgets) below it, and gui/shell, which every window shares,
# below them all.

# Fails the configure step when a file of the front end under `gui_dir`
# reaches upward: a file outside gui/app that includes gui/app, or a file of
# gui/shell that includes any other folder of the front end.
function(pellanor_check_gui_layers gui_dir files)
  set(include_re "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${gui_dir}" "${f}")
    string(REGEX MATCH "^[^/]+/" layer "${rel}")
    if(layer STREQUAL "app/")
      continue()
    endif()
    file(STRINGS "${f}" hits REGEX "${include_re}(gui/|\\.\\./)app/")
    if(hits)
      message(FATAL_ERROR "${f} includes gui/app (${hits}); only gui/app itself may, "
                          "the rest of the GUI sits below it")
    endif()
    if(layer STREQUAL "shell/")
      file(STRINGS "${f}" gui_includes REGEX "${include_re}(gui/|\\.\\./)[A-Za-z_]+/")
      foreach(line IN LISTS gui_includes)
        if(NOT line MATCHES "[<\"](gui/|\\.\\./)shell/")
          message(FATAL_ERROR "${f} includes another GUI folder (${line}); gui/shell sits "
                              "below the subsystems and includes none of them")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
