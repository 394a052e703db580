# What `cmake --install` puts where, in the layout of a Debian desktop
# program (bin, share/pellanor, the hicolor icon theme, the menu entry, the
# AppStream metainfo, gzipped man pages), and the Debian package CPack makes
# of it: scripts/package builds it.
include(GNUInstallDirs)

set(PELLANOR_APP_ID org.pellanor.pellanor)

install(TARGETS pellanor-data pellanor-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# pellanor-data generate and fetch read them as the program does.
install(FILES resources/DAILY.TPL resources/HISTORY.TPL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pellanor)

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
# Their header carries the project's version.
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

# The Debian package: pellanor_<version>_<architecture>.deb, the architecture
# from dpkg --print-architecture and the library dependencies from
# dpkg-shlibdeps. It puts nothing in home folders and runs no maintainer
# scripts, so removing it leaves every user's settings and price files alone.
set(CPACK_PACKAGE_NAME pellanor)
set(CPACK_PACKAGE_VENDOR "Pellanor maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pellanor maintainers <maintainers@users.noreply.c-seed-93a15e68.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps end-of-day market price files up to date")
# The lines of the package's long description, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION [[
Pellanor keeps one plain-text price file per security symbol and brings
those files up to date by dialling a quote service through a modem from
its own terminal, by running a terminal script of your own against any
other service, or by typing one day's quotes.

Its file-maintenance window converts, verifies, merges, charts, adjusts
and prints price files; pellanor-data does the same from the command
line, for batch jobs.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
