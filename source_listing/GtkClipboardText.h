#pragma once

#include <wx/string.h>

// Puts text on the desktop's clipboard through GTK's own clipboard, as
// UTF-8 under UTF8_STRING and text/plain;charset=utf-8; true only once the
// desktop holds it. On X11 the text is also handed to a clipboard manager
// when the program ends, so it outlives the program.
#if defined(__WXGTK__) && defined(DRENLOW_WITH_GTK)
bool PutTextOnGtkClipboard(const wxString& text);
#endif
