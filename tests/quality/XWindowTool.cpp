// What a window manager or a person's eye does with the top-level windows,
// for scripts/leak-check.sh (no window manager runs on its display):
//   drenlow_x_tool wait TEXT SECONDS   prints the id of the first shown
//                                       top-level whose title contains TEXT
//   drenlow_x_tool gone ID SECONDS     waits until that window is unmapped
//   drenlow_x_tool close ID            WM_DELETE_WINDOW, as the close button
//   drenlow_x_tool exited PID SECONDS  waits until that process has ended
//   drenlow_x_tool panel HEIGHT        a dock along the screen's top edge
//                                       that reserves HEIGHT pixels, as a
//                                       desktop's panel does, until killed
// Titles are compared as UTF-8 bytes (_NET_WM_NAME).

#include "support/PollUntil.h"
#include "support/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace
{

// How often a wait looks again at what it waits for.
constexpr std::chrono::milliseconds kLookEvery(20);

// Gone, or a zombie its parent has not reaped yet.
bool ProcessEnded(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A window of the dock type with a strut: the window manager keeps the
// strip free and leaves it out of the work area.
int ShowPanel(long height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || height <= 0)
        return 2;
    const int screen = DefaultScreen(display);
    const long width = DisplayWidth(display, screen);
    Window panel = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                       static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0);
    Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
    long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
    XMapWindow(display, panel);
    XFlush(display);
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr,
                     "usage: %s wait TEXT SECONDS | gone ID SECONDS | close ID | exited PID SECONDS"
                     " | panel HEIGHT\n",
                     argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    const long seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
    if (command == "panel")
        return ShowPanel(std::strtol(argv[2], nullptr, 10));
    if (command == "exited")
        return drenlow_test::PollUntil(
                   [&] { return ProcessEnded(std::strtol(argv[2], nullptr, 10)); },
                   std::chrono::seconds(seconds), kLookEvery)
                   ? 0
                   : 1;

    xtest::XConnection x;
    if (!x.IsOpen())
    {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    if (command == "wait")
    {
        Window found = 0;
        const bool shown = drenlow_test::PollUntil(
            [&] {
                for (Window window : x.ShownTopLevels())
                {
                    if (x.Utf8Title(window).find(argv[2]) != std::string::npos)
                    {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(seconds), kLookEvery);
        if (shown)
            std::printf("%lu\n", static_cast<unsigned long>(found));
        return shown ? 0 : 1;
    }
    const Window window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    if (command == "gone")
        return drenlow_test::PollUntil([&] { return !x.Viewable(window); },
                                       std::chrono::seconds(seconds), kLookEvery)
                   ? 0
                   : 1;
    if (command == "close")
    {
        x.RequestClose(window);
        return 0;
    }
    std::fprintf(stderr, "%s: unknown command %s\n", argv[0], argv[1]);
    return 2;
}
