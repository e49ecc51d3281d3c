# The files that make up the single-file listing, in the order they appear
# in it. The assembler puts the header comment and the system inclusions
# first; the self-referring definition of the source text follows the first
# part, the frame class.
set(DRENLOW_LISTING_PARTS
    ui/VantrelFrame.h
    ui/EventTable.cpp
    ui/VantrelFrame.cpp
    ui/Accessibility.cpp
    ui/AppIcon.cpp
    ui/WindowPlacement.cpp
    ui/WaylandWindowSize.cpp
    mask/Conversions.cpp
    mask/Synchronisation.cpp
    mask/Handlers.cpp
    source_listing/PrimaryClaimGuard.cpp
    source_listing/GtkClipboardText.cpp
    source_listing/SourceActions.cpp
    app/FrameShutdown.cpp
    app/DesktopIdentity.cpp
    app/VantrelApp.cpp
)
