# The toolkit's headers are most of what every file compiles. They are parsed
# once per build into one precompiled header, which the program's files and
# the test programs reuse. -DDRENLOW_PRECOMPILE=OFF builds without it, to find
# a file that compiles only because the precompiled header came first.
option(DRENLOW_PRECOMPILE "Precompile the toolkit's headers" ON)

if(DRENLOW_PRECOMPILE)
    add_library(drenlow_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/Precompiled.cpp")
    target_link_libraries(drenlow_pch PRIVATE drenlow_wx drenlow_warnings)
    target_precompile_headers(drenlow_pch PRIVATE <wx/wx.h>)
endif()

# drenlow_use_precompiled(<target>): <target> compiles with the precompiled
# toolkit header. Its compile options must match the ones that header was
# made with, or the compiler rejects it (-Winvalid-pch).
function(drenlow_use_precompiled target)
    if(DRENLOW_PRECOMPILE)
        target_precompile_headers(${target} REUSE_FROM drenlow_pch)
    endif()
endfunction()
