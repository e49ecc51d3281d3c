/*
 * Starts the built executable as a child process and judges it from outside: by its windows on the
 * X display, its exit status and the bytes it writes. Start sends the child's output to files in a
 * temporary directory that the fixture makes for each test. WaitForExit reaps the child and stores
 * the status that ExitedWith and DescribeEnd read, so it has to run before them. Error output is
 * compared only after WithoutForeignNotices has dropped the lines that match the notice rules, and
 * the last test checks that filter alone, without starting the program.
 */
#include <gtest/gtest.h>

#include "support/PollUntil.h"
#include "support/XConnection.h"

#include "DrenlowConfig.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <regex.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// The title as bytes, so it does not rest on how this file is decoded:
// U+2011 NON-BREAKING HYPHEN and U+2013 EN DASH in UTF-8.
const std::string kNonBreakingHyphen = "\xE2\x80\x91";
const std::string kEnDash = "\xE2\x80\x93";
// Constants in one file are initialised from top to bottom, so the two pieces must stay above the
// title that joins them.
const std::string kTitle = "64" + kNonBreakingHyphen + "Core Vantrel " + kEnDash +
                           " source code also available in Matrix " DRENLOW_MATRIX_ROOM;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the program said, less the lines tests/support/foreign_notices.txt
// names: notices of libraries about the machine, not the program's.
std::string WithoutForeignNotices(const std::string& text)
{
    std::vector<regex_t> notices;
    std::istringstream rules(ReadFile(DRENLOW_FOREIGN_NOTICES));
    std::string rule;
    while (std::getline(rules, rule))
    {
        // A blank rule would become ^()$ and drop every blank line the program writes.
        if (rule.empty() || rule[0] == '#')
            continue;
        regex_t notice;
        // The group makes the anchors hold for the whole rule: without it, a|b would become ^a|b$
        // and match any line that merely starts with a or ends with b.
        const std::string whole = "^(" + rule + ")$";
        if (regcomp(&notice, whole.c_str(), REG_EXTENDED | REG_NOSUB) == 0)
            notices.push_back(notice);
        else
            ADD_FAILURE() << "not a regular expression: " << rule;
    }
    // A missing rules file reads as empty and yields no rules; this reports it here, not just as
    // unexpected program output later.
    EXPECT_FALSE(notices.empty()) << "no notice read from " DRENLOW_FOREIGN_NOTICES;
    std::istringstream lines(text);
    std::string kept;
    std::string line;
    while (std::getline(lines, line))
    {
        bool foreign = false;
        for (const regex_t& notice : notices)
            foreign = foreign || regexec(&notice, line.c_str(), 0, nullptr, 0) == 0;
        // getline strips the newline, so it is put back; a last line without one gains it, "a"
        // becoming "a\n".
        if (!foreign)
            kept += line + "\n";
    }
    for (regex_t& notice : notices)
        regfree(&notice);
    return kept;
}

// The real executable, started as a person starts it, on the display of
// this test, its output going to files.
class Drenlow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_x.IsOpen()) << "no X display";
        // Windows are found by being shown, not by who owns them, so one left over from another
        // program would be taken for the window under test.
        ASSERT_TRUE(m_x.ShownTopLevels().empty()) << "the display is not empty";
        // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/drenlow-process-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }

    void TearDown() override
    {
        // A reaped child's pid may already belong to another process, and kill with -1 would
        // signal every process it is allowed to, so both cases are kept out.
        if (m_pid > 0 && !m_exited)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        // rmdir removes only an empty directory, so the files go first.
        std::remove(OutPath().c_str());
        std::remove(ErrPath().c_str());
        rmdir(m_dir.c_str());
    }

    std::string OutPath() const { return m_dir + "/stdout"; }
    std::string ErrPath() const { return m_dir + "/stderr"; }

    void Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words = {DRENLOW_EXECUTABLE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // argv points into the strings in words, which must therefore be complete before this loop
        // and stay alive until the spawn.
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These opens happen in the child, so the test's own standard streams stay as they are.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, OutPath().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, ErrPath().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns its error number directly. Passing environ gives the child this
        // process's environment, and with it the DISPLAY setting.
        const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(error, 0) << "cannot start " << DRENLOW_EXECUTABLE;
    }

    // True when the process ended within the time; its status is then kept.
    bool WaitForExit(int timeoutMs)
    {
        return drenlow_test::PollUntil(
            [this] {
                // WNOHANG makes waitpid return 0 while the child runs. A child can be reaped only
                // once, so m_exited keeps the answer for later calls.
                if (!m_exited && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                    m_exited = true;
                return m_exited;
            },
            std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(5));
    }

    bool ExitedWith(int code) const
    {
        // The exit code means something only after a normal exit, so death by a signal never
        // matches, whatever code is asked for.
        return m_exited && WIFEXITED(m_status) && WEXITSTATUS(m_status) == code;
    }

    std::string DescribeEnd() const
    {
        if (!m_exited)
            return "still running";
        if (WIFSIGNALED(m_status))
            return "killed by signal " + std::to_string(WTERMSIG(m_status));
        return "exit status " + std::to_string(WEXITSTATUS(m_status));
    }

    // The one window the program shows, once it is up.
    Window WaitForTheWindow()
    {
        std::vector<Window> shown = m_x.WaitForShownTopLevels(20000);
        if (shown.empty())
            return 0;
        // Anything else the program shows on its way up is on the server
        // once it answers from its event loop.
        EXPECT_TRUE(m_x.Ping(shown.front(), 10000)) << "the program does not answer a ping";
        // Listed again because the first list may predate a second window. Both no window and
        // several give 0.
        shown = m_x.ShownTopLevels();
        return shown.size() == 1 ? shown.front() : 0;
    }

    xtest::XConnection& m_x = xtest::XConnection::Shared();
    std::string m_dir;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = 0;
};

TEST_F(Drenlow, ShowsOneWindowWithTheDecodedTitleCentredAt720x640)
{
    Start({});
    const Window window = WaitForTheWindow();
    ASSERT_NE(window, 0u) << "shown top-level windows: " << m_x.ShownTopLevels().size();
    // A zero timeout makes this a look at the present: the program must still be running with its
    // window up.
    EXPECT_FALSE(WaitForExit(0));

    const std::string title = m_x.Utf8Title(window);
    EXPECT_EQ(title, kTitle);

    const xtest::Geometry geometry = m_x.GetGeometry(window);
    EXPECT_EQ(geometry.width, 720);
    EXPECT_EQ(geometry.height, 640);
    // Integer division rounds down an odd remainder; a 1280x1024 screen would put the window at
    // 280, 192.
    EXPECT_EQ(geometry.x, (m_x.ScreenWidth() - 720) / 2);
    EXPECT_EQ(geometry.y, (m_x.ScreenHeight() - 640) / 2);
    int minWidth = 0;
    int minHeight = 0;
    // The hint is optional. A window without one passes, and so does a minimum of at most 1x1.
    if (m_x.MinSizeHint(window, minWidth, minHeight))
    {
        EXPECT_LE(minWidth, 1);
        EXPECT_LE(minHeight, 1);
    }
}

struct CloseCase
{
    const char* name;
    int requests;
};

class DrenlowClose : public Drenlow, public testing::WithParamInterface<CloseCase>
{
};

TEST_P(DrenlowClose, WindowManagerCloseRequestEndsTheProcessWithStatusZero)
{
    Start({});
    const Window window = WaitForTheWindow();
    ASSERT_NE(window, 0u);
    // Starts after the main window is up, so that its own map is not counted.
    m_x.WatchMaps();
    for (int i = 0; i < GetParam().requests; ++i)
        m_x.RequestClose(window);
    // At once: no question is asked, so nothing is waited for.
    EXPECT_TRUE(WaitForExit(5000)) << "the process did not end after the close request";
    EXPECT_TRUE(ExitedWith(0)) << DescribeEnd();
    EXPECT_EQ(m_x.MapsSeen(), 0) << "a window came up after the close request";
    EXPECT_TRUE(m_x.ShownTopLevels().empty());
    EXPECT_EQ(WithoutForeignNotices(ReadFile(ErrPath())), "");
}

// The case name becomes part of the test name, so it may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Requests, DrenlowClose,
                         testing::Values(CloseCase{"Once", 1}, CloseCase{"TwiceInARow", 2}),
                         [](const testing::TestParamInfo<CloseCase>& info)
                         { return std::string(info.param.name); });

// The toolkit's standard command line: its help, and its refusals.
struct CommandLineCase
{
    const char* name;
    std::vector<std::string> arguments;
    std::string firstLine;
    int status;
};

const std::string kUsage = "Usage: Drenlow [-h] [--verbose]\n"
                           "  -h, --help\tshow this help message\n"
                           "  --verbose \tgenerate verbose log messages\n";

class DrenlowCommandLine : public Drenlow, public testing::WithParamInterface<CommandLineCase>
{
};

TEST_P(DrenlowCommandLine, EndsWithTheToolkitsMessageAndShowsNoWindow)
{
    const CommandLineCase& c = GetParam();
    // Watching before the start also counts a window that comes and goes between two looks.
    m_x.WatchMaps();
    Start(c.arguments);
    // Each pass waits up to 50 ms, so at most 400 passes make up the 20 seconds; a mapped window
    // or the end of the process stops the loop sooner.
    for (int waited = 0; waited < 20000 && m_x.MapsSeen() == 0 && !WaitForExit(50); waited += 50)
    {
    }
    ASSERT_EQ(m_x.MapsSeen(), 0) << "a window was shown";
    ASSERT_TRUE(WaitForExit(0)) << "the program is still running";
    // 255 is wxEntry's result when the standard initialisation refuses to
    // go on; the usage asked for is no refusal.
    EXPECT_TRUE(ExitedWith(c.status)) << DescribeEnd();
    EXPECT_EQ(ReadFile(OutPath()), "");
    // A refusal prints its line before the usage. Help has an empty first line, so the usage alone
    // is expected; after --bogus, --help does not turn the refusal into a success.
    EXPECT_EQ(WithoutForeignNotices(ReadFile(ErrPath())), c.firstLine + kUsage);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, DrenlowCommandLine,
    testing::Values(
        CommandLineCase{"LongHelp", {"--help"}, "", 0},
        CommandLineCase{"ShortHelp", {"-h"}, "", 0},
        CommandLineCase{"UnknownLongOption", {"--bogus"}, "Unknown long option 'bogus'\n", 255},
        CommandLineCase{"UnknownShortOption", {"-x"}, "Unknown option 'x'\n", 255},
        CommandLineCase{"Parameter", {"core-mask"}, "Unexpected parameter 'core-mask'\n", 255},
        CommandLineCase{"HelpAfterUnknownOption",
                        {"--bogus", "--help"},
                        "Unknown long option 'bogus'\n",
                        255}),
    [](const testing::TestParamInfo<CommandLineCase>& info)
    { return std::string(info.param.name); });

// The lines the close and command-line checks leave out: glycin's notice of
// a machine where it cannot sandbox, and nothing the program itself says
// through GLib, GTK or wx, nor a line that only looks like the notice.
TEST(ForeignNotices, OnlyTheLibrariesNoticesOfTheMachineAreLeftOut)
{
    const std::string glycin = "WARNING: Glycin running without sandbox. Bubblewrap (bwrap) "
                               "doesn't work in the environment.";
    // The last two are near misses: one has only the notice's first sentence, the other carries
    // the full notice behind a GLib prefix. Both must be kept.
    const std::vector<std::string> programs = {
        "(Drenlow:4242): Gtk-WARNING **: 01:02:03.456: Negative content width -2 (allocation 1, "
        "extents 2x2) while allocating gadget (node button, owner GtkButton)",
        "(" DRENLOW_APP_ID ":4242): Gtk-CRITICAL **: 01:02:03.456: gtk_box_gadget_distribute: "
        "assertion 'size >= 0' failed in GtkScrollbar",
        "(" DRENLOW_APP_ID ":4242): GLib-GObject-WARNING **: 01:02:03.456: invalid cast from "
        "'GtkFixed' to 'GtkEntry'",
        "(Drenlow:4242): GdkPixbuf-WARNING **: 01:02:03.456: Cannot load image",
        "01:02:03 AM: Debug: wxWidgets assertion failed",
        "WARNING: Glycin running without sandbox.",
        "(Drenlow:4242): GLib-WARNING **: " + glycin,
    };
    for (const std::string& line : programs)
        EXPECT_EQ(WithoutForeignNotices(line + "\n"), line + "\n") << "left out: " << line;
    // With a notice in front and one after each of the seven program lines, eight lines must go
    // and the seven stay in order.
    std::string all;
    for (const std::string& line : programs)
        all += line + "\n" + glycin + "\n";
    std::string kept;
    for (const std::string& line : programs)
        kept += line + "\n";
    EXPECT_EQ(WithoutForeignNotices(glycin + "\n" + all), kept);
}

} // namespace
