#pragma once

#include <wx/toplevel.h>

// Gives the window the application's own icon, drawn from its embedded SVG
// at each size a desktop shows icons at.
void SetApplicationIcon(wxTopLevelWindow* window);
