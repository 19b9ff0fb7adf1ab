# SPDX-License-Identifier: MIT
# Run by CPack between the staged install and the packing: strips the
# programs and the display modules as Debian's dh_strip does, debugging
# symbols and the .comment and .note sections (compiler versions) with them,
# and shared objects of every symbol that linking them does not need.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
if(NOT CPACK_QUORVEL_STRIP)
    message(FATAL_ERROR "no strip program to strip the package's binaries with (package binutils)")
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(file IN LISTS CPACK_QUORVEL_PROGRAMS CPACK_QUORVEL_MODULES)
    set(options --remove-section=.comment --remove-section=.note)
    list(FIND CPACK_QUORVEL_MODULES "${file}" module)
    if(module GREATER -1)
        list(APPEND options --strip-unneeded)
    endif()
    execute_process(COMMAND ${CPACK_QUORVEL_STRIP} ${options} "${root}/${file}"
        RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "strip ${file} failed: ${errors}")
    endif()
endforeach()
