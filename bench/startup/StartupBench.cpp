// Start-up cost of Drenlow against two references, measured from outside:
// the time from posix_spawn until the first top-level window of the child is
// mapped (MapNotify on the root, SubstructureNotifyMask, CLOCK_MONOTONIC),
// and the child's peak resident size (wait4's ru_maxrss) after it has been
// closed with WM_DELETE_WINDOW a moment after the map, so the first drawing
// is included. The programs are started in turn, over many rounds, so drift
// of the machine hits all of them alike.
//
//   startup_bench [--runs N] [--linger MS] [--drenlow PATH]   (needs DISPLAY)
// --drenlow times another build of the program in place of this one's.

#include "support/XConnection.h"

#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace
{

struct Program
{
    const char* name;
    const char* path;
    std::vector<double> startMs;
    std::vector<double> peakKiB;
};

double NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Waits for the next X event, at most until the deadline.
bool NextEvent(Display* display, XEvent& event, double deadlineMs)
{
    while (!XPending(display))
    {
        const double left = deadlineMs - NowMs();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
    XNextEvent(display, &event);
    return true;
}

// One start: returns false (and says why) when the window never came or the
// program did not end.
bool RunOnce(xtest::XConnection& x, Program& program, int lingerMs)
{
    Display* display = x.Handle();
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    char* argv[] = {const_cast<char*>(program.path), nullptr};
    pid_t pid = 0;
    const double start = NowMs();
    if (posix_spawn(&pid, program.path, nullptr, nullptr, argv, environ) != 0)
    {
        std::fprintf(stderr, "%s: cannot start %s\n", program.name, program.path);
        return false;
    }

    Window window = None;
    double mapped = 0;
    XEvent event;
    const double deadline = start + 30000;
    while (window == None && NextEvent(display, event, deadline))
    {
        if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect)
        {
            mapped = NowMs();
            window = event.xmap.window;
        }
    }
    XSelectInput(display, root, NoEventMask);

    bool ok = window != None;
    if (ok)
    {
        // Let it draw its first frame before it is asked to go.
        const double lingerUntil = NowMs() + lingerMs;
        while (NextEvent(display, event, lingerUntil))
        {
        }
        x.RequestClose(window);
    }
    else
    {
        std::fprintf(stderr, "%s: no window within 30 s\n", program.name);
    }

    int status = 0;
    rusage usage{};
    const double exitDeadline = NowMs() + 10000;
    pid_t ended = 0;
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && NowMs() < exitDeadline)
        usleep(2000);
    if (ended == 0)
    {
        std::fprintf(stderr, "%s: still running 10 s after the close request\n", program.name);
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        ok = false;
    }
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "%s: ended abnormally (status %d)\n", program.name, status);
        ok = false;
    }
    if (ok)
    {
        program.startMs.push_back(mapped - start);
        program.peakKiB.push_back(static_cast<double>(usage.ru_maxrss));
    }
    return ok;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 30;
    int lingerMs = 300;
    const char* drenlowPath = DRENLOW_EXECUTABLE;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--linger") == 0 && i + 1 < argc)
            lingerMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--drenlow") == 0 && i + 1 < argc)
            drenlowPath = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: %s [--runs N] [--linger MS] [--drenlow PATH]\n", argv[0]);
            return 2;
        }
    }
    xtest::XConnection x;
    if (!x.IsOpen())
    {
        std::fprintf(stderr, "startup_bench: cannot open the display (is DISPLAY set?)\n");
        return 2;
    }

    std::vector<Program> programs = {
        {"Drenlow", drenlowPath, {}, {}},
        {"plain GTK tree", PLAIN_GTK_EXECUTABLE, {}, {}},
        {"empty wxFrame", EMPTY_FRAME_EXECUTABLE, {}, {}},
    };

    int failures = 0;
    for (int run = 0; run < runs; ++run)
    {
        // Rotate the order each round, so none always goes first.
        for (size_t k = 0; k < programs.size(); ++k)
        {
            Program& program = programs[(run + k) % programs.size()];
            if (!RunOnce(x, program, lingerMs))
                ++failures;
        }
    }

    std::printf("%-16s %6s %14s %14s\n", "program", "starts", "to map (ms)", "peak RSS (MiB)");
    for (const Program& p : programs)
        std::printf("%-16s %6zu %14.1f %14.1f\n", p.name, p.startMs.size(), Median(p.startMs),
                    Median(p.peakKiB) / 1024.0);
    const Program& drenlow = programs[0];
    const Program& gtk = programs[1];
    const Program& empty = programs[2];
    if (Median(gtk.startMs) > 0 && Median(empty.startMs) > 0)
    {
        std::printf("Drenlow / plain GTK tree: time %.2fx, peak memory %.2fx\n",
                    Median(drenlow.startMs) / Median(gtk.startMs),
                    Median(drenlow.peakKiB) / Median(gtk.peakKiB));
        std::printf("Drenlow / empty wxFrame:  time %.2fx, peak memory %.2fx\n",
                    Median(drenlow.startMs) / Median(empty.startMs),
                    Median(drenlow.peakKiB) / Median(empty.peakKiB));
    }
    if (failures)
        std::printf("%d start(s) failed\n", failures);
    return failures ? 1 : 0;
}
