# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# What `cmake --install` puts where, in the layout of a Debian desktop
# program (bin, share/pellanor, the hicolor icon theme, the menu entry, the
# AppStream metainfo, gzipped man pages, the documentation in
# share/doc/pellanor). debian/ packs the same install; scripts/package
# builds it.
include(GNUInstallDirs)

set(PELLANOR_APP_ID org.pellanor.pellanor)

install(TARGETS pellanor-data pellanor-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# pellanor-data generate and fetch read them as the program does.
install(FILES resources/DAILY.TPL resources/HISTORY.TPL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pellanor)
# An installed program finds its templates in share/pellanor beside its bin
# folder, wherever the tree was installed; where the data folder was given
# apart from the prefix, it looks in the folder configured here when it runs
# from the configured bin folder. Only this file sees the paths, so that a
# new prefix recompiles one file.
set(PELLANOR_DATA_FOLDER ${CMAKE_INSTALL_FULL_DATADIR}/pellanor)
set_property(
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/core/util/program_paths.cpp DIRECTORY src/core APPEND
  PROPERTY COMPILE_DEFINITIONS PELLANOR_INSTALLED_BIN_FOLDER="${CMAKE_INSTALL_FULL_BINDIR}/"
           PELLANOR_INSTALLED_DATA_FOLDER="${PELLANOR_DATA_FOLDER}/")

# The documentation folder is named after the package, not after the
# project as CMAKE_INSTALL_DOCDIR is (share/doc/Pellanor). README.md links
# into docs/ and shows its pictures, so docs/ keeps its name.
set(PELLANOR_DOC_FOLDER ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellanor)
install(FILES README.md DESTINATION ${PELLANOR_DOC_FOLDER})
file(GLOB PELLANOR_DOCS CONFIGURE_DEPENDS docs/*.md docs/*.png)
install(FILES ${PELLANOR_DOCS} DESTINATION ${PELLANOR_DOC_FOLDER}/docs)

set(PELLANOR_MAN_PAGES pellanor-data pellanor-sim)
if(PELLANOR_BUILD_GUI)
  list(APPEND PELLANOR_MAN_PAGES pellanor)
  install(TARGETS pellanor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES resources/images/pellanor.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # Rendered once from pellanor.svg (rsvg-convert -w N -h N), so that the
  # build needs no converter.
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES resources/icons/pellanor-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME pellanor.png)
  endforeach()
  install(FILES packaging/${PELLANOR_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/${PELLANOR_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Man pages are installed gzipped, as Debian wants them; gzip -n keeps the
# file's name and time out, so the same page always packs the same bytes.
# Their header carries the project's version, and they name the data folder
# this build installs into.
find_program(PELLANOR_GZIP gzip REQUIRED)
set(pellanor_man_outputs)
foreach(page ${PELLANOR_MAN_PAGES})
  set(configured ${CMAKE_BINARY_DIR}/man/configured/${page}.1)
  set(copy ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(docs/man/${page}.1 ${configured} @ONLY)
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${configured} ${copy}
    COMMAND ${PELLANOR_GZIP} -9nf ${copy}
    DEPENDS ${configured}
    COMMENT "Compressing the man page ${page}(1)"
    VERBATIM)
  list(APPEND pellanor_man_outputs ${copy}.gz)
endforeach()
add_custom_target(pellanor_man_pages ALL DEPENDS ${pellanor_man_outputs})
install(FILES ${pellanor_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
