# Read by cpack before it packs. Without a SOURCE_DATE_EPOCH of the caller's,
# the package's time is that of the last commit of the source tree, or, when
# git does not track it, that of the newest changelog entry: two packs of one
# commit then give the same bytes, wherever and whenever they are made.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    find_program(drenlow_git git)
    set(drenlow_commit_time "")
    if(drenlow_git)
        execute_process(
            COMMAND "${drenlow_git}" -C "${CPACK_DRENLOW_SOURCE_DIR}" log -1 --format=%ct -- .
            OUTPUT_VARIABLE drenlow_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET)
    endif()
    if(drenlow_commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${drenlow_commit_time}")
    else()
        set(ENV{SOURCE_DATE_EPOCH} "${CPACK_DRENLOW_CHANGELOG_TIME}")
    endif()
endif()
