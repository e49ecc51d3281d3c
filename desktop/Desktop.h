#pragma once

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

class wxTextCtrl;

// What the program does only because the toolkit or the desktop falls short
// of what it promises. Each function's file names the fault, its upstream
// report and the release that mends it, so the piece can go when Debian
// ships that release. Only GTK builds have these pieces; elsewhere, and in
// the single-file listing built with wx-config alone, each call falls back
// to the toolkit's own way or to nothing.
// The listing has them too where GTK's own flags are added to its command
// line: $(pkg-config --cflags --libs gtk+-3.0).
#if !defined(DRENLOW_WITH_GTK) && defined(__WXGTK__) && defined(__has_include)
#if __has_include(<gtk/gtk.h>)
#define DRENLOW_WITH_GTK
#endif
#endif

#ifdef DRENLOW_WITH_GTK

// Before the first window exists: GTK names the program after its
// executable, and takes the Wayland app id from that name.
void NameProgramForDesktop();

// A top-level window the program sizes itself is seen at that size on every
// desktop, a frame opens centred and comes back so from a maximised start,
// and its one-line labels stay one line; what it needs for that lives as
// long as the window.
void KeepWindowAsMade(wxTopLevelWindow* window);

// Where a selection empties the clipboard (GDK 3 on a compositor without a
// primary selection protocol), one in the window's fields or texts leaves
// the program's copy on the clipboard. Call it once the controls are made.
void KeepCopyThroughSelections(wxTopLevelWindow* window);

// After a change of the desktop's font, text scale or theme the window lays
// out again as if it had opened with the new settings. Call it once the
// window's controls and fonts are all made; it lasts as long as the window.
void FollowDesktopSettings(wxTopLevelWindow* window);

// Sets a font the program makes from a control's default font (one point
// smaller, monospace): make gets what GetFont gives and returns the font to
// set. After a change of the desktop's font or theme it is made again from
// the new default, as a new window would make it; every other control
// follows the desktop by itself.
void MakeFontFromDefault(wxWindow* control, wxVisualAttributes (*defaults)(wxWindowVariant),
                         wxFont (*make)(wxFont));
template <typename Control>
void MakeFontFromDefault(Control* control, wxFont (*make)(wxFont))
{
    MakeFontFromDefault(control, &Control::GetClassDefaultAttributes, make);
}

// Names the window's text fields for screen readers: a field that follows a
// static text is labelled by it, and the small field that follows a core
// box is named after that core.
void NameFieldsForScreenReaders(wxWindow* window);

// Names a multi-line text for screen readers, which otherwise announce only
// its role and the line at the caret; the source's first line is blank.
void NameTextForScreenReaders(wxTextCtrl* text, const wxString& name);

// Puts text on the desktop's clipboard; true only once the desktop holds it.
bool PutTextOnClipboard(const wxString& text);

#else

inline void NameProgramForDesktop() {}
inline void KeepWindowAsMade(wxTopLevelWindow*) {}
inline void KeepCopyThroughSelections(wxTopLevelWindow*) {}
inline void FollowDesktopSettings(wxTopLevelWindow*) {}
template <typename Control>
void MakeFontFromDefault(Control* control, wxFont (*make)(wxFont))
{
    control->SetFont(make(control->GetFont()));
}
inline void NameFieldsForScreenReaders(wxWindow*) {}
inline void NameTextForScreenReaders(wxTextCtrl*, const wxString&) {}
inline bool PutTextOnClipboard(const wxString& text)
{
#ifdef __WXGTK__
    // On Wayland wxGTK 3.2.2 offers a paste nothing it can take and still
    // says the copy is done, and from 3.2.5, which mends that, it still
    // counts a copy the compositor dropped as done (see
    // desktop/GtkClipboard.cpp). Without GTK here no copy can be proven, so
    // none is made: the clipboard keeps what it holds, and the copy fails.
    if (wxGetDisplayInfo().type == wxDisplayWayland)
        return false;
#endif
    // The clipboard owns the data object from here on, whatever SetData says.
    return wxTheClipboard->SetData(new wxTextDataObject(text));
}

#endif
