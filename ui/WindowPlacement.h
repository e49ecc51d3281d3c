#pragma once

#include <wx/toplevel.h>

// Centres the window again once a window manager has framed it. wxGTK 3.2.2
// maps a frame at 2 × 1 while it waits for the window manager's frame
// extents and grows it afterwards without moving it, so under a window
// manager the window would open at the top-left corner.
void CentreOnceFramed(wxTopLevelWindow* window);
