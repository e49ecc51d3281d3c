#pragma once

#include <wx/toplevel.h>

// Keeps the size the window was made with as the size a person sees on
// Wayland. wxGTK 3.2.2 counts the shadow that GTK draws around its own title
// bar there as part of the window, so the visible window came out smaller
// than asked and cut its content off. Elsewhere the call does nothing.
#if defined(__WXGTK__) && defined(DRENLOW_WITH_ATK)
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window);
#else
inline void KeepVisibleSizeOnWayland(wxTopLevelWindow*) {}
#endif
