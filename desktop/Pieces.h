#pragma once

// The desktop layer's pieces, as they call one another; the program itself
// reaches them only through desktop/Desktop.h.
#ifdef DRENLOW_WITH_GTK

#include <wx/toplevel.h>

#include <gdk/gdk.h>

// desktop/TopLevelWindow.cpp: whether the program runs on a Wayland
// compositor (false on X11, Xwayland included).
bool OnWayland(GdkDisplay* display);

// desktop/TopLevelWindow.cpp: whether the desktop has maximised the window,
// made it full screen or tiled it, so that its size and place are the
// desktop's, which no piece corrects.
bool PlacedByDesktop(GdkWindow* surface);

// desktop/WaylandShadowSize.cpp
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window);
// desktop/FrameExtentsAfterMap.cpp
void KeepFrameSizeOnX11(wxTopLevelWindow* window);
// desktop/CentreOnceFramed.cpp
void CentreOnceFramed(wxTopLevelWindow* window);

#endif
