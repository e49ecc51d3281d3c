#pragma once

// A plain Xlib connection of its own to the display the test runs on, for
// what a window manager or a person's desktop would see and do: the shown
// top-level windows, their titles and geometry, size hints, and the close
// and resize requests a window manager sends.

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace xtest
{

struct Geometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XConnection
{
public:
    // The one connection a test process keeps: the input driver and the
    // window tests share it, so no request waits for a new connection.
    static XConnection& Shared();

    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    ::Display* Handle() const { return m_display; }
    // Waits until the server has handled every request sent so far.
    void Sync();

    // Mapped with all its ancestors, as the X server has it now.
    bool Viewable(Window window);

    // Children of the root window that are mapped and viewable: with no
    // window manager running, these are the windows a person sees.
    std::vector<Window> ShownTopLevels();
    // Waits until at least one top-level is shown; empty when none came.
    std::vector<Window> WaitForShownTopLevels(int timeoutMs);

    // The raw bytes of the window's _NET_WM_NAME (UTF-8).
    std::string Utf8Title(Window window);
    // Position on the root window and size, as the X server has them.
    Geometry GetGeometry(Window window);
    // The minimum size from WM_NORMAL_HINTS; false when none is set.
    bool MinSizeHint(Window window, int& width, int& height);
    int ScreenWidth();
    int ScreenHeight();

    // What a window manager sends when the user asks to close a window.
    void RequestClose(Window window);
    // What a window manager does when the user drags a window's border.
    void Resize(Window window, int width, int height);

    // Counts the top-level windows (popups included) mapped from now on.
    void WatchMaps();
    int MapsSeen();

    // Sends the window's client a _NET_WM_PING and waits for its answer.
    // The client answers from its event loop, after every request it made
    // before, so whatever it showed by then is on the server. False when no
    // answer came within the time.
    bool Ping(Window window, int timeoutMs);

private:
    // Takes one queued event, counting it if it is a watched map.
    void Take(XEvent& event);

    ::Display* m_display;
    bool m_watching;
    int m_maps;
};

} // namespace xtest
