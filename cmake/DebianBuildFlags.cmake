# SPDX-License-Identifier: MIT
# Debian's compiler and linker flags for the package build: dpkg-buildflags
# with every hardening feature (format checks, _FORTIFY_SOURCE, the strong
# stack protector, PIE, RELRO with BIND_NOW), as a Debian package build
# passes them. dh passes them itself in the environment, so the Debian
# source package turns this off. Included before the targets are defined.
include_guard(GLOBAL)
option(QUORVEL_DEBIAN_BUILDFLAGS "Compile and link with dpkg-buildflags' flags, hardening=+all" OFF)
if(NOT QUORVEL_DEBIAN_BUILDFLAGS OR WIN32 OR EMSCRIPTEN)
    return()
endif()
find_program(QUORVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QUORVEL_DPKG_BUILDFLAGS)
    message(STATUS "No dpkg-buildflags (package dpkg-dev): the compiler's own flags, without Debian's hardening")
    return()
endif()
# dpkg-buildflags maps the folder it runs in to "." in the debugging data.
function(quorvel_debian_flags name out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${QUORVEL_DPKG_BUILDFLAGS} --get ${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
    endif()
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()
quorvel_debian_flags(CPPFLAGS cppflags)
quorvel_debian_flags(CFLAGS cflags)
quorvel_debian_flags(CXXFLAGS cxxflags)
quorvel_debian_flags(LDFLAGS ldflags)
set(CMAKE_C_FLAGS "${cppflags} ${cflags} ${CMAKE_C_FLAGS}")
set(CMAKE_CXX_FLAGS "${cppflags} ${cxxflags} ${CMAKE_CXX_FLAGS}")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS "${ldflags} ${CMAKE_${kind}_LINKER_FLAGS}")
endforeach()
