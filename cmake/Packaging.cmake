# Install rules and the CPack settings. Included at the end of the root
# CMakeLists.txt, once the velmor and velmor-cli targets exist.

include(GNUInstallDirs)

install(TARGETS velmor velmor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME velmor)
set(CPACK_PACKAGE_VENDOR "VELMOR")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Turns a recording unit's SD card into files that ordinary players open")
set(CPACK_PACKAGE_DESCRIPTION
    "VELMOR joins the split camera recordings of the unit's SD card, converts them to MP4 with ffmpeg, checks each result against its source, and converts the raw audio recordings to WAV.")
set(VELMOR_PACKAGE_MAINTAINER "VELMOR maintainers <velmor@example.com>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${VELMOR_PACKAGE_MAINTAINER}")
# Lintian rejects unstripped binaries; the debug info stays in the build tree.
set(CPACK_STRIP_FILES ON)

# The desktop entry and the hicolor icon only mean something to freedesktop
# desktops; Windows takes its icon from the executable's own resources.
if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/app/velmor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icon/velmor-256.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME velmor.png)
    # The notices of everything the package holds, compiled-in works included,
    # in Debian's machine-readable form.
    install(FILES ${PROJECT_SOURCE_DIR}/app/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION video)
    # dpkg-shlibdeps adds the Qt 5 libraries the executable links; ffmpeg is
    # only ever run as a child process, so it has to be named by hand.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
endif()

include(CPack)
