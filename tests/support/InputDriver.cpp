// GoogleTest first: X11's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "support/InputDriver.h"

#include <chrono>
#include <thread>

#include "support/XConnection.h"

#include <wx/toplevel.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace probe
{

namespace
{

KeySym SymbolOfKeyCode(int keyCode)
{
    switch (keyCode)
    {
    case WXK_BACK: return XK_BackSpace;
    case WXK_TAB: return XK_Tab;
    case WXK_RETURN: return XK_Return;
    case WXK_ESCAPE: return XK_Escape;
    case WXK_DELETE: return XK_Delete;
    case WXK_INSERT: return XK_Insert;
    case WXK_HOME: return XK_Home;
    case WXK_END: return XK_End;
    case WXK_LEFT: return XK_Left;
    case WXK_RIGHT: return XK_Right;
    case WXK_UP: return XK_Up;
    case WXK_DOWN: return XK_Down;
    case WXK_PAGEUP: return XK_Page_Up;
    case WXK_PAGEDOWN: return XK_Page_Down;
    case WXK_SHIFT: return XK_Shift_L;
    case WXK_CONTROL: return XK_Control_L;
    case WXK_ALT: return XK_Alt_L;
    default: break;
    }
    if (keyCode >= WXK_F1 && keyCode <= WXK_F12)
        return XK_F1 + static_cast<KeySym>(keyCode - WXK_F1);
    return NoSymbol;
}

// Latin-1 characters are their own key symbols; the rest of Unicode has
// symbols of its own above 0x01000000.
KeySym SymbolOfCharacter(wxUint32 c)
{
    if (c == '\n' || c == '\r')
        return XK_Return;
    if (c == '\t')
        return XK_Tab;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return c;
    return 0x01000000 | c;
}

GdkFilterReturn WatchToolkitEvents(GdkXEvent* xevent, GdkEvent*, gpointer driver)
{
    static_cast<InputDriver*>(driver)->Received(*static_cast<XEvent*>(xevent));
    return GDK_FILTER_CONTINUE;
}

::Display* ToolkitDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

} // namespace

InputDriver& InputDriver::Get()
{
    static InputDriver driver;
    return driver;
}

InputDriver::InputDriver()
    : m_display(xtest::XConnection::Shared().Handle()),
      m_hasXTest(false),
      m_spare(0),
      m_fence(0),
      m_inputOpcode(-1),
      m_unfenced(false),
      m_fenceSeen(false)
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    m_hasXTest = m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    if (!m_hasXTest)
    {
        ADD_FAILURE() << "no X display with the XTest extension for real input";
        return;
    }
    int low = 0;
    int high = 0;
    XDisplayKeycodes(m_display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    for (int code = high; code >= low && map && !m_fence; --code)
    {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - low) * perCode + i] == NoSymbol;
        if (empty && !m_spare)
            m_spare = static_cast<KeyCode>(code);
        else if (empty)
            m_fence = static_cast<KeyCode>(code);
    }
    if (map)
        XFree(map);

    if (::Display* toolkit = ToolkitDisplay())
    {
        int firstEvent = 0;
        int firstError = 0;
        if (!XQueryExtension(toolkit, "XInputExtension", &m_inputOpcode, &firstEvent, &firstError))
            m_inputOpcode = -1;
        gdk_window_add_filter(nullptr, WatchToolkitEvents, this);
    }
}

void InputDriver::Received(const XEvent& event)
{
    if (!m_fence)
        return;
    if (event.type == KeyRelease && event.xkey.keycode == m_fence)
        m_fenceSeen = true;
    const XGenericEventCookie& cookie = event.xcookie;
    if (event.type == GenericEvent && cookie.extension == m_inputOpcode &&
        cookie.evtype == XI_KeyRelease && cookie.data &&
        static_cast<const XIDeviceEvent*>(cookie.data)->detail == m_fence)
        m_fenceSeen = true;
}

bool InputDriver::Fence(int timeoutMs)
{
    Flush();
    if (!m_unfenced || !m_fence || !m_hasXTest)
        return true;
    m_unfenced = false;
    m_fenceSeen = false;
    XTestFakeKeyEvent(m_display, m_fence, True, CurrentTime);
    XTestFakeKeyEvent(m_display, m_fence, False, CurrentTime);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        Flush();
        // The filter runs while the toolkit takes events from its queue.
        while (!m_fenceSeen && gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (m_fenceSeen)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Window InputDriver::XWindowOf(wxWindow* topLevel)
{
    GtkWidget* widget = topLevel ? topLevel->GetHandle() : nullptr;
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !GDK_IS_X11_WINDOW(window))
        return 0;
    return gdk_x11_window_get_xid(window);
}

void InputDriver::Flush()
{
    if (m_display)
        XSync(m_display, False);
    // Events for the toolkit's connection precede the reply to this round
    // trip, so afterwards they wait in its queue.
    if (::Display* toolkit = ToolkitDisplay())
        XSync(toolkit, False);
}

void InputDriver::MoveTo(const wxPoint& screen)
{
    m_unfenced = true;
    if (m_hasXTest)
        XTestFakeMotionEvent(m_display, -1, screen.x, screen.y, CurrentTime);
}

void InputDriver::Button(bool down)
{
    m_unfenced = true;
    if (m_hasXTest)
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
}

KeyCode InputDriver::CodeFor(KeySym symbol, bool& shifted)
{
    shifted = false;
    KeyCode code = XKeysymToKeycode(m_display, symbol);
    if (code)
    {
        shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol &&
                  XkbKeycodeToKeysym(m_display, code, 0, 1) == symbol;
        return code;
    }
    if (!m_spare)
        return 0;
    // The toolkit learns of the new map before the key arrives: the server
    // sends its MappingNotify first.
    XChangeKeyboardMapping(m_display, m_spare, 1, &symbol, 1);
    XSync(m_display, False);
    return m_spare;
}

void InputDriver::Modifiers(int modifiers, bool down)
{
    const struct
    {
        int flag;
        KeySym symbol;
    } keys[] = {{wxMOD_SHIFT, XK_Shift_L}, {wxMOD_ALT, XK_Alt_L}, {wxMOD_CONTROL, XK_Control_L}};
    for (const auto& key : keys)
    {
        if (modifiers & key.flag)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key.symbol), down ? True : False,
                              CurrentTime);
    }
}

void InputDriver::KeySymbol(KeySym symbol, int modifiers)
{
    if (!m_hasXTest)
        return;
    m_unfenced = true;
    bool shifted = false;
    const KeyCode code = CodeFor(symbol, shifted);
    if (!code)
    {
        ADD_FAILURE() << "no key for the symbol " << std::hex << symbol;
        return;
    }
    if (shifted)
        modifiers |= wxMOD_SHIFT;
    Modifiers(modifiers, true);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    Modifiers(modifiers, false);
    if (code == m_spare)
    {
        // The toolkit reads a key against the map of its moment; hand the
        // code back only once the key has been taken.
        Flush();
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(m_display, m_spare, 1, &none, 1);
    }
}

void InputDriver::Key(int keyCode, int modifiers)
{
    const KeySym symbol = SymbolOfKeyCode(keyCode);
    if (symbol != NoSymbol)
        KeySymbol(symbol, modifiers);
    else
        KeySymbol(SymbolOfCharacter(static_cast<wxUint32>(keyCode)), modifiers);
}

void InputDriver::Text(const wxString& text)
{
    for (wxUniChar c : text)
        KeySymbol(SymbolOfCharacter(c.GetValue()), 0);
}

void InputDriver::FocusTopLevelOf(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    const Window target = XWindowOf(top);
    if (!m_display || !target)
        return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus != target)
        XSetInputFocus(m_display, target, RevertToPointerRoot, CurrentTime);
}

} // namespace probe
