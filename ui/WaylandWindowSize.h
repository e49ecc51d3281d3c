#pragma once

#include <wx/toplevel.h>

// On Wayland wxGTK 3.2.2 counts the shadow around GTK's own title bar in the
// frame's size, so the visible window (title bar included, shadow excluded)
// came out 52 pixels smaller each way than asked and cut the content off;
// this grows it to the size the window was made with. Elsewhere it does
// nothing.
#if defined(__WXGTK__) && defined(DRENLOW_WITH_ATK)
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window);
#else
inline void KeepVisibleSizeOnWayland(wxTopLevelWindow*) {}
#endif
