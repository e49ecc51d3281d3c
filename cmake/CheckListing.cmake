# Run as a script: cmake -DLISTING=<file> -P CheckListing.cmake checks the
# listing's bytes; with -DBUILD_IN=<dir> [-DWITH_GTK=ON] it builds it.

# drenlow_check_listing(<file>): stops the build unless <file> is a listing
# the program can carry and show: valid UTF-8 with no NUL, CR or tab, ending
# in a line feed, and never closing the raw literal that holds it.
function(drenlow_check_listing file)
    file(SIZE "${file}" byteCount)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR hexBytes "${hexLength} / 2")
    if(NOT hexBytes EQUAL byteCount OR byteCount EQUAL 0)
        message(FATAL_ERROR "${file}: listing is empty or unreadable")
    endif()

    # One byte per token, so every match below starts on a byte boundary.
    string(REGEX REPLACE "(..)" "\\1 " tokens "${hex}")

    foreach(forbidden "00:a NUL byte" "0d:a carriage return" "09:a tab")
        string(REPLACE ":" ";" pair "${forbidden}")
        list(GET pair 0 byte)
        list(GET pair 1 what)
        string(FIND " ${tokens}" " ${byte} " at)
        if(NOT at EQUAL -1)
            math(EXPR offset "${at} / 3")
            message(FATAL_ERROR "${file}: listing holds ${what} at byte ${offset}")
        endif()
    endforeach()

    string(LENGTH "${tokens}" tokenLength)
    math(EXPR lastAt "${tokenLength} - 3")
    string(SUBSTRING "${tokens}" ${lastAt} 3 lastByte)
    if(NOT lastByte STREQUAL "0a ")
        message(FATAL_ERROR "${file}: listing does not end with a line feed")
    endif()

    # )SRC" would end the raw literal that carries the listing.
    string(FIND "${tokens}" "29 53 52 43 22 " at)
    if(NOT at EQUAL -1)
        math(EXPR offset "${at} / 3")
        message(FATAL_ERROR
            "${file}: listing holds the literal's closing delimiter at byte ${offset}")
    endif()

    # Remove every well-formed UTF-8 sequence; anything left is malformed.
    set(c "[89ab][0-9a-f] ")
    set(wellFormed
        "[0-7][0-9a-f] "
        "c[2-9a-f] ${c}" "d[0-9a-f] ${c}"
        "e0 [ab][0-9a-f] ${c}" "e[1-9a-cef] ${c}${c}" "ed [89][0-9a-f] ${c}"
        "f0 [9ab][0-9a-f] ${c}${c}" "f[1-3] ${c}${c}${c}" "f4 8[0-9a-f] ${c}${c}")
    list(JOIN wellFormed "|" pattern)
    string(REGEX REPLACE "(${pattern})" "" rest "${tokens}")
    if(NOT rest STREQUAL "")
        string(SUBSTRING "${rest}" 0 12 badBytes)
        message(FATAL_ERROR
            "${file}: listing is not valid UTF-8 (malformed bytes, in hex: ${badBytes}...)")
    endif()
endfunction()

# drenlow_follow_listing(<listing text> <out>): the program its reader
# makes of the listing, as the listing asks: the listing pasted, unchanged,
# into the empty block, the backslash before the block's closing quote gone
# and the one line that asks for this deleted.
function(drenlow_follow_listing text out)
    set(request "Paste the source code, unchanged, into the block below")
    set(emptyBlock "R\"SRC(\n\n)SRC\\\";")
    string(FIND "${text}" "${request}" requestAt)
    string(FIND "${text}" "${emptyBlock}" blockAt)
    if(requestAt EQUAL -1 OR blockAt EQUAL -1 OR blockAt LESS requestAt)
        message(FATAL_ERROR "the listing holds no request followed by an empty block")
    endif()
    string(SUBSTRING "${text}" 0 ${requestAt} before)
    string(FIND "${before}" "\n" lineStart REVERSE)
    math(EXPR lineStart "${lineStart} + 1")
    string(SUBSTRING "${text}" 0 ${lineStart} head)
    string(SUBSTRING "${text}" ${requestAt} -1 rest)
    string(FIND "${rest}" "\n" lineEnd)
    math(EXPR lineEnd "${lineEnd} + 1")
    string(SUBSTRING "${rest}" ${lineEnd} -1 tail)
    string(REPLACE "${emptyBlock}" "R\"SRC(${text})SRC\";" tail "${tail}")
    set(${out} "${head}${tail}" PARENT_SCOPE)
endfunction()

# drenlow_build_listing(<file> <dir> <with GTK>): stops the build unless the
# program made of the listing builds, in <dir>, with the GNU/Linux command
# line its header gives; with GTK, with GTK's own flags added, which bring
# the desktop layer in.
function(drenlow_build_listing file dir withGtk)
    file(READ "${file}" text)
    string(FIND "${text}" "Build on GNU/Linux" sectionAt)
    if(sectionAt EQUAL -1)
        message(FATAL_ERROR "${file}: the listing's header gives no GNU/Linux command line")
    endif()
    string(SUBSTRING "${text}" ${sectionAt} -1 section)
    if(NOT section MATCHES "\n \\*     ([^\n]+)")
        message(FATAL_ERROR "${file}: the listing's header gives no GNU/Linux command line")
    endif()
    set(command "${CMAKE_MATCH_1}")
    if(withGtk)
        string(APPEND command " $(pkg-config --cflags --libs gtk+-3.0)")
    endif()
    drenlow_follow_listing("${text}" program)
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}")
    file(WRITE "${dir}/Drenlow.cpp" "${program}")
    execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${dir}"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 600)
    if(NOT status EQUAL 0 OR NOT EXISTS "${dir}/Drenlow")
        message(FATAL_ERROR "${file}: the program made of the listing does not build "
            "(${status}) with\n  ${command}\n${output}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(DEFINED BUILD_IN)
        drenlow_build_listing("${LISTING}" "${BUILD_IN}" "${WITH_GTK}")
    else()
        drenlow_check_listing("${LISTING}")
    endif()
endif()
