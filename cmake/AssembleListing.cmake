# Assembles the single-file listing Drenlow.cpp from the project's sources
# and writes ProgramSource.inc, which embeds it as the program's source text.
# Run at build time: cmake -DSOURCE_DIR=... -DGEN_DIR=... -P AssembleListing.cmake
include("${CMAKE_CURRENT_LIST_DIR}/CheckListing.cmake")
include("${SOURCE_DIR}/source_listing/ListingParts.cmake")

set(resolved "")

# Reads one file, inlining the project's own headers at their include line.
function(drenlow_read_part path out)
    file(READ "${path}" text)
    set(body "")

    # A project header is inlined once, where it is first included; system
    # includes stay where they stand. The embedded text is placed by the
    # caller.
    string(REGEX REPLACE "#pragma once\n" "" text "${text}")
    while(text MATCHES "(^|\n)#include [<\"]")
        string(FIND "${text}" "#include " at)
        string(SUBSTRING "${text}" 0 ${at} before)
        string(APPEND body "${before}")
        string(SUBSTRING "${text}" ${at} -1 text)
        string(FIND "${text}" "\n" eol)
        string(SUBSTRING "${text}" 0 ${eol} line)
        math(EXPR eol "${eol} + 1")
        string(SUBSTRING "${text}" ${eol} -1 text)
        if(line MATCHES "^#include <")
            string(APPEND body "${line}\n")
        elseif(line MATCHES "^#include \"([^\"]+)\"")
            set(name "${CMAKE_MATCH_1}")
            list(FIND resolved "${name}" seen)
            if(seen EQUAL -1 AND NOT name STREQUAL "ProgramSource.inc")
                list(APPEND resolved "${name}")
                set(resolved "${resolved}" PARENT_SCOPE)
                if(EXISTS "${SOURCE_DIR}/${name}")
                    set(header "${SOURCE_DIR}/${name}")
                elseif(EXISTS "${GEN_DIR}/${name}")
                    set(header "${GEN_DIR}/${name}")
                else()
                    message(FATAL_ERROR "${path}: cannot resolve #include \"${name}\"")
                endif()
                drenlow_read_part("${header}" inner)
                set(resolved "${resolved}" PARENT_SCOPE)
                string(APPEND body "${inner}")
            endif()
        endif()
    endwhile()
    string(APPEND body "${text}")
    # Each part starts on its first real line and is separated by one blank.
    string(REGEX REPLACE "^\n+" "" body "${body}")
    string(REGEX REPLACE "\n\n\n+" "\n\n" body "${body}")
    set(${out} "${body}" PARENT_SCOPE)
endfunction()

set(parts "")
foreach(part IN LISTS DRENLOW_LISTING_PARTS)
    list(APPEND resolved "${part}")
    drenlow_read_part("${SOURCE_DIR}/${part}" body)
    string(REGEX REPLACE "\n+$" "\n" body "${body}")
    list(LENGTH parts n)
    set(part_${n} "${body}")
    list(APPEND parts ${n})
endforeach()

file(READ "${GEN_DIR}/ListingHeader.txt" header)
file(READ "${SOURCE_DIR}/source_listing/SelfDefinition.txt" selfDefinition)

set(listing "\n${header}")
foreach(n IN LISTS parts)
    string(APPEND listing "\n${part_${n}}")
    if(n EQUAL 0)
        string(APPEND listing "\n${selfDefinition}")
    endif()
endforeach()

file(WRITE "${GEN_DIR}/Drenlow.cpp.new" "${listing}")
drenlow_check_listing("${GEN_DIR}/Drenlow.cpp.new")
file(RENAME "${GEN_DIR}/Drenlow.cpp.new" "${GEN_DIR}/Drenlow.cpp")

# The embedded definition is the listing's own, with the listing pasted into
# the block and the closing delimiter left intact.
string(REPLACE "R\"SRC(\n\n)SRC\\\"" "R\"SRC(${listing})SRC\"" definition "${selfDefinition}")
string(REGEX REPLACE "\nPaste [^\n]*\n" "\n" definition "${definition}")
file(WRITE "${GEN_DIR}/ProgramSource.inc.new" "${definition}")
file(COPY_FILE "${GEN_DIR}/ProgramSource.inc.new" "${GEN_DIR}/ProgramSource.inc" ONLY_IF_DIFFERENT)
