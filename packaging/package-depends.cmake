# SPDX-License-Identifier: MIT
# Run by CPack between the staged install and the packing: the Debian
# package's Depends and Recommends, from dpkg-shlibdeps. The programs'
# libraries are Depends; the libraries of the display modules that only some
# sessions load (SDL2 and what it links, for the console and Wayland) are
# Recommends, so that the package installs where SDL is not wanted, and the
# program then says in one line that the console display needs SDL2.
# dpkg-shlibdeps leaves out of Recommends what Depends already names.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(arguments "")
foreach(file IN LISTS CPACK_QUORVEL_PROGRAMS)
    list(APPEND arguments -e${file})
endforeach()
list(APPEND arguments -dRecommends)
foreach(file IN LISTS CPACK_QUORVEL_MODULES)
    list(APPEND arguments -e${file})
endforeach()
foreach(file IN LISTS CPACK_QUORVEL_PROGRAMS CPACK_QUORVEL_MODULES)
    if(NOT EXISTS "${root}/${file}")
        message(FATAL_ERROR "the package has no ${file} to compute its dependencies from")
    endif()
endforeach()
# dpkg-shlibdeps wants a debian/control in the folder it runs in, and finds
# the package's root by its DEBIAN folder.
file(WRITE "${root}/debian/control" "")
file(MAKE_DIRECTORY "${root}/DEBIAN")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-shlibdeps -O ${arguments}
    WORKING_DIRECTORY "${root}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${root}/debian" "${root}/DEBIAN")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" found "${output}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" found "${output}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
if(NOT CPACK_DEBIAN_PACKAGE_DEPENDS)
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies: ${output}")
endif()
