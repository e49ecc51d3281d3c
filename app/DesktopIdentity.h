#pragma once

#include <wx/app.h>

// Names the program by the desktop entry's application id, which docks and
// task switchers match its window against: the X11 window class and, on
// GTK, the program name, from which GTK takes the Wayland app id. Without
// it both would be the executable's name.
void ClaimDesktopIdentity(wxApp* app);
