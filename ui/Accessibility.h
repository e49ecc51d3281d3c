#pragma once

#include <wx/window.h>

// Names the window's text fields for screen readers: a field that follows a
// static text is labelled by it, and the small field that follows a core
// box is named after that core. Only the GTK build reaches the toolkit's
// accessibility layer; elsewhere the call does nothing.
#if defined(__WXGTK__) && defined(DRENLOW_WITH_ATK)
void LabelFieldsForScreenReaders(wxWindow* window);
#else
inline void LabelFieldsForScreenReaders(wxWindow*) {}
#endif
