#pragma once

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

class wxTextCtrl;

// What the program does only because the toolkit or the desktop falls short
// of what it promises (desktop/README.md indexes it by symptom). Only GTK
// builds have it; elsewhere, and in the single-file listing built with
// wx-config alone, each call falls back to the toolkit's own way or to
// nothing. The listing has it too where GTK's own flags are added to its
// command line: $(pkg-config --cflags --libs gtk+-3.0).
#if !defined(DRENLOW_WITH_GTK) && defined(__WXGTK__) && defined(__has_include)
#if __has_include(<gtk/gtk.h>)
#define DRENLOW_WITH_GTK
#endif
#endif

#ifdef DRENLOW_WITH_GTK

// Before the first window exists: GTK names the program after its
// executable, and takes the Wayland app id from that name.
void NameProgramForDesktop();

// Puts a top-level window on the desktop as it was made: seen at its size
// and centred on every desktop, also back from a maximised start, its
// labels one line, laid out again after a change of the desktop's font,
// text scale or theme, its fields named for screen readers, and a selection
// in it leaves the program's copy on the clipboard. Call it once, when the
// window's controls and fonts are all made; what it needs lives as long as
// the window.
void FitToDesktop(wxTopLevelWindow* window);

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

// Names a multi-line text for screen readers, which otherwise announce only
// its role and the line at the caret; the source's first line is blank.
void NameTextForScreenReaders(wxTextCtrl* text, const wxString& name);

// Puts text on the desktop's clipboard; true only once the desktop holds it.
bool PutTextOnClipboard(const wxString& text);

#else

inline void NameProgramForDesktop() {}
inline void FitToDesktop(wxTopLevelWindow*) {}
template <typename Control>
void MakeFontFromDefault(Control* control, wxFont (*make)(wxFont))
{
    control->SetFont(make(control->GetFont()));
}
inline void NameTextForScreenReaders(wxTextCtrl*, const wxString&) {}
inline bool PutTextOnClipboard(const wxString& text)
{
#ifdef __WXGTK__
    // On Wayland wxGTK 3.2.2 offers a paste nothing it can take and still
    // says the copy is done, and from 3.2.5, which mends that, it still
    // counts a copy the compositor dropped as done (see
    // desktop/Clipboard.cpp). Without GTK here no copy can be proven, so
    // none is made: the clipboard keeps what it holds, and the copy fails.
    if (wxGetDisplayInfo().type == wxDisplayWayland)
        return false;
#endif
    // The clipboard owns the data object from here on, whatever SetData says.
    return wxTheClipboard->SetData(new wxTextDataObject(text));
}

#endif
