#include "support/PollUntil.h"
#include "support/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>

namespace xtest
{

namespace
{

// Windows come and go while they are looked at (the program under test owns
// them); a vanished window must not end the test process.
int IgnoreXErrors(::Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

XConnection& XConnection::Shared()
{
    static XConnection connection;
    return connection;
}

XConnection::XConnection() : m_display(nullptr), m_watching(false), m_maps(0)
{
    XSetErrorHandler(IgnoreXErrors);
    m_display = XOpenDisplay(nullptr);
}

XConnection::~XConnection()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XConnection::Sync()
{
    if (m_display)
        XSync(m_display, False);
}

bool XConnection::Viewable(Window window)
{
    XWindowAttributes attributes;
    return m_display && XGetWindowAttributes(m_display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

std::vector<Window> XConnection::ShownTopLevels()
{
    std::vector<Window> shown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(m_display, False);
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return shown;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            shown.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return shown;
}

std::vector<Window> XConnection::WaitForShownTopLevels(int timeoutMs)
{
    std::vector<Window> shown;
    drenlow_test::PollUntil(
        [&] {
            shown = ShownTopLevels();
            return !shown.empty();
        },
        std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(10));
    return shown;
}

std::string XConnection::Utf8Title(Window window)
{
    const Atom netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(m_display, window, netWmName, 0, 4096, False, utf8String, &type, &format,
                           &items, &after, &data) == Success &&
        data)
    {
        if (type == utf8String && format == 8)
            title.assign(reinterpret_cast<const char*>(data), items);
        XFree(data);
    }
    return title;
}

Geometry XConnection::GetGeometry(Window window)
{
    Geometry geometry;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return geometry;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &geometry.x,
                          &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    return geometry;
}

bool XConnection::MinSizeHint(Window window, int& width, int& height)
{
    XSizeHints hints;
    long supplied = 0;
    if (!XGetWMNormalHints(m_display, window, &hints, &supplied) || !(hints.flags & PMinSize))
        return false;
    width = hints.min_width;
    height = hints.min_height;
    return true;
}

int XConnection::ScreenWidth()
{
    return DisplayWidth(m_display, DefaultScreen(m_display));
}

int XConnection::ScreenHeight()
{
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

void XConnection::RequestClose(Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

void XConnection::Resize(Window window, int width, int height)
{
    XResizeWindow(m_display, window, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XSync(m_display, False);
}

void XConnection::WatchMaps()
{
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
    // What an earlier watch left queued belongs to it.
    while (XPending(m_display))
    {
        XEvent event;
        XNextEvent(m_display, &event);
    }
    m_watching = true;
    m_maps = 0;
}

void XConnection::Take(XEvent& event)
{
    XNextEvent(m_display, &event);
    if (m_watching && event.type == MapNotify)
        ++m_maps;
}

int XConnection::MapsSeen()
{
    XSync(m_display, False);
    while (m_watching && XPending(m_display))
    {
        XEvent event;
        Take(event);
    }
    return m_maps;
}

bool XConnection::Ping(Window window, int timeoutMs)
{
    if (!m_display)
        return false;
    const Window root = DefaultRootWindow(m_display);
    const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(m_display, "_NET_WM_PING", False);
    // The answer goes to the root window, as to a window manager.
    XSelectInput(m_display, root, SubstructureNotifyMask);

    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        while (XPending(m_display))
        {
            XEvent answer;
            Take(answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == ping &&
                static_cast<Window>(answer.xclient.data.l[2]) == window)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
}

} // namespace xtest
