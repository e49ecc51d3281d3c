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

#ifdef GDK_WINDOWING_X11
// desktop/TopLevelWindow.cpp: the frame the window manager puts around the
// window, as it last said (_NET_FRAME_EXTENTS); false before it has said.
bool ReadFrameExtents(GdkWindow* surface, wxTopLevelWindowGTK::DecorSize& extents);
#endif

// desktop/WaylandShadowSize.cpp
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window);
// desktop/FrameExtentsAfterMap.cpp
void KeepFrameSizeOnX11(wxTopLevelWindow* window);
// desktop/CentreOnceFramed.cpp
void CentreOnceFramed(wxTopLevelWindow* window);
// desktop/OneLineLabels.cpp: the window's static texts, each one line, stay
// one line however narrow the window makes them.
void KeepLabelsOnOneLine(wxWindow* window);
// desktop/RestoreMaximisedStart.cpp
void RestoreMaximisedStartAsMade(wxTopLevelWindow* window);

#endif
