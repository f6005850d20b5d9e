# `cpack -G DEB` in the build folder makes the Debian package of everything installed above.
# Manuals, licence and README land here; the help window looks here too.
set(PELMAR_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/pelmar)
set(CPACK_PACKAGE_NAME pelmar)
set(CPACK_PACKAGE_VENDOR "Morvik")
set(CPACK_PACKAGE_CONTACT "Pelmar+ maintainers <pelmar@morvik.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service and configuration tool for the Pelmar flow-meter signal converter")
# Lines of at most 80 characters, as the extended description of a Debian package wants them.
set(CPACK_PACKAGE_DESCRIPTION "The tool finds a Pelmar flow-meter signal converter on a USB serial port,
reads and writes its whole configuration, shows live measurements, edits
calibration curves and fluid tables, keeps projects, adjusts the converter in
the factory and updates its firmware. pelmar-cli does the same jobs from
scripts, pelmar-sim simulates a converter and pelmar-checksum stamps and checks
project and calibration files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "pelmar_${PROJECT_VERSION}_amd64")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://morvik.com/pelmar")
# F1 opens the manuals in the desktop's PDF viewer; without one a message names their path.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "evince | okular | qpdfview | mupdf | pdf-viewer")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The Debian 12 packages the executables and the checksum library link against, plus the opener
# the help window hands the manuals to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libqt5core5a (>= 5.15), libqt5gui5 (>= 5.15), libqt5widgets5 (>= 5.15), libqt5serialport5 (>= 5.15), libqt5printsupport5 (>= 5.15), libqcustomplot2.1, xdg-utils")
set(CPACK_GENERATOR DEB)
include(CPack)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${PELMAR_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright DESTINATION ${PELMAR_DOCDIR})

# A native package keeps its changelog as changelog.gz; gzip -n leaves no time stamp in it.
set(pelmar_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${pelmar_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/resources/debian/changelog' > '${pelmar_changelog}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog
  VERBATIM)
add_custom_target(pelmar_changelog ALL DEPENDS ${pelmar_changelog})
install(FILES ${pelmar_changelog} DESTINATION ${PELMAR_DOCDIR})

# Manual pages made from each program's --help and --version, so they never drift from the programs.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(pelmar_manpages)
  foreach(entry
      "pelmar|service and configuration tool for the Pelmar flow-meter signal converter"
      "pelmar-cli|the Pelmar+ service tool's jobs from a terminal"
      "pelmar-sim|simulated Pelmar flow-meter signal converter on a pseudo-terminal"
      "pelmar-checksum|stamp and check the checksums of Pelmar+ project and calibration files")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    # No display is needed for --help; leak reports of a sanitizer build are no reason to fail a page.
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 --unset=DISPLAY --unset=QT_QPA_PLATFORM
              ${HELP2MAN} --no-info --section=1 --name=${summary} --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND pelmar_manpages ${page}.gz)
  endforeach()
  add_custom_target(pelmar_manpages ALL DEPENDS ${pelmar_manpages})
  install(FILES ${pelmar_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: the package will have no manual pages (scripts/install-deps.sh installs it)")
endif()
