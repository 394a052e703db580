# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# Guards that keep the core library free of Qt and of the layers above it.

# Fails the configure step when any of the given files includes a Qt header.
function(pellanor_check_no_qt files)
  foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/)")
    if(hits)
      message(FATAL_ERROR "${f} includes Qt (${hits}); the core library must stay Qt-free")
    endif()
  endforeach()
endfunction()

# Fails the configure step when any of the given files of the core includes a
# header of the windows (src/gui) or of the tools (tools/, reachable as
# tools/..., or as cli/, demo/ and sim/ from the tools' own include folder),
# by name or by a path that climbs out of the core. The core sits below both:
# they build on it, and a rule it took from either would be a second copy.
function(pellanor_check_core_includes files)
  set(upward_re "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(src/)?(gui|tools|cli|demo|sim)/")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "${upward_re}")
    if(hits)
      message(FATAL_ERROR "${f} includes a header of the windows or the tools (${hits}); "
                          "the core sits below src/gui and tools/ and includes neither")
    endif()
  endforeach()
endfunction()

# Fails the configure step when the target links anything from Qt. Called
# at the end of the top-level list, once every directory has been read.
function(pellanor_forbid_qt_link target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs AND "${libs}" MATCHES "Qt[0-9]*::|Qt[0-9]*[A-Z]")
    message(FATAL_ERROR "${target} links Qt (${libs}); the core library must stay Qt-free")
  endif()
endfunction()
