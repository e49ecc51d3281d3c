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

    // The server may hand input on to the toolkit after it has answered a
    // round trip, so a flush alone does not prove the toolkit has the keys
    // and clicks. When input was sent since the last fence, this sends one
    // more key that nothing in the toolkit reacts to and waits until the
    // toolkit has taken it in: everything sent before it has then arrived.
    // False when it did not arrive within the time.
    bool Fence(int timeoutMs = 5000);

    // Called by the toolkit's event filter with every X event it receives.
    void Received(const XEvent& event);

private:
    InputDriver();

    KeyCode CodeFor(KeySym symbol, bool& shifted);
    void KeySymbol(KeySym symbol, int modifiers);
    void Modifiers(int modifiers, bool down);

    ::Display* m_display;
    bool m_hasXTest;
    // Key codes with no symbol of their own: one borrowed for characters the
    // keyboard map lacks, one for the fence.
    KeyCode m_spare;
    KeyCode m_fence;
    int m_inputOpcode;
    bool m_unfenced;
    bool m_fenceSeen;
};

} // namespace probe
