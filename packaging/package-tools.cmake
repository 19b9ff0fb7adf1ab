# SPDX-License-Identifier: MIT
# Run by CPack before it makes a package. The Debian package's dependencies
# come from dpkg-shlibdeps (package dpkg-dev), which package-depends.cmake
# runs on the programs and the module; without it, CPack would make a
# package that depends on nothing. Refuse instead, saying what to install.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(QUORVEL_SHLIBDEPS dpkg-shlibdeps)
    find_program(QUORVEL_FILE file)
    if(NOT QUORVEL_SHLIBDEPS OR NOT QUORVEL_FILE)
        message(FATAL_ERROR "making the Debian package needs dpkg-shlibdeps and file: "
                            "apt-get install dpkg-dev file")
    endif()
endif()
