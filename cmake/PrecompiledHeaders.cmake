# The toolkit's headers are most of what every file compiles. They are parsed
# once per build into precompiled headers, which the program's files and the
# test programs reuse. -DDRENLOW_PRECOMPILE=OFF builds without them, to find
# a file that compiles only because the precompiled header came first.
option(DRENLOW_PRECOMPILE "Precompile the toolkit's headers" ON)

if(DRENLOW_PRECOMPILE)
    add_library(drenlow_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/PrecompiledToolkit.cpp")
    target_link_libraries(drenlow_pch PRIVATE drenlow_wx drenlow_warnings)
    target_precompile_headers(drenlow_pch PRIVATE <wx/wx.h>)
endif()

# drenlow_precompile_toolkit(<target>): <target> compiles with the shared
# precompiled toolkit headers. Its compile options must match the program's.
function(drenlow_precompile_toolkit target)
    if(DRENLOW_PRECOMPILE)
        target_precompile_headers(${target} REUSE_FROM drenlow_pch)
    endif()
endfunction()
