# Assembles the single-file listing Drenlow.cpp from the project's sources
# and writes ProgramSource.inc, which embeds it as the program's source text.
# Run at build time: cmake -DSOURCE_DIR=... -DGEN_DIR=... [-DSTAMP=...]
#     [-DDEPFILE=...] -P AssembleListing.cmake
# Both files are rewritten only when their text changes, so that what
# compiles or reads them is not redone for nothing; STAMP is touched on every
# run instead, for the build to see the assembly done. With DEPFILE it also
# writes every file it read there, in make's form (the stamp depending on
# them), so that an edit to an inlined header reassembles the listing too.
include("${CMAKE_CURRENT_LIST_DIR}/CheckListing.cmake")
include("${SOURCE_DIR}/source_listing/ListingParts.cmake")
if(DEPFILE AND NOT STAMP)
    message(FATAL_ERROR "DEPFILE needs STAMP, the output its rule names")
endif()

# Project headers already inlined, and the system headers gathered for the
# listing's one block of inclusions, in the order first met.
set(resolved "")
set(inputs "")
set(toolkitIncludes "")
set(otherIncludes "")

# Reads one file line by line (never as a CMake list: the code is full of
# semicolons). A project header is inlined once, where it is first
# included; a system inclusion outside any #if moves to the listing's top,
# one inside stays where it stands, as it only counts there.
function(drenlow_read_part path out)
    file(READ "${path}" text)
    list(APPEND inputs "${path}")
    set(body "")
    set(depth 0)
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n" eol)
        if(eol EQUAL -1)
            set(line "${text}")
            set(text "")
        else()
            string(SUBSTRING "${text}" 0 ${eol} line)
            math(EXPR eol "${eol} + 1")
            string(SUBSTRING "${text}" ${eol} -1 text)
        endif()

        if(line MATCHES "^#[ ]*if")
            math(EXPR depth "${depth} + 1")
        elseif(line MATCHES "^#[ ]*endif")
            math(EXPR depth "${depth} - 1")
        endif()

        if(line STREQUAL "#pragma once")
            continue()
        elseif(line MATCHES "^#include <([^>]+)>" AND depth EQUAL 0)
            if(CMAKE_MATCH_1 MATCHES "^wx/")
                set(group toolkitIncludes)
            else()
                set(group otherIncludes)
            endif()
            list(FIND ${group} "${line}" seen)
            if(seen EQUAL -1)
                list(APPEND ${group} "${line}")
                set(${group} "${${group}}" PARENT_SCOPE)
            endif()
        elseif(line MATCHES "^#include \"([^\"]+)\"")
            set(name "${CMAKE_MATCH_1}")
            list(FIND resolved "${name}" seen)
            # The embedded text is the listing's own; its definition is
            # placed by the caller.
            if(seen EQUAL -1 AND NOT name STREQUAL "ProgramSource.inc")
                list(APPEND resolved "${name}")
                if(EXISTS "${SOURCE_DIR}/${name}")
                    set(header "${SOURCE_DIR}/${name}")
                elseif(EXISTS "${GEN_DIR}/${name}")
                    set(header "${GEN_DIR}/${name}")
                else()
                    message(FATAL_ERROR "${path}: cannot resolve #include \"${name}\"")
                endif()
                drenlow_read_part("${header}" inner)
                string(APPEND body "\n${inner}\n")
            endif()
        else()
            string(APPEND body "${line}\n")
        endif()
    endwhile()
    # Each part starts on its first real line, ends with one line feed and
    # has never more than one blank line in a row.
    string(REGEX REPLACE "^\n+" "" body "${body}")
    string(REGEX REPLACE "\n\n\n+" "\n\n" body "${body}")
    string(REGEX REPLACE "\n+$" "\n" body "${body}")
    set(resolved "${resolved}" PARENT_SCOPE)
    set(inputs "${inputs}" PARENT_SCOPE)
    set(toolkitIncludes "${toolkitIncludes}" PARENT_SCOPE)
    set(otherIncludes "${otherIncludes}" PARENT_SCOPE)
    set(${out} "${body}" PARENT_SCOPE)
endfunction()

set(parts "")
foreach(part IN LISTS DRENLOW_LISTING_PARTS)
    list(APPEND resolved "${part}")
    drenlow_read_part("${SOURCE_DIR}/${part}" body)
    list(LENGTH parts n)
    set(part_${n} "${body}")
    list(APPEND parts ${n})
endforeach()

file(READ "${GEN_DIR}/ListingHeader.txt" header)
file(READ "${SOURCE_DIR}/source_listing/SelfDefinition.txt" selfDefinition)

list(JOIN toolkitIncludes "\n" toolkitBlock)
list(JOIN otherIncludes "\n" otherBlock)
set(listing "\n${header}\n${toolkitBlock}\n")
if(NOT otherBlock STREQUAL "")
    string(APPEND listing "\n${otherBlock}\n")
endif()
foreach(n IN LISTS parts)
    if(NOT part_${n} STREQUAL "")
        string(APPEND listing "\n${part_${n}}")
    endif()
    # The source text is defined right after the class, as the first thing
    # the program's own code holds.
    if(n EQUAL 0)
        string(APPEND listing "\n${selfDefinition}")
    endif()
endforeach()

file(WRITE "${GEN_DIR}/Drenlow.cpp.new" "${listing}")
drenlow_check_listing("${GEN_DIR}/Drenlow.cpp.new")
file(COPY_FILE "${GEN_DIR}/Drenlow.cpp.new" "${GEN_DIR}/Drenlow.cpp" ONLY_IF_DIFFERENT)
file(REMOVE "${GEN_DIR}/Drenlow.cpp.new")

# The embedded definition is what the listing asks its reader to make of the
# stored one: the listing pasted into the block, the backslash gone and the
# request itself deleted.
set(emptyBlock "R\"SRC(\n\n)SRC\\\";")
string(FIND "${selfDefinition}" "${emptyBlock}" blockAt)
if(blockAt EQUAL -1)
    message(FATAL_ERROR "SelfDefinition.txt: no empty block R\"SRC( )SRC\\\" to paste into")
endif()
# The request goes first: the pasted listing holds the same line.
string(REGEX REPLACE "\nPaste [^\n]*\n" "\n" definition "${selfDefinition}")
string(REPLACE "${emptyBlock}" "R\"SRC(${listing})SRC\";" definition "${definition}")
file(WRITE "${GEN_DIR}/ProgramSource.inc.new" "${definition}")
file(COPY_FILE "${GEN_DIR}/ProgramSource.inc.new" "${GEN_DIR}/ProgramSource.inc" ONLY_IF_DIFFERENT)
file(REMOVE "${GEN_DIR}/ProgramSource.inc.new")

if(DEPFILE)
    list(APPEND inputs "${GEN_DIR}/ListingHeader.txt"
        "${SOURCE_DIR}/source_listing/SelfDefinition.txt"
        "${SOURCE_DIR}/source_listing/ListingParts.cmake"
        "${CMAKE_CURRENT_LIST_DIR}/AssembleListing.cmake"
        "${CMAKE_CURRENT_LIST_DIR}/CheckListing.cmake")
    list(REMOVE_DUPLICATES inputs)
    set(rule "${STAMP}:")
    foreach(input IN LISTS inputs)
        string(REPLACE " " "\\ " input "${input}")
        string(APPEND rule " \\\n  ${input}")
    endforeach()
    file(WRITE "${DEPFILE}.new" "${rule}\n")
    file(COPY_FILE "${DEPFILE}.new" "${DEPFILE}" ONLY_IF_DIFFERENT)
    file(REMOVE "${DEPFILE}.new")
endif()

if(STAMP)
    file(TOUCH "${STAMP}")
endif()
