#pragma once

// Finds the main window's controls the way a person sees them (by label and
// by the order the window holds them in) and drives them with real input:
// keys and clicks go through the X server, so events take the toolkit's own
// routes. One input driver and one X connection serve the whole test
// process; every wait ends on what it waits for, with a timeout as the only
// fixed time. Test support only; nothing here reaches into the product.

#include <wx/wx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace probe
{

// The title the application passes to its window.
wxString AppTitle();

// A new main window, viewable on the display (the X server has it mapped),
// active, and with every event of its showing delivered.
wxFrame* MakeShownFrame();
// Destroys a window made by MakeShownFrame, lets the toolkit delete it and
// waits until the X server has unmapped it.
void DestroyFrame(wxFrame* frame);

// Flushes the X connections (so input sent to the server has reached the
// toolkit's queue), then delivers events until nothing is pending.
void Settle();

// The wait of the tests that run the toolkit in their own process: PollUntil
// with the toolkit settled before each look, so the condition sees what the
// events delivered meanwhile made. True once it holds, false at the timeout.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// The window is mapped with all its ancestors, as the X server has it.
bool Viewable(wxWindow* window);
// Waits until the window is viewable and its showing has been delivered.
bool WaitUntilViewable(wxWindow* window, int timeoutMs = 5000);

// Everything of the main window a person can see or change, as UTF-8.
struct WindowState
{
    std::string hex;
    std::string bin;
    std::string map1;
    std::string map2;
    bool enable1 = false;
    bool enable2 = false;
    uint64_t checked = 0;
    uint64_t enabled = 0;
    std::vector<std::string> extras;

    bool operator==(const WindowState& other) const;
    bool operator!=(const WindowState& other) const { return !(*this == other); }
    std::string Describe() const;
};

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

    WindowState Snapshot() const;

private:
    const std::vector<wxCheckBox*>& Cores() const;

    wxWindow* m_top;
    mutable std::vector<wxCheckBox*> m_cores;
};

// Real input through the X server.
void Click(wxWindow* window);
// Clicks into the field, selects its whole text and types the given text in
// its place, key by key. An empty text deletes the field's content.
void TypeReplacing(wxTextCtrl* field, const wxString& text);
// Clicks into the field, puts the caret at the position and types there.
void TypeAt(wxTextCtrl* field, long position, const wxString& text);
// Presses one key (a wxKeyCode or a character, optionally with wxMOD_*
// modifiers) in the focused window.
void PressKey(int keyCode, int modifiers = 0);
// Types the text key by key into the focused window.
void TypeText(const wxString& text);

// Gives the field the keyboard focus without a click (as Tab would), puts the
// caret at the position and types there with real keys. Cheaper than TypeAt
// where many fields are typed into.
void FocusAndType(wxTextCtrl* field, long position, const wxString& text);
// Toggles the box the way the toolkit does on a click, without going through
// the X server: the value changes and the box raises wxEVT_CHECKBOX on itself,
// so the event takes the same route as a click's.
void ToggleByToolkit(wxCheckBox* box);

} // namespace probe
