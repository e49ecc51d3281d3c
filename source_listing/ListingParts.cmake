# The files that make up the program, in the order they appear in its
# single-file listing. The build compiles the .cpp files among them; the
# assembler puts the header comment and the system inclusions first, and the
# self-referring definition of the source text follows the first part, the
# frame class.
set(DRENLOW_LISTING_PARTS
    ui/VantrelFrame.h
    ui/EventTable.cpp
    ui/VantrelFrame.cpp
    ui/AppIcon.cpp
    mask/Conversions.cpp
    mask/Synchronisation.cpp
    mask/Handlers.cpp
    source_listing/SourceActions.cpp
    app/FrameShutdown.cpp
    desktop/Support.cpp
    desktop/TopLevelWindow.cpp
    desktop/X11Placement.cpp
    desktop/WaylandWindow.cpp
    desktop/SettingsChangeRelayout.cpp
    desktop/Clipboard.cpp
    desktop/startup/ThemeImageMemo.cpp
    app/VantrelApp.cpp
)
# main(): in the program, not in the library the tests link.
set(DRENLOW_ENTRY_PART app/VantrelApp.cpp)
