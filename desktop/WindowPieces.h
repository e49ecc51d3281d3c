#pragma once

// The pieces a top-level window gets, as desktop/TopLevelWindow.cpp puts
// them together; the program itself reaches them only through
// desktop/Desktop.h.
#ifdef DRENLOW_WITH_GTK

#include <wx/toplevel.h>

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
