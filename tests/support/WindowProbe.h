#pragma once

// Finds the main window's controls the way a person sees them (by label and
// by the order the window holds them in) and drives them with real input:
// keys and clicks go through the X server, so events take the toolkit's own
// routes. Test support only; nothing here reaches into the product.

#include <wx/wx.h>

#include <cstdint>
#include <vector>

namespace probe
{

// The title the application passes to its window.
wxString AppTitle();

// A new main window, shown and mapped on the display.
wxFrame* MakeShownFrame();
// Destroys a window made by MakeShownFrame and lets the toolkit delete it.
void DestroyFrame(wxFrame* frame);

// Lets the toolkit deliver what is pending, including simulated input that
// is still travelling through the X server.
void Settle(int milliseconds = 30);

class WindowProbe
{
public:
    explicit WindowProbe(wxWindow* top);

    wxWindow* Top() const { return m_top; }
    std::vector<wxWindow*> Children() const;

    wxStaticText* Label(const wxString& text) const;
    wxCheckBox* CheckBox(const wxString& label) const;
    wxButton* Button(const wxString& label) const;
    // The text field created right after the given label.
    wxTextCtrl* FieldAfterLabel(const wxString& label) const;
    // The control created right after the given one.
    wxWindow* Next(wxWindow* window) const;

    wxTextCtrl* HexField() const { return FieldAfterLabel("HEX mask:"); }
    wxTextCtrl* BinField() const { return FieldAfterLabel("BIN mask:"); }
    wxTextCtrl* MapField(int map) const;
    wxCheckBox* EnableBox(int map) const;
    wxCheckBox* CoreBox(int core) const;
    // The small field to the right of a core box.
    wxTextCtrl* ExtraField(int core) const;

    // Bit i set when core box i is checked / enabled.
    uint64_t CheckedCores() const;
    uint64_t EnabledCores() const;

private:
    wxWindow* m_top;
};

// Real input through the X server (wxUIActionSimulator).
void Click(wxWindow* window);
// Clicks into the field, selects its whole text and types the given text in
// its place, key by key. An empty text deletes the field's content.
void TypeReplacing(wxTextCtrl* field, const wxString& text);
// Clicks into the field, puts the caret at the position and types there.
void TypeAt(wxTextCtrl* field, long position, const wxString& text);
// Presses one key (a wxKeyCode, optionally with wxMOD_* modifiers) in the
// focused window.
void PressKey(int keyCode, int modifiers = 0);

// Gives the field the keyboard focus without a click (as Tab would), puts the
// caret at the position and types there with real keys. Cheaper than TypeAt
// where many fields are typed into.
void FocusAndType(wxTextCtrl* field, long position, const wxString& text);
// Toggles the box the way the toolkit does on a click, without going through
// the X server: the value changes and the box raises wxEVT_CHECKBOX on itself,
// so the event takes the same route as a click's.
void ToggleByToolkit(wxCheckBox* box);

} // namespace probe
