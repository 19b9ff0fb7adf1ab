# SPDX-License-Identifier: MIT
# Installation of the desktop files and the CPack packages.
#
# Linux: manual pages, the desktop entry, the AppStream entry and the icon
# in the hicolor theme (PNGs made at build time from res/quorvel.ico), the
# copyright and the changelog, packaged as a .deb whose dependencies
# dpkg-shlibdeps computes; the display modules go to /usr/lib/quorvel
# (platform/), and the web page to /usr/share/quorvel/web: built here with
# Emscripten (QUORVEL_WEB), or taken from a web build tree
# (QUORVEL_WEB_BUILD_DIR). The package's name, maintainer, section and
# description come from debian/control and its version and date from
# debian/changelog, which the Debian source package builds from as well.
# Windows: a zip of quorvel.exe with a short read-me and the licence.
# Included from the top-level CMakeLists.txt after the programs' own install
# rules.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(QUORVEL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QUORVEL_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(QUORVEL_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/debian)

# The first entry of debian/changelog names this version, and gives the
# release date.
file(STRINGS ${QUORVEL_DEBIAN_DIR}/changelog QUORVEL_CHANGELOG_FIRST LIMIT_COUNT 1)
if(NOT QUORVEL_CHANGELOG_FIRST MATCHES "^quorvel \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "debian/changelog begins with '${QUORVEL_CHANGELOG_FIRST}', "
                        "not with an entry for version ${PROJECT_VERSION}")
endif()
file(STRINGS ${QUORVEL_DEBIAN_DIR}/changelog QUORVEL_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT QUORVEL_CHANGELOG_TRAILER MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "debian/changelog's first entry has no date: '${QUORVEL_CHANGELOG_TRAILER}'")
endif()
set(QUORVEL_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(year ${CMAKE_MATCH_3})
list(FIND QUORVEL_MONTHS ${CMAKE_MATCH_2} month_index)
math(EXPR month "${month_index} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${CMAKE_MATCH_1}" day_digits)
set(day ${CMAKE_MATCH_1})
if(day_digits EQUAL 1)
    set(day 0${day})
endif()
if(month LESS 10)
    set(month 0${month})
endif()
set(QUORVEL_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})

# Fields of debian/control: "Field: value" lines, and the binary package's
# description with its continuation lines.
file(READ ${QUORVEL_DEBIAN_DIR}/control QUORVEL_CONTROL)
function(quorvel_control_field field out)
    if(NOT QUORVEL_CONTROL MATCHES "\n${field}: ([^\n]*)")
        message(FATAL_ERROR "debian/control has no ${field} field")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
quorvel_control_field(Maintainer QUORVEL_CONTROL_MAINTAINER)
quorvel_control_field(Section QUORVEL_CONTROL_SECTION)
quorvel_control_field(Priority QUORVEL_CONTROL_PRIORITY)
quorvel_control_field(Description QUORVEL_CONTROL_SUMMARY)
string(REGEX MATCH "\nDescription: [^\n]*\n(( [^\n]*\n)*)" found "${QUORVEL_CONTROL}")
string(REGEX REPLACE "(^|\n) " "\\1" QUORVEL_CONTROL_DESCRIPTION "${CMAKE_MATCH_1}")
string(STRIP "${QUORVEL_CONTROL_DESCRIPTION}" QUORVEL_CONTROL_DESCRIPTION)

set(QUORVEL_PACKAGE_MAINTAINER "${QUORVEL_CONTROL_MAINTAINER}" CACHE STRING
    "Maintainer named in the packages (\"Name <address>\")")
set(QUORVEL_HOMEPAGE "https://quorvel.invalid/" CACHE STRING
    "The project's home page, for the AppStream entry; its screenshot is the README's picture there")
set(QUORVEL_APPSTREAM_ID org.quorvel.quorvel)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUORVEL_CONTROL_SUMMARY}")
set(CPACK_SOURCE_GENERATOR "")

if(NOT WIN32)
    # Manual pages, with the version filled in, compressed as Debian expects.
    find_program(QUORVEL_GZIP gzip)
    set(QUORVEL_MAN_PAGES "")
    # Their date is the release's, month and year.
    set(QUORVEL_MONTH_NAMES January February March April May June July August September October
        November December)
    list(GET QUORVEL_MONTH_NAMES ${month_index} month_name)
    set(QUORVEL_MAN_DATE "${month_name} ${year}")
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

    # The software centres' entry, with this version and release.
    set(QUORVEL_SCREENSHOT_CAPTION "")
    set(QUORVEL_SCREENSHOT "")
    file(STRINGS ${PROJECT_SOURCE_DIR}/README.md QUORVEL_README_PICTURE ENCODING UTF-8 REGEX "^!\\[.*\\]\\(docs/.*\\.png\\)$"
         LIMIT_COUNT 1)
    if(QUORVEL_README_PICTURE MATCHES "^!\\[(.*)\\]\\(docs/(.*)\\)$")
        set(QUORVEL_SCREENSHOT_CAPTION "${CMAKE_MATCH_1}")
        set(QUORVEL_SCREENSHOT "${CMAKE_MATCH_2}")
    else()
        message(FATAL_ERROR "the README shows no picture of docs/ for the AppStream screenshot")
    endif()
    set(QUORVEL_METAINFO ${QUORVEL_PACKAGING_OUT}/${QUORVEL_APPSTREAM_ID}.metainfo.xml)
    configure_file(${QUORVEL_PACKAGING_DIR}/quorvel.metainfo.xml ${QUORVEL_METAINFO} @ONLY)
    install(FILES ${QUORVEL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # The copyright and the changelog as Debian lays them out. The Debian
    # source package turns this off: debhelper installs them itself.
    option(QUORVEL_DEBIAN_DOCS "Install debian/copyright and debian/changelog in share/doc/quorvel" ON)
    if(QUORVEL_DEBIAN_DOCS)
        set(QUORVEL_CHANGELOG_GZ ${QUORVEL_PACKAGING_OUT}/changelog.gz)
        add_custom_command(
            OUTPUT ${QUORVEL_CHANGELOG_GZ}
            COMMAND ${QUORVEL_GZIP} -9 -n -c ${QUORVEL_DEBIAN_DIR}/changelog > ${QUORVEL_CHANGELOG_GZ}
            DEPENDS ${QUORVEL_DEBIAN_DIR}/changelog
            COMMENT "Compressing the changelog")
        install(FILES ${QUORVEL_DEBIAN_DIR}/copyright ${QUORVEL_CHANGELOG_GZ}
                DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()

    # The web page goes to share/quorvel/web as it is, from a web build tree
    # (preset web) when QUORVEL_WEB_BUILD_DIR names one, else built here:
    # Emscripten builds the page in a tree of its own (web/) from this source.
    # AUTO builds it where Emscripten is installed and says in one line that
    # the page is left out where it is not.
    set(QUORVEL_WEB_BUILD_DIR "" CACHE PATH
        "Web build tree (preset web) whose page the package installs in share/quorvel/web")
    set(QUORVEL_WEB OFF CACHE STRING "Build the web page with Emscripten and install it: ON, OFF or AUTO")
    set_property(CACHE QUORVEL_WEB PROPERTY STRINGS ON OFF AUTO)
    set(QUORVEL_WEB_PAGE_DIR "")
    if(QUORVEL_WEB_BUILD_DIR)
        set(QUORVEL_WEB_PAGE_DIR ${QUORVEL_WEB_BUILD_DIR}/www)
    elseif(QUORVEL_WEB)
        # Emscripten as the PATH has it, as the user would run emcc.
        find_program(QUORVEL_EMCC emcc NO_CMAKE_SYSTEM_PATH)
        set(QUORVEL_EMSCRIPTEN_TOOLCHAIN "")
        if(QUORVEL_EMCC)
            get_filename_component(emscripten_root ${QUORVEL_EMCC} REALPATH)
            get_filename_component(emscripten_root ${emscripten_root} DIRECTORY)
            set(QUORVEL_EMSCRIPTEN_TOOLCHAIN ${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
        endif()
        if(EXISTS "${QUORVEL_EMSCRIPTEN_TOOLCHAIN}")
            include(ExternalProject)
            # The web build takes none of this build's compiler flags.
            ExternalProject_Add(quorvel_web
                SOURCE_DIR ${PROJECT_SOURCE_DIR}
                BINARY_DIR ${PROJECT_BINARY_DIR}/web
                CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS
                    --unset=LDFLAGS ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
                    -G ${CMAKE_GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${QUORVEL_EMSCRIPTEN_TOOLCHAIN}
                    -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF
                BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
                INSTALL_COMMAND ""
                BUILD_ALWAYS ON
                USES_TERMINAL_BUILD ON)
            set(QUORVEL_WEB_PAGE_DIR ${PROJECT_BINARY_DIR}/web/www)
        elseif(QUORVEL_WEB STREQUAL "AUTO")
            message(STATUS "The web page is left out of the package: Emscripten (package emscripten) is not installed")
        else()
            message(FATAL_ERROR "QUORVEL_WEB is ON but Emscripten is not installed: apt-get install emscripten")
        endif()
    endif()
    if(QUORVEL_WEB_PAGE_DIR)
        install(FILES ${QUORVEL_WEB_PAGE_DIR}/index.html ${QUORVEL_WEB_PAGE_DIR}/quorvel.js
                ${QUORVEL_WEB_PAGE_DIR}/quorvel.wasm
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
    add_custom_target(quorvel_desktop_files ALL
                      DEPENDS ${QUORVEL_MAN_PAGES} ${QUORVEL_ICON_PNGS} ${QUORVEL_CHANGELOG_GZ})

    # Debian package. The icon cache and the menu are refreshed by the
    # triggers of hicolor-icon-theme and desktop-file-utils: no scripts needed.
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION "${QUORVEL_CONTROL_SECTION}")
    set(CPACK_DEBIAN_PACKAGE_PRIORITY "${QUORVEL_CONTROL_PRIORITY}")
    # Depends and Recommends come from dpkg-shlibdeps in package-depends.cmake:
    # the programs' libraries and the Wayland display module's are Depends,
    # the SDL display module's are Recommends (CPack's own run would make
    # them all Depends). Wayland is a default session kind, so its display
    # must work wherever the package is installed; SDL serves only the
    # console and QUORVEL_DISPLAY=sdl.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_QUORVEL_PROGRAMS usr/bin/quorvel usr/bin/quorvel-render)
    set(CPACK_QUORVEL_MODULES usr/lib/quorvel/quorvel-display-sdl.so)
    if(TARGET quorvel_display_wayland)
        list(APPEND CPACK_QUORVEL_MODULES usr/lib/quorvel/quorvel-display-wayland.so)
    endif()
    set(CPACK_QUORVEL_RECOMMENDED_MODULES usr/lib/quorvel/quorvel-display-sdl.so)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    # CPack's own stripping leaves the .comment and .note sections;
    # package-strip.cmake strips as Debian's dh_strip does.
    set(CPACK_STRIP_FILES OFF)
    set(CPACK_QUORVEL_STRIP "${CMAKE_STRIP}")
    set(CPACK_PRE_BUILD_SCRIPTS ${QUORVEL_PACKAGING_DIR}/package-permissions.cmake
        ${QUORVEL_PACKAGING_DIR}/package-strip.cmake ${QUORVEL_PACKAGING_DIR}/package-depends.cmake)
    set(CPACK_PROJECT_CONFIG_FILE ${QUORVEL_PACKAGING_DIR}/package-tools.cmake)
    # The summary above is the synopsis line; this is the long description.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${QUORVEL_CONTROL_DESCRIPTION}")
else()
    # The read-me and the licence with Windows line ends, beside quorvel.exe at the top of the
    # zip. The zip holds only this component, so it is laid out for Windows
    # users rather than as an install prefix; a plain install leaves it out.
    math(EXPR QUORVEL_WINDOWS_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
    configure_file(${QUORVEL_PACKAGING_DIR}/README-windows.txt ${QUORVEL_PACKAGING_OUT}/README.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS quorvel RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${QUORVEL_PACKAGING_OUT}/LICENSE.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${QUORVEL_PACKAGING_OUT}/README.txt ${QUORVEL_PACKAGING_OUT}/LICENSE.txt
            DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION}-win${QUORVEL_WINDOWS_BITS})
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL windows_zip)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

include(CPack)
