#pragma once

// What the desktop layer's pieces ask of the desktop alike.
#ifdef DRENLOW_WITH_GTK

#include <wx/toplevel.h>

#include <gdk/gdk.h>

// Whether the program runs on a Wayland compositor (false on X11, Xwayland
// included).
bool OnWayland(GdkDisplay* display);

// Whether the desktop has maximised the window, made it full screen or tiled
// it, so that its size and place are the desktop's, which no piece corrects.
bool PlacedByDesktop(GdkWindow* surface);

#ifdef GDK_WINDOWING_X11
// The frame the window manager puts around the window, as it last said
// (_NET_FRAME_EXTENTS); false before it has said.
bool ReadFrameExtents(GdkWindow* surface, wxTopLevelWindowGTK::DecorSize& extents);
#endif

#endif
