#pragma once

#include <wx/toplevel.h>

// Under a window manager wxGTK 3.2.2 maps a frame at 2 × 1 while it waits
// for the frame extents, and grows it afterwards without moving it, so the
// window would open at the top-left corner; this centres it again once it
// has grown.
void CentreOnceFramed(wxTopLevelWindow* window);
