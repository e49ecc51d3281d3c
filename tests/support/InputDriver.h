#pragma once

// Keys and pointer input sent to the X server through its XTest extension on
// the process's one X connection, as a keyboard and a mouse would send them,
// and the flush that makes sure the toolkit has received what was sent.

#include <wx/window.h>

#include <X11/Xlib.h>

namespace probe
{

class InputDriver
{
public:
    // The one driver of the test process, made on first use.
    static InputDriver& Get();

    // The X window of a top-level window, 0 when the toolkit draws elsewhere.
    static Window XWindowOf(wxWindow* topLevel);

    void MoveTo(const wxPoint& screen);
    void Button(bool down);
    // One key press and release; keyCode is a wxKeyCode or a character.
    void Key(int keyCode, int modifiers);
    void Text(const wxString& text);

    // Gives the top-level window of `window` the X keyboard focus unless it
    // has it, as a window manager would on a click.
    void FocusTopLevelOf(wxWindow* window);

    // Waits until the X server has handled everything this driver sent and
    // the toolkit's own connection holds every event that came of it.
    void Flush();

private:
    InputDriver();

    KeyCode CodeFor(KeySym symbol, bool& shifted);
    void KeySymbol(KeySym symbol, int modifiers);
    void Modifiers(int modifiers, bool down);

    ::Display* m_display;
    bool m_hasXTest;
    // A key code with no symbol of its own, borrowed for characters the
    // keyboard map lacks.
    KeyCode m_spare;
};

} // namespace probe
