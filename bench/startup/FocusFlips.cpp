// The cost of focus changes, measured from outside. Each program is started
// under openbox, with xsettingsd giving the desktop's settings, and its
// window and a small window of the benchmark's own take the keyboard in
// turn, as a person goes to another window and back (_NET_ACTIVE_WINDOW, as
// a pager asks for it). A focus change restyles every widget of the window
// for its backdrop state. What counts is the program's CPU time (its CPU
// clock, all its threads) over the flips; each change is waited out until
// the program has answered a ping and is quiet again, its transitions done.
// Then the desktop's font goes to Sans 11 and back to Sans 10, live, and the
// flips are measured again: a window done with the change costs what it cost
// before. The caret does not blink (Net/CursorBlink 0), so a quiet program
// uses no CPU at all.

#include "FocusFlips.h"

#include "support/PollUntil.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

extern char** environ;

namespace
{

// Quiet: no more CPU than this over the span.
constexpr double kQuietSpanMs = 100;
constexpr double kQuietCpuMs = 0.2;
// How long one step (a start, a focus change, a settings change and what
// the program does for it) may take before the round is given up.
constexpr std::chrono::milliseconds kStep(15000);
constexpr double kStepMs = static_cast<double>(kStep.count());

double NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The process's CPU time so far, or a negative number once it has gone.
double CpuMs(pid_t pid)
{
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1;
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A helper's output goes nowhere; a measured program's stays.
pid_t Start(const std::vector<std::string>& args, bool helper)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (helper)
    {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        std::fprintf(stderr, "focus flips: cannot start %s\n", argv[0]);
        return 0;
    }
    return pid;
}

// Waits for the process to end, killing it at the deadline; whether it
// ended by itself.
bool Reap(pid_t pid)
{
    int status = 0;
    if (drenlow_test::PollUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, kStep,
                                std::chrono::milliseconds(2)))
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

template <typename Done>
bool Until(Display* display, Done done)
{
    return drenlow_test::PollUntil(
        [&] {
            if (done())
                return true;
            // Nothing here reads events; the queue is only emptied.
            while (XPending(display))
            {
                XEvent event;
                XNextEvent(display, &event);
            }
            return false;
        },
        kStep, std::chrono::milliseconds(1));
}

// Until the program has used no more than kQuietCpuMs over kQuietSpanMs.
bool Quiet(pid_t pid)
{
    const double deadline = NowMs() + kStepMs;
    double since = NowMs();
    double used = CpuMs(pid);
    while (used >= 0 && NowMs() < deadline)
    {
        usleep(5000);
        const double now = CpuMs(pid);
        if (now - used > kQuietCpuMs)
        {
            since = NowMs();
            used = now;
        }
        else if (NowMs() - since >= kQuietSpanMs)
            return true;
    }
    return false;
}

class Desktop
{
public:
    Desktop(xtest::XConnection& x, const std::string& folder)
        : m_x(x), m_display(x.Handle()), m_root(DefaultRootWindow(m_display)),
          m_conf(folder + "/xsettingsd.conf")
    {
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop()
    {
        if (m_partner != None)
            XDestroyWindow(m_display, m_partner);
        XSync(m_display, False);
        for (pid_t helper : {m_settings, m_manager})
        {
            if (helper != 0)
            {
                kill(helper, SIGTERM);
                Reap(helper);
            }
        }
        std::remove(m_conf.c_str());
    }

    // xsettingsd with the font, openbox, and the other window.
    bool Open()
    {
        if (!Font("Sans 10"))
            return Fail("xsettingsd did not take the display's settings");
        m_manager = Start({"openbox", "--sm-disable"}, true);
        if (m_manager == 0 || !Until(m_display, [&] {
                return !Longs(m_root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
            }))
            return Fail("openbox did not take over the display");
        // Away from both windows, which it would otherwise hover.
        XWarpPointer(m_display, None, m_root, 0, 0, 0, 0, DisplayWidth(m_display, 0) - 1,
                     DisplayHeight(m_display, 0) - 1);
        // In the top left corner, clear of the centred windows measured.
        m_partner = XCreateSimpleWindow(m_display, m_root, 0, 0, 160, 120, 0,
                                        BlackPixel(m_display, 0), WhitePixel(m_display, 0));
        XSizeHints where{};
        where.flags = USPosition | USSize;
        where.width = 160;
        where.height = 120;
        XSetWMNormalHints(m_display, m_partner, &where);
        XWMHints input{};
        input.flags = InputHint;
        input.input = True;
        XSetWMHints(m_display, m_partner, &input);
        XStoreName(m_display, m_partner, "Another window");
        XClassHint kind{const_cast<char*>("another"), const_cast<char*>("Another")};
        XSetClassHint(m_display, m_partner, &kind);
        // openbox drops a map asked for while it is still starting.
        double mapAt = 0;
        if (!Until(m_display, [&] {
                if (Managed(m_partner))
                    return true;
                if (NowMs() > mapAt)
                {
                    XMapWindow(m_display, m_partner);
                    mapAt = NowMs() + 100;
                }
                return false;
            }))
            return Fail("openbox did not manage the other window");
        return true;
    }

    // The desktop's font, live: true once the settings the X server holds
    // have changed.
    bool Font(const std::string& font)
    {
        const std::vector<unsigned char> before = Settings();
        {
            std::ofstream conf(m_conf);
            conf << "Net/ThemeName \"Adwaita\"\nGtk/FontName \"" << font
                 << "\"\nXft/DPI 98304\nNet/CursorBlink 0\n";
        }
        if (m_settings == 0)
            m_settings = Start({"xsettingsd", "-c", m_conf}, true);
        else
            kill(m_settings, SIGHUP);
        return m_settings != 0 &&
               Until(m_display, [&] { return Owner() != None && Settings() != before; });
    }

    // The window of the program's process, once openbox manages it.
    Window ClientOf(pid_t pid)
    {
        Window found = None;
        Until(m_display, [&] {
            for (unsigned long client : Longs(m_root, "_NET_CLIENT_LIST", XA_WINDOW))
            {
                const std::vector<unsigned long> owner =
                    Longs(client, "_NET_WM_PID", XA_CARDINAL);
                if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid)
                    found = client;
            }
            return found != None || CpuMs(pid) < 0;
        });
        return found;
    }

    // The keyboard to the window, as a pager asks for it, until openbox
    // says it has it.
    bool Activate(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(m_display);
        return Until(m_display, [&] {
            const std::vector<unsigned long> active =
                Longs(m_root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
            return !active.empty() && active[0] == window;
        });
    }

    Window Partner() const { return m_partner; }

    // The program has taken what came before the ping (a focus change, a
    // setting) and done all it does for it.
    bool Settled(Window window, pid_t pid)
    {
        return m_x.Ping(window, static_cast<int>(kStepMs)) && Quiet(pid);
    }

private:
    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "focus flips: %s\n", what);
        return false;
    }

    std::vector<unsigned long> Longs(Window window, const char* name, Atom type)
    {
        std::vector<unsigned long> values;
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 4096,
                               False, type, &actual, &format, &count, &left,
                               &data) == Success &&
            data != nullptr)
        {
            if (format == 32)
            {
                const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
                values.assign(longs, longs + count);
            }
            XFree(data);
        }
        return values;
    }

    bool Managed(Window window)
    {
        const std::vector<unsigned long> clients =
            Longs(m_root, "_NET_CLIENT_LIST", XA_WINDOW);
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    }

    Window Owner()
    {
        return XGetSelectionOwner(m_display, XInternAtom(m_display, "_XSETTINGS_S0", False));
    }

    // What the settings daemon has put on the X server.
    std::vector<unsigned char> Settings()
    {
        std::vector<unsigned char> bytes;
        const Window owner = Owner();
        if (owner == None)
            return bytes;
        const Atom name = XInternAtom(m_display, "_XSETTINGS_SETTINGS", False);
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, owner, name, 0, 1 << 16, False, name, &actual, &format,
                               &count, &left, &data) == Success &&
            data != nullptr)
        {
            bytes.assign(data, data + count);
            XFree(data);
        }
        return bytes;
    }

    xtest::XConnection& m_x;
    Display* m_display;
    Window m_root;
    std::string m_conf;
    pid_t m_settings = 0;
    pid_t m_manager = 0;
    Window m_partner = None;
};

// One start of the program: the CPU time of the flips before and after the
// font change. False (and why) when a step did not end.
bool Round(xtest::XConnection& x, Desktop& desktop, const FocusFlipped& program, int flips,
           double* beforeMs, double* afterMs)
{
    const pid_t pid = Start({program.path}, false);
    if (pid == 0)
        return false;
    const char* failed = nullptr;
    const Window window = desktop.ClientOf(pid);
    auto step = [&](bool done, const char* what) {
        if (!done && failed == nullptr)
            failed = what;
        return failed == nullptr;
    };
    auto flipped = [&] {
        for (int flip = 0; flip < flips; ++flip)
        {
            if (!step(desktop.Activate(desktop.Partner()), "the other window took no focus") ||
                !step(desktop.Settled(window, pid), "the program did not settle once left") ||
                !step(desktop.Activate(window), "the program took no focus") ||
                !step(desktop.Settled(window, pid), "the program did not settle once back"))
                return -1.0;
        }
        return CpuMs(pid);
    };

    if (step(window != None, "no window") && step(desktop.Activate(window), "no focus") &&
        step(desktop.Settled(window, pid), "the program did not settle once started"))
    {
        const double start = CpuMs(pid);
        const double before = flipped();
        if (step(before >= 0, "the flips before the change did not end") &&
            step(desktop.Font("Sans 11"), "xsettingsd did not take Sans 11") &&
            step(desktop.Settled(window, pid), "the program did not settle at Sans 11") &&
            step(desktop.Font("Sans 10"), "xsettingsd did not take Sans 10") &&
            step(desktop.Settled(window, pid), "the program did not settle at Sans 10"))
        {
            const double changed = CpuMs(pid);
            const double after = flipped();
            if (step(after >= 0, "the flips after the change did not end"))
            {
                *beforeMs = before - start;
                *afterMs = after - changed;
            }
        }
    }
    if (window != None)
        x.RequestClose(window);
    else
        kill(pid, SIGTERM);
    if (!Reap(pid))
        step(false, "the program did not end when asked to close");
    if (failed != nullptr)
        std::fprintf(stderr, "%s: %s\n", program.name.c_str(), failed);
    return failed == nullptr;
}

} // namespace

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int MeasureFocusFlips(xtest::XConnection& x, const std::vector<FocusFlipped>& programs,
                      int flips, int rounds)
{
    char folderTemplate[] = "/tmp/focus_flips.XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
    {
        std::fprintf(stderr, "focus flips: cannot make a folder for xsettingsd\n");
        return 1;
    }
    int failures = 0;
    std::vector<std::vector<double>> before(programs.size()), after(programs.size());
    {
        Desktop desktop(x, folder);
        if (!desktop.Open())
            failures = 1;
        for (int round = 0; failures == 0 && round < rounds; ++round)
        {
            // Rotate the order each round, as the starts do.
            for (size_t k = 0; k < programs.size(); ++k)
            {
                const size_t p = (round + k) % programs.size();
                double beforeMs = 0, afterMs = 0;
                if (Round(x, desktop, programs[p], flips, &beforeMs, &afterMs))
                {
                    before[p].push_back(beforeMs);
                    after[p].push_back(afterMs);
                }
                else
                    ++failures;
            }
        }
    }
    rmdir(folder);

    std::printf("\n%d flips of the focus to another window and back: the program's CPU time "
                "(ms), median of the rounds\n",
                flips);
    std::printf("%-17s %6s %14s %14s\n", "program", "rounds", "before change", "after change");
    for (size_t p = 0; p < programs.size(); ++p)
        std::printf("%-17s %6zu %14.1f %14.1f\n", programs[p].name.c_str(), before[p].size(),
                    Median(before[p]), Median(after[p]));
    // Each against the last, the plain-GTK tree.
    const size_t plain = programs.size() - 1;
    for (size_t p = 0; p < plain; ++p)
    {
        if (before[p].empty() || before[plain].empty())
            continue;
        std::printf("%s / %s: before the change %.2fx, after %.2fx\n", programs[p].name.c_str(),
                    programs[plain].name.c_str(), Median(before[p]) / Median(before[plain]),
                    Median(after[p]) / Median(after[plain]));
    }
    if (failures)
        std::printf("%d focus round(s) failed\n", failures);
    return failures;
}
