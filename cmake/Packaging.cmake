# SPDX-License-Identifier: MIT
# Installation of the desktop files and the CPack packages.
#
# Linux: manual pages, the desktop entry and the icon in the hicolor theme
# (PNGs made at build time from res/quorvel.ico), packaged as a .deb whose
# dependencies dpkg-shlibdeps computes; the SDL display module goes to
# /usr/lib/quorvel (platform/), and the web page of a web build tree, when
# QUORVEL_WEB_BUILD_DIR names one, to /usr/share/quorvel/web. Windows: a zip of quorvel.exe with a
# short read-me. Included from the top-level CMakeLists.txt after the
# programs' own install rules.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(QUORVEL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QUORVEL_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

set(QUORVEL_PACKAGE_MAINTAINER "Quorvel maintainers <maintainers@quorvel.invalid>" CACHE STRING
    "Maintainer named in the packages (\"Name <address>\")")

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen test pattern for adjusting LCD monitors")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(NOT WIN32)
    # Manual pages, with the version filled in, compressed as Debian expects.
    find_program(QUORVEL_GZIP gzip)
    set(QUORVEL_MAN_PAGES "")
    foreach(page quorvel.1 quorvel-render.1)
        set(QUORVEL_VERSION ${PROJECT_VERSION})
        configure_file(${QUORVEL_PACKAGING_DIR}/${page} ${QUORVEL_PACKAGING_OUT}/man/${page} @ONLY)
        if(QUORVEL_GZIP)
            add_custom_command(
                OUTPUT ${QUORVEL_PACKAGING_OUT}/man/${page}.gz
                COMMAND ${QUORVEL_GZIP} -9 -n -f -k ${QUORVEL_PACKAGING_OUT}/man/${page}
                DEPENDS ${QUORVEL_PACKAGING_OUT}/man/${page}
                COMMENT "Compressing manual page ${page}"
                VERBATIM)
            list(APPEND QUORVEL_MAN_PAGES ${QUORVEL_PACKAGING_OUT}/man/${page}.gz)
        else()
            list(APPEND QUORVEL_MAN_PAGES ${QUORVEL_PACKAGING_OUT}/man/${page})
        endif()
    endforeach()
    install(FILES ${QUORVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    install(FILES ${QUORVEL_PACKAGING_DIR}/quorvel.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # The web page, built by the web preset in its own tree (Emscripten
    # cannot build in this one), goes to share/quorvel/web as it is.
    set(QUORVEL_WEB_BUILD_DIR "" CACHE PATH
        "Web build tree (preset web) whose page the package installs in share/quorvel/web (empty: no page)")
    if(QUORVEL_WEB_BUILD_DIR)
        install(FILES ${QUORVEL_WEB_BUILD_DIR}/www/index.html ${QUORVEL_WEB_BUILD_DIR}/www/quorvel.js
                ${QUORVEL_WEB_BUILD_DIR}/www/quorvel.wasm
                DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/web)
    endif()

    # The icon at its own 32 pixels and enlarged by whole pixels.
    find_package(PNG REQUIRED)
    add_executable(quorvel_ico_to_png ${QUORVEL_PACKAGING_DIR}/ico_to_png.cpp)
    set_target_properties(quorvel_ico_to_png PROPERTIES OUTPUT_NAME ico_to_png
                          RUNTIME_OUTPUT_DIRECTORY ${QUORVEL_PACKAGING_OUT})
    target_link_libraries(quorvel_ico_to_png PRIVATE quorvel_png)

    set(QUORVEL_ICON_SOURCE ${PROJECT_SOURCE_DIR}/res/quorvel.ico)
    set(QUORVEL_ICON_SIZES 32 64 128 256)
    set(QUORVEL_ICON_PNGS "")
    foreach(size ${QUORVEL_ICON_SIZES})
        set(png ${QUORVEL_PACKAGING_OUT}/icons/${size}x${size}/apps/quorvel.png)
        add_custom_command(
            OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_PACKAGING_OUT}/icons/${size}x${size}/apps
            COMMAND quorvel_ico_to_png ${QUORVEL_ICON_SOURCE} ${png} ${size}
            DEPENDS quorvel_ico_to_png ${QUORVEL_ICON_SOURCE}
            COMMENT "Making the ${size}x${size} icon"
            VERBATIM)
        list(APPEND QUORVEL_ICON_PNGS ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(quorvel_desktop_files ALL DEPENDS ${QUORVEL_MAN_PAGES} ${QUORVEL_ICON_PNGS})

    # Debian package. The icon cache and the menu are refreshed by the
    # triggers of hicolor-icon-theme and desktop-file-utils: no scripts needed.
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # Depends and Recommends come from dpkg-shlibdeps in package-depends.cmake:
    # the programs' libraries are Depends, the SDL display module's are
    # Recommends (CPack's own run would make them all Depends).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_QUORVEL_PROGRAMS usr/bin/quorvel usr/bin/quorvel-render)
    set(CPACK_QUORVEL_MODULES usr/lib/quorvel/quorvel-display-sdl.so)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_PRE_BUILD_SCRIPTS ${QUORVEL_PACKAGING_DIR}/package-permissions.cmake
        ${QUORVEL_PACKAGING_DIR}/package-depends.cmake)
    set(CPACK_PROJECT_CONFIG_FILE ${QUORVEL_PACKAGING_DIR}/package-tools.cmake)
    # The summary above is the synopsis line; this is the long description.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "Quorvel covers every monitor with a borderless window that shows a
pixel-exact geometric pattern computed for that monitor's size: a grid of
equal cells and circles for geometry and aspect, a band of one-pixel stripes
for clock and phase, grey steps and colour ramps for gamma and banding, and
colour bars. Esc or a left click ends it.
.
quorvel-render writes the same pattern for any size to a PNG file.")
else()
    # The read-me with Windows line ends, beside quorvel.exe at the top of the
    # zip. The zip holds only this component, so it is laid out for Windows
    # users rather than as an install prefix; a plain install leaves it out.
    math(EXPR QUORVEL_WINDOWS_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
    configure_file(${QUORVEL_PACKAGING_DIR}/README-windows.txt ${QUORVEL_PACKAGING_OUT}/README.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS quorvel RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
    install(FILES ${QUORVEL_PACKAGING_OUT}/README.txt DESTINATION . COMPONENT windows_zip
            EXCLUDE_FROM_ALL)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION}-win${QUORVEL_WINDOWS_BITS})
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL windows_zip)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

include(CPack)
