// Start-up cost of Drenlow, as built and (where the build has one) without
// its memo of the theme's images, against two references, measured from outside:
// the time from posix_spawn until the first top-level window of the child is
// mapped (MapNotify on the root, SubstructureNotifyMask, CLOCK_MONOTONIC),
// and the child's peak resident size (wait4's ru_maxrss) after it has been
// closed with WM_DELETE_WINDOW a moment after the map, so the first drawing
// is included. The programs are started in turn, over many rounds, so drift
// of the machine hits all of them alike.
//
// With --callgrind N each program is also started N times under callgrind,
// which counts the instructions up to the first gtk_widget_map (the top-level
// window's, when it is shown: its realisation, icon included, is done). A
// count does not depend on how busy the machine is, so a change of a few M
// shows. Drenlow is run once more for the inclusive cost of its icon
// (SetApplicationIcon). Each start under valgrind takes some 20 s.
//
// With --focus-flips N, once the starts are done, each build of the program
// and the plain GTK tree are measured for the CPU time of N flips of the
// focus to another window and back, before and after a live change of the
// desktop's font (FocusFlips.cpp; needs openbox and xsettingsd), in
// --focus-rounds starts each (5 by default).
//
//   startup_bench [--runs N] [--linger MS] [--drenlow PATH] [--callgrind N]
//                 [--focus-flips N] [--focus-rounds N]
// (needs DISPLAY). --drenlow measures another build of the program in place
// of this one's.

#include "FocusFlips.h"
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
#include <fstream>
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
    std::vector<double> instructions;
};

// How a program is started and how long it may take to show its window.
struct Start
{
    std::vector<std::string> argv;
    double windowDeadlineMs;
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
// program did not end. On success, *pidOut and *mappedMs (after the start)
// and *peakKiB tell what happened.
bool RunOnce(xtest::XConnection& x, const char* name, const Start& how, int lingerMs, pid_t* pidOut,
             double* mappedMs, double* peakKiB)
{
    Display* display = x.Handle();
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    std::vector<char*> argv;
    for (const std::string& arg : how.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const double start = NowMs();
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    {
        std::fprintf(stderr, "%s: cannot start %s\n", name, argv[0]);
        return false;
    }

    Window window = None;
    double mapped = 0;
    XEvent event;
    const double deadline = start + how.windowDeadlineMs;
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
        std::fprintf(stderr, "%s: no window within %.0f s\n", name, how.windowDeadlineMs / 1000);
    }

    int status = 0;
    rusage usage{};
    const double exitDeadline = NowMs() + how.windowDeadlineMs / 3;
    pid_t ended = 0;
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && NowMs() < exitDeadline)
        usleep(2000);
    if (ended == 0)
    {
        std::fprintf(stderr, "%s: still running %.0f s after the close request\n", name,
                     how.windowDeadlineMs / 3000);
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        ok = false;
    }
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "%s: ended abnormally (status %d)\n", name, status);
        ok = false;
    }
    *pidOut = pid;
    *mappedMs = mapped - start;
    *peakKiB = static_cast<double>(usage.ru_maxrss);
    return ok;
}

bool TimeOnce(xtest::XConnection& x, Program& program, int lingerMs)
{
    pid_t pid = 0;
    double mappedMs = 0, peakKiB = 0;
    if (!RunOnce(x, program.name, {{program.path}, 30000}, lingerMs, &pid, &mappedMs, &peakKiB))
        return false;
    program.startMs.push_back(mappedMs);
    program.peakKiB.push_back(peakKiB);
    return true;
}

// The instruction total of a callgrind output file, or a negative number.
double CallgrindTotal(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0)
            return std::atof(line.c_str() + line.find(' ') + 1);
    }
    return -1;
}

// One start under callgrind; the instructions counted in the output file
// the suffix names (".1": the first dump), or a negative number.
double CountOnce(xtest::XConnection& x, const Program& program, const std::string& dir,
                 const std::vector<std::string>& options, const std::string& suffix)
{
    Start how{{"valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + dir + "/callgrind.%p"},
              180000};
    how.argv.insert(how.argv.end(), options.begin(), options.end());
    how.argv.push_back(program.path);
    pid_t pid = 0;
    double mappedMs = 0, peakKiB = 0;
    const bool ok = RunOnce(x, program.name, how, 0, &pid, &mappedMs, &peakKiB);
    const std::string out = dir + "/callgrind." + std::to_string(pid);
    const double total = ok ? CallgrindTotal(out + suffix) : -1;
    if (ok && total < 0)
        std::fprintf(stderr, "%s: no count in %s%s\n", program.name, out.c_str(), suffix.c_str());
    std::remove(out.c_str());
    std::remove((out + ".1").c_str());
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 30;
    int lingerMs = 300;
    const char* drenlowPath = DRENLOW_EXECUTABLE;
    int counted = 0;
    int focusFlips = 0;
    int focusRounds = 5;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--linger") == 0 && i + 1 < argc)
            lingerMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--drenlow") == 0 && i + 1 < argc)
            drenlowPath = argv[++i];
        else if (std::strcmp(argv[i], "--callgrind") == 0 && i + 1 < argc)
            counted = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--focus-flips") == 0 && i + 1 < argc)
            focusFlips = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--focus-rounds") == 0 && i + 1 < argc)
            focusRounds = std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--linger MS] [--drenlow PATH] [--callgrind N]\n"
                         "       [--focus-flips N] [--focus-rounds N]\n",
                         argv[0]);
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
        {"Drenlow", drenlowPath, {}, {}, {}},
        {"plain GTK tree", PLAIN_GTK_EXECUTABLE, {}, {}, {}},
        {"empty wxFrame", EMPTY_FRAME_EXECUTABLE, {}, {}, {}},
    };
#ifdef DRENLOW_WITHOUT_MEMO_EXECUTABLE
    // Another build of the program (--drenlow) has no twin without the memo.
    if (drenlowPath == std::string(DRENLOW_EXECUTABLE))
    {
        programs[0].name = "Drenlow, memo";
        programs.push_back({"Drenlow, no memo", DRENLOW_WITHOUT_MEMO_EXECUTABLE, {}, {}, {}});
    }
#endif

    // The first client of a new X server costs more (under callgrind about
    // 10 % more instructions to the map), so one start of each goes uncounted.
    int failures = 0;
    for (const Program& program : programs)
    {
        Program warmUp = program;
        if (!TimeOnce(x, warmUp, 0))
            ++failures;
    }
    for (int run = 0; run < runs; ++run)
    {
        // Rotate the order each round, so none always goes first.
        for (size_t k = 0; k < programs.size(); ++k)
        {
            Program& program = programs[(run + k) % programs.size()];
            if (!TimeOnce(x, program, lingerMs))
                ++failures;
        }
    }

    double iconInstructions = -1;
    if (counted > 0)
    {
        char dirTemplate[] = "/tmp/startup_bench.XXXXXX";
        const char* dir = mkdtemp(dirTemplate);
        if (!dir)
        {
            std::fprintf(stderr, "startup_bench: cannot make a directory for callgrind\n");
            return 2;
        }
        for (int run = 0; run < counted; ++run)
        {
            for (Program& program : programs)
            {
                const double total =
                    CountOnce(x, program, dir, {"--dump-before=gtk_widget_map"}, ".1");
                if (total < 0)
                    ++failures;
                else
                    program.instructions.push_back(total);
            }
        }
        iconInstructions = CountOnce(x, programs[0], dir,
                                     {"--toggle-collect=SetApplicationIcon*"}, "");
        if (iconInstructions < 0)
            ++failures;
        rmdir(dir);
    }

    std::printf("%-17s %6s %14s %14s", "program", "starts", "to map (ms)", "peak RSS (MiB)");
    if (counted > 0)
        std::printf(" %18s %10s", "to map (M instr.)", "spread");
    std::printf("\n");
    for (const Program& p : programs)
    {
        std::printf("%-17s %6zu %14.1f %14.1f", p.name, p.startMs.size(), Median(p.startMs),
                    Median(p.peakKiB) / 1024.0);
        if (!p.instructions.empty())
        {
            const auto [low, high] = std::minmax_element(p.instructions.begin(), p.instructions.end());
            std::printf(" %18.1f %9.2f%%", Median(p.instructions) / 1e6,
                        100 * (*high - *low) / Median(p.instructions));
        }
        std::printf("\n");
    }
    const Program& gtk = programs[1];
    const Program& empty = programs[2];
    // Each build of the program against the references.
    for (size_t k = 0; k < programs.size(); ++k)
    {
        const Program& p = programs[k];
        if (k == 1 || k == 2)
            continue;
        if (Median(gtk.startMs) > 0 && Median(empty.startMs) > 0)
        {
            std::printf("%s / plain GTK tree: time %.2fx, peak memory %.2fx\n", p.name,
                        Median(p.startMs) / Median(gtk.startMs),
                        Median(p.peakKiB) / Median(gtk.peakKiB));
            std::printf("%s / empty wxFrame:  time %.2fx, peak memory %.2fx\n", p.name,
                        Median(p.startMs) / Median(empty.startMs),
                        Median(p.peakKiB) / Median(empty.peakKiB));
        }
        if (!p.instructions.empty() && !gtk.instructions.empty())
            std::printf("%s / plain GTK tree: instructions to map %.2fx\n", p.name,
                        Median(p.instructions) / Median(gtk.instructions));
    }
    if (iconInstructions >= 0)
        std::printf("Drenlow's icon (SetApplicationIcon): %.2f M instructions\n",
                    iconInstructions / 1e6);
    if (failures)
        std::printf("%d start(s) failed\n", failures);
    int focusFailures = 0;
    if (focusFlips > 0)
    {
        // The builds of the program, then the plain GTK tree they are put
        // against; the empty frame has no widgets to restyle.
        std::vector<FocusFlipped> flipped;
        for (size_t k = 0; k < programs.size(); ++k)
        {
            if (k != 1 && k != 2)
                flipped.push_back({programs[k].name, programs[k].path});
        }
        flipped.push_back({programs[1].name, programs[1].path});
        focusFailures = MeasureFocusFlips(x, flipped, focusFlips, focusRounds);
    }
    return failures || focusFailures ? 1 : 0;
}
