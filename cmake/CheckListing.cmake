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

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    drenlow_check_listing("${LISTING}")
endif()
