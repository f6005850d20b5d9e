# `cpack -G DEB` in the build folder makes the Debian package of everything installed above.
# Manuals, licence and README land here; the help window looks here too.
set(PELMAR_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/pelmar)
set(CPACK_PACKAGE_NAME pelmar)
set(CPACK_PACKAGE_VENDOR "Morvik")
set(CPACK_PACKAGE_CONTACT "Pelmar+ maintainers <pelmar@morvik.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service and configuration tool for the Pelmar flow-meter signal converter")
set(CPACK_PACKAGE_DESCRIPTION "Pelmar+ finds a Pelmar flow-meter signal converter on a USB serial port, \
reads and writes its whole configuration, shows live measurements, edits calibration curves and fluid \
tables, keeps projects, adjusts the converter in the factory and updates its firmware. pelmar-sim \
simulates a converter.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "pelmar_${PROJECT_VERSION}_amd64")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://morvik.com/pelmar")
# The Debian 12 packages the executables and the checksum library link against, plus the opener
# the help window hands the manuals to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libqt5core5a (>= 5.15), libqt5gui5 (>= 5.15), libqt5widgets5 (>= 5.15), libqt5serialport5 (>= 5.15), libqt5printsupport5 (>= 5.15), libqcustomplot2.1, xdg-utils")
set(CPACK_GENERATOR DEB)
include(CPack)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${PELMAR_DOCDIR})
