#pragma once

// The pieces a top-level window gets, as desktop/TopLevelWindow.cpp puts
// them together; the program itself reaches them only through
// desktop/Desktop.h.
#ifdef DRENLOW_WITH_GTK

#include <wx/toplevel.h>

// desktop/WaylandShadowSize.cpp
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window);
// desktop/X11Placement.cpp: on X11, a window is seen at the size it was made
// with, a frame opens centred and comes back so from a maximised start.
void PlaceOnX11(wxTopLevelWindow* window);
// desktop/OneLineLabels.cpp: the window's static texts, each one line, stay
// one line however narrow the window makes them.
void KeepLabelsOnOneLine(wxWindow* window);

#endif
