# SPDX-License-Identifier: MIT
# Run by CPack between the staged install and the packing: the Debian
# package's Depends and Recommends, from dpkg-shlibdeps. The libraries of
# the programs and of the display modules that default sessions load (the
# Wayland display's) are Depends; those of the modules in
# CPACK_QUORVEL_RECOMMENDED_MODULES (SDL2 and what it links, for the console
# and QUORVEL_DISPLAY=sdl) are Recommends, so that the package installs where
# SDL is not wanted, and the program then says in one line that the console
# display needs SDL2.
# dpkg-shlibdeps leaves out of Recommends what Depends already names.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(arguments "")
set(required ${CPACK_QUORVEL_PROGRAMS} ${CPACK_QUORVEL_MODULES})
list(REMOVE_ITEM required ${CPACK_QUORVEL_RECOMMENDED_MODULES})
foreach(file IN LISTS required)
    list(APPEND arguments -e${file})
endforeach()
list(APPEND arguments -dRecommends)
foreach(file IN LISTS CPACK_QUORVEL_RECOMMENDED_MODULES)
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
