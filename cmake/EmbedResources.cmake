# SPDX-License-Identifier: MIT
# Embeds the resources that a resource script lists into a C++ source, so that the
# Linux build carries the same strings, icon, bitmaps and manifest as the Windows
# executable. The .rc stays the single list: its STRINGTABLE entries, its ICON and
# BITMAP lines and its type-24 manifest line are read here, with the numbers of the
# identifiers taken from the #define lines of the headers it includes.
#
# Each resource is stored as a Windows resource compiler stores it: a bitmap is the
# .bmp file without its 14-byte file header; an icon file becomes one icon-group
# resource (its directory, whose entries carry image numbers instead of file offsets)
# and one icon resource per image, numbered 1, 2, ... across the script; each string
# is one entry of its own number holding its text without NUL.
#
# In a project:  quorvel_embed_resources(<target> <rc-file>)
#   defines the static library <target> built from the generated source and
#   regenerates it whenever the script, a header it includes or a listed file changes;
#                quorvel_rc_object_depends(<rc-file>)
#   makes the Windows objects compiled from the script depend on the files it lists.
# As a script:   cmake -DRC_FILE=<rc> -DOUTPUT=<cpp> -P EmbedResources.cmake

set(QUORVEL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# Fails with one line naming the script and line.
function(_qr_fail rcFile lineNumber message)
    message(FATAL_ERROR "${rcFile}:${lineNumber}: ${message}")
endfunction()

# Reads the numeric #define lines of a header into variables _qr_id_<NAME> of the caller.
macro(_qr_read_defines header)
    file(STRINGS "${header}" _qr_defineLines REGEX "^[ \t]*#[ \t]*define[ \t]")
    foreach(_qr_line IN LISTS _qr_defineLines)
        if(_qr_line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)[ \t]*(//.*)?$")
            set(_qr_id_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
        endif()
    endforeach()
endmacro()

# Sets outVar to the number that the token stands for: a decimal number or a #defined name.
macro(_qr_resolve_id token outVar)
    if("${token}" MATCHES "^[0-9]+$")
        set(${outVar} ${token})
    elseif(DEFINED _qr_id_${token})
        set(${outVar} ${_qr_id_${token}})
    else()
        _qr_fail("${_qr_rc}" ${_qr_lineNumber} "unknown resource identifier '${token}'")
    endif()
endmacro()

# Parses the script. Sets, in the caller:
#   <prefix>_ENTRIES: one "kind|type|id|value" per resource, in script order
#                     (kind: string, file or icon; value: the text or the file's path)
#   <prefix>_FILES:   every header and resource file that the script reads
function(quorvel_parse_rc rcFile prefix)
    set(_qr_rc "${rcFile}")
    get_filename_component(rcDir "${rcFile}" DIRECTORY)
    file(STRINGS "${rcFile}" lines)
    set(entries)
    set(files)
    set(inStringTable OFF)
    set(inBlock OFF)
    set(_qr_lineNumber 0)
    foreach(rawLine IN LISTS lines)
        math(EXPR _qr_lineNumber "${_qr_lineNumber} + 1")
        string(REPLACE "\r" "" line "${rawLine}")
        string(REGEX REPLACE "^[ \t]*//.*$" "" line "${line}")
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        endif()
        if(line MATCHES "^#[ \t]*include[ \t]+\"([^\"]+)\"$")
            set(header "${rcDir}/${CMAKE_MATCH_1}")
            if(NOT EXISTS "${header}")
                _qr_fail("${rcFile}" ${_qr_lineNumber} "cannot find included file '${CMAKE_MATCH_1}'")
            endif()
            _qr_read_defines("${header}")
            list(APPEND files "${header}")
        elseif(line MATCHES "^LANGUAGE[ \t]")
            # One language per resource: the lookup does not need it.
        elseif(line STREQUAL "STRINGTABLE")
            set(inStringTable ON)
        elseif(inStringTable AND line MATCHES "^(BEGIN|{)$")
            set(inBlock ON)
        elseif(inBlock AND line MATCHES "^(END|})$")
            set(inStringTable OFF)
            set(inBlock OFF)
        elseif(inBlock)
            if(NOT line MATCHES "^([A-Za-z_0-9]+)[ \t]*,?[ \t]*\"([^\"\\\\;|]*)\"$")
                _qr_fail("${rcFile}" ${_qr_lineNumber}
                    "expected a string entry ID \"text\" (without escapes, ';' or '|')")
            endif()
            set(token "${CMAKE_MATCH_1}")
            set(text "${CMAKE_MATCH_2}")
            _qr_resolve_id("${token}" id)
            list(APPEND entries "string|6|${id}|${text}")
        elseif(line MATCHES "^([A-Za-z_0-9]+)[ \t]+(ICON|BITMAP|24|RT_MANIFEST)[ \t]+\"([^\"]+)\"$")
            set(token "${CMAKE_MATCH_1}")
            set(typeName "${CMAKE_MATCH_2}")
            set(fileName "${CMAKE_MATCH_3}")
            _qr_resolve_id("${token}" id)
            set(kind file)
            if(typeName STREQUAL "ICON")
                set(kind icon)
                set(type 14)
            elseif(typeName STREQUAL "BITMAP")
                set(type 2)
            else()
                set(type 24)
            endif()
            set(path "${rcDir}/${fileName}")
            if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
                _qr_fail("${rcFile}" ${_qr_lineNumber} "cannot find resource file '${fileName}'")
            endif()
            list(APPEND entries "${kind}|${type}|${id}|${path}")
            list(APPEND files "${path}")
        else()
            _qr_fail("${rcFile}" ${_qr_lineNumber} "unsupported line: ${line}")
        endif()
    endforeach()
    if(inStringTable)
        _qr_fail("${rcFile}" ${_qr_lineNumber} "STRINGTABLE without END")
    endif()
    set(${prefix}_ENTRIES "${entries}" PARENT_SCOPE)
    set(${prefix}_FILES "${files}" PARENT_SCOPE)
endfunction()

# Sets outVar to the little-endian unsigned number of `count` bytes at byte `offset` of hex.
function(_qr_hex_uint hex offset count outVar)
    set(value "")
    set(i ${count})
    while(i GREATER 0)
        math(EXPR i "${i} - 1")
        math(EXPR at "(${offset} + ${i}) * 2")
        string(SUBSTRING "${hex}" ${at} 2 byte)
        string(APPEND value "${byte}")
    endwhile()
    math(EXPR value "0x${value}")
    set(${outVar} ${value} PARENT_SCOPE)
endfunction()

# Writes the generated source for the script rcFile to output, whole or not at all.
function(quorvel_write_embedded_resources rcFile output)
    quorvel_parse_rc("${rcFile}" rc)
    set(arrays "")
    set(table "")
    set(index 0)
    set(nextIconImage 1)
    # Appends one resource from hex bytes: sets arrays and table in the caller.
    macro(_qr_add type id hex)
        string(LENGTH "${hex}" _qr_hexLength)
        math(EXPR _qr_size "${_qr_hexLength} / 2")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _qr_bytes "${hex}")
        string(REGEX REPLACE "((0x..,){16})" "\\1\n    " _qr_bytes "${_qr_bytes}")
        if(_qr_size EQUAL 0)
            set(_qr_bytes "0")
        endif()
        string(APPEND arrays "const unsigned char kResource${index}[] = {\n    ${_qr_bytes}};\n")
        string(APPEND table "    {${type}, ${id}, kResource${index}, ${_qr_size}},\n")
        math(EXPR index "${index} + 1")
    endmacro()

    foreach(entry IN LISTS rc_ENTRIES)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 kind)
        list(GET fields 1 type)
        list(GET fields 2 id)
        list(SUBLIST fields 3 -1 valueParts)
        string(REPLACE ";" "|" value "${valueParts}")
        if(kind STREQUAL "string")
            string(HEX "${value}" hex)
            _qr_add(${type} ${id} "${hex}")
        elseif(type EQUAL 2)
            file(READ "${value}" hex HEX)
            string(SUBSTRING "${hex}" 0 4 signature)
            if(NOT signature STREQUAL "424d")
                message(FATAL_ERROR "${value}: not a BMP file")
            endif()
            string(SUBSTRING "${hex}" 28 -1 hex)
            _qr_add(${type} ${id} "${hex}")
        elseif(kind STREQUAL "icon")
            file(READ "${value}" hex HEX)
            string(LENGTH "${hex}" fileLength)
            math(EXPR fileSize "${fileLength} / 2")
            if(fileSize LESS 6)
                message(FATAL_ERROR "${value}: not an icon file")
            endif()
            _qr_hex_uint("${hex}" 2 2 iconType)
            _qr_hex_uint("${hex}" 4 2 imageCount)
            math(EXPR directoryEnd "6 + 16 * ${imageCount}")
            if(NOT iconType EQUAL 1 OR imageCount EQUAL 0 OR directoryEnd GREATER fileSize)
                message(FATAL_ERROR "${value}: not an icon file")
            endif()
            string(SUBSTRING "${hex}" 0 12 group)
            set(images)
            math(EXPR last "${imageCount} - 1")
            foreach(image RANGE ${last})
                math(EXPR entryAt "6 + 16 * ${image}")
                _qr_hex_uint("${hex}" ${entryAt}+8 4 imageSize)
                _qr_hex_uint("${hex}" ${entryAt}+12 4 imageOffset)
                math(EXPR imageEnd "${imageOffset} + ${imageSize}")
                if(imageEnd GREATER fileSize)
                    message(FATAL_ERROR "${value}: icon image ${image} lies past the end of the file")
                endif()
                math(EXPR entryHexAt "${entryAt} * 2")
                string(SUBSTRING "${hex}" ${entryHexAt} 24 entryHex)
                math(EXPR idHex "${nextIconImage}" OUTPUT_FORMAT HEXADECIMAL)
                string(REGEX REPLACE "^0x" "" idHex "${idHex}")
                string(LENGTH "${idHex}" idDigits)
                while(idDigits LESS 4)
                    string(PREPEND idHex "0")
                    math(EXPR idDigits "${idDigits} + 1")
                endwhile()
                string(SUBSTRING "${idHex}" 2 2 idLow)
                string(SUBSTRING "${idHex}" 0 2 idHigh)
                string(TOLOWER "${entryHex}${idLow}${idHigh}" entryHex)
                string(APPEND group "${entryHex}")
                math(EXPR imageHexAt "${imageOffset} * 2")
                math(EXPR imageHexSize "${imageSize} * 2")
                string(SUBSTRING "${hex}" ${imageHexAt} ${imageHexSize} imageHex)
                list(APPEND images "${nextIconImage}:${imageHex}")
                math(EXPR nextIconImage "${nextIconImage} + 1")
            endforeach()
            _qr_add(14 ${id} "${group}")
            foreach(image IN LISTS images)
                string(REGEX MATCH "^([0-9]+):(.*)$" unused "${image}")
                _qr_add(3 ${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
            endforeach()
        else()
            file(READ "${value}" hex HEX)
            _qr_add(${type} ${id} "${hex}")
        endif()
    endforeach()

    get_filename_component(rcName "${rcFile}" NAME)
    set(source "// Generated from ${rcName} at build time; edit the resource script instead.
#include \"resources.h\"

namespace quorvel::platform {

namespace {
${arrays}}  // namespace

const EmbeddedResource kEmbeddedResources[] = {
${table}};

const size_t kEmbeddedResourceCount = sizeof(kEmbeddedResources) / sizeof(kEmbeddedResources[0]);

// The resource of this type and number, or null.
const EmbeddedResource* FindEmbeddedResource(int type, int id) {
    for (size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        if (kEmbeddedResources[i].type == type && kEmbeddedResources[i].id == id) {
            return &kEmbeddedResources[i];
        }
    }
    return nullptr;
}

}  // namespace quorvel::platform
")
    file(WRITE "${output}.tmp" "${source}")
    file(RENAME "${output}.tmp" "${output}")
endfunction()

# Defines the static library `target` from the resources that rcFile lists.
function(quorvel_embed_resources target rcFile)
    quorvel_parse_rc("${rcFile}" rc)
    # A new line in the script may name a new file: parse it again at configure time.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rcFile}")
    get_filename_component(rcName "${rcFile}" NAME_WE)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${rcName}_embedded.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -DRC_FILE=${rcFile} -DOUTPUT=${output} -P "${QUORVEL_EMBED_SCRIPT}"
        DEPENDS "${rcFile}" ${rc_FILES} "${QUORVEL_EMBED_SCRIPT}"
        COMMENT "Embedding the resources of ${rcName}.rc"
        VERBATIM)
    add_library(${target} STATIC "${output}")
endfunction()

# Sets OBJECT_DEPENDS of the source rcFile, in `directory` and every directory
# below it, to the files that the script names.
function(_qr_set_rc_depends rcFile directory files)
    set_source_files_properties("${rcFile}" DIRECTORY "${directory}" PROPERTIES OBJECT_DEPENDS "${files}")
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _qr_set_rc_depends("${rcFile}" "${subdirectory}" "${files}")
    endforeach()
endfunction()

# A resource compiler's dependency scan follows #include lines only, not the
# files of ICON, BITMAP and manifest lines: makes every object compiled from
# rcFile, in any directory of the project, depend on those files too. Runs when
# the whole project has been read, as the targets that compile the script may
# come later than this call.
function(quorvel_rc_object_depends rcFile)
    quorvel_parse_rc("${rcFile}" rc)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rcFile}")
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL
        _qr_set_rc_depends [[${rcFile}]] [[${CMAKE_SOURCE_DIR}]] [[${rc_FILES}]])")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT RC_FILE OR NOT OUTPUT)
        message(FATAL_ERROR "usage: cmake -DRC_FILE=<rc> -DOUTPUT=<cpp> -P EmbedResources.cmake")
    endif()
    quorvel_write_embedded_resources("${RC_FILE}" "${OUTPUT}")
endif()
