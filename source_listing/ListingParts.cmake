# The files that make up the single-file listing, in the order they appear
# in it. The header comes first; the self-referring definition of the
# source text is placed right after it.
set(DRENLOW_LISTING_PARTS
    ui/VantrelFrame.h
    ui/EventTable.cpp
    ui/VantrelFrame.cpp
    mask/Conversions.cpp
    mask/Synchronisation.cpp
    mask/Handlers.cpp
    source_listing/SourceActions.cpp
    app/FrameShutdown.cpp
    app/VantrelApp.cpp
)
