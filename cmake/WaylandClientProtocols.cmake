# SPDX-License-Identifier: MIT
# quorvel_wayland_protocols(TARGET XML...): generates the client header and
# code of each Wayland protocol file with wayland-scanner at build time and
# adds them to TARGET (with their folder on its include path). A relative
# XML path is taken in the wayland-protocols package's folder.
find_package(PkgConfig REQUIRED)
pkg_get_variable(QUORVEL_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(QUORVEL_WAYLAND_SCANNER_FROM_PKG wayland-scanner wayland_scanner)
find_program(QUORVEL_WAYLAND_SCANNER NAMES wayland-scanner HINTS "${QUORVEL_WAYLAND_SCANNER_FROM_PKG}")

function(quorvel_wayland_protocols target)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}-protocols)
    file(MAKE_DIRECTORY ${generated})
    foreach(protocol ${ARGN})
        if(IS_ABSOLUTE ${protocol})
            set(xml ${protocol})
        else()
            set(xml ${QUORVEL_WAYLAND_PROTOCOLS_DIR}/${protocol})
        endif()
        get_filename_component(name ${protocol} NAME_WE)
        add_custom_command(
            OUTPUT ${generated}/${name}-client-protocol.h ${generated}/${name}-protocol.c
            COMMAND ${QUORVEL_WAYLAND_SCANNER} client-header ${xml} ${generated}/${name}-client-protocol.h
            COMMAND ${QUORVEL_WAYLAND_SCANNER} private-code ${xml} ${generated}/${name}-protocol.c
            DEPENDS ${xml}
            COMMENT "Generating the Wayland protocol ${name} for ${target}"
            VERBATIM)
        target_sources(${target} PRIVATE ${generated}/${name}-client-protocol.h ${generated}/${name}-protocol.c)
    endforeach()
    target_include_directories(${target} PRIVATE ${generated})
endfunction()
