#include <gtest/gtest.h>

#include "DrenlowConfig.h"
#include "listing/ListingSupport.h"
#include "support/WindowProbe.h"
#include "support/XConnection.h"

#include <wx/clipbrd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What the listing asks its reader to do with it: paste the listing,
// unchanged, into the empty block (its empty first line taking the place of
// the block's), remove the backslash before the block's closing quote, and
// delete the one line that asks for this.
std::string FollowTheInstruction(const std::string& copied)
{
    const std::string request = "Paste the source code, unchanged, into the block below";
    const std::string emptyBlock = "R\"SRC(\n\n)SRC\\\";";
    EXPECT_EQ(Count(copied, request), 1u);
    EXPECT_EQ(Count(copied, emptyBlock), 1u);

    const size_t requestAt = copied.find(request);
    const size_t blockAt = copied.find(emptyBlock);
    if (requestAt == std::string::npos || blockAt == std::string::npos || blockAt < requestAt)
        return std::string();
    // The block is the next line of code after the request.
    EXPECT_EQ(copied.find('\n', requestAt) + 1,
              copied.rfind('\n', blockAt) + 1);

    std::string rebuilt = copied;
    rebuilt.replace(blockAt, emptyBlock.size(), "R\"SRC(" + copied + ")SRC\";");
    const size_t lineStart = rebuilt.rfind('\n', requestAt) + 1;
    const size_t lineEnd = rebuilt.find('\n', requestAt) + 1;
    rebuilt.erase(lineStart, lineEnd - lineStart);
    return rebuilt;
}

// The GNU/Linux command line the header gives, without the comment frame.
std::string GnuLinuxCommand(const std::string& copied)
{
    bool inLinuxSection = false;
    for (const std::string& line : Lines(copied))
    {
        if (line.find("Build on GNU/Linux") != std::string::npos)
            inLinuxSection = true;
        else if (inLinuxSection && line.rfind(" *     ", 0) == 0)
            return line.substr(7);
        else if (line.rfind(" ****", 0) == 0)
            break;
    }
    return std::string();
}

class RebuiltProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_x.IsOpen());
        char pattern[] = "/tmp/drenlow-rebuild-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }

    void TearDown() override
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        listing::RunServing("rm -rf '" + m_dir + "'");
    }

    xtest::XConnection& m_x = xtest::XConnection::Shared();
    std::string m_dir;
    pid_t m_pid = -1;
};

TEST_F(RebuiltProgram, CompilesFromTheCopiedListingAndCarriesTheSameListing)
{
    // 1. Copy the listing for real, and note where the copy button sits
    //    in the window, to click the rebuilt program's own later.
    wxFrame* frame = probe::MakeShownFrame();
    wxButton* copy = probe::WindowProbe(frame).Button("Copy source code to clipboard");
    ASSERT_NE(copy, nullptr);
    const wxString title = frame->GetTitle();
    const wxPoint buttonCentre = copy->GetScreenRect().GetPosition() - frame->GetScreenPosition() +
                                 wxPoint(copy->GetSize().x / 2, copy->GetSize().y / 2);
    ASSERT_EQ(listing::CopyByClick(copy), 1);
    std::string copied;
    ASSERT_TRUE(listing::ReadClipboardExternally(copied));
    ASSERT_EQ(copied, listing::GeneratedListing());

    // Nothing of this process may stay on the screen or the clipboard.
    probe::DestroyFrame(frame);
    // The copy went through GTK's own clipboard; the toolkit's takes the
    // selection from it first, so that its Clear lets go of it.
    listing::PutOnClipboard("gone");
    wxTheClipboard->Clear();
    probe::Settle();
    std::string left;
    ASSERT_FALSE(listing::ReadClipboardExternally(left) && !left.empty());

    // 2. Follow the listing's instruction and build with its own command.
    const std::string source = FollowTheInstruction(copied);
    ASSERT_FALSE(source.empty());
    listing::WriteBytes(m_dir + "/Drenlow.cpp", source);
    const std::string command = GnuLinuxCommand(copied);
    ASSERT_NE(command.find("Drenlow.cpp"), std::string::npos) << command;
    ASSERT_NE(command.find("-o Drenlow"), std::string::npos) << command;
    const listing::ShellResult build =
        listing::RunServing("cd '" + m_dir + "' && " + command + " 2>&1", 240000);
    ASSERT_TRUE(build.finished) << "the build did not finish";
    ASSERT_EQ(build.status, 0) << command << "\n" << build.out;
    ASSERT_EQ(access((m_dir + "/Drenlow").c_str(), X_OK), 0);

    // 3. Start the rebuilt program on this display.
    m_pid = fork();
    if (m_pid == 0)
    {
        const std::string program = m_dir + "/Drenlow";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(m_pid, 0);
    Window window = 0;
    probe::WaitUntil(
        [&] {
            for (Window shown : m_x.ShownTopLevels())
                window = shown;
            return window != 0;
        },
        20000);
    ASSERT_NE(window, 0u) << "the rebuilt program showed no window";
    // Answering from its event loop, it is ready for the click.
    ASSERT_TRUE(m_x.Ping(window, 10000)) << "the rebuilt program does not answer a ping";
    EXPECT_EQ(m_x.Utf8Title(window), std::string(title.utf8_str()));

    // 4. Its copy button puts its own listing on the clipboard.
    const xtest::Geometry placed = m_x.GetGeometry(window);
    const int x = placed.x;
    const int y = placed.y;
    const listing::ShellResult click = listing::RunServing(
        "xdotool mousemove --sync " + std::to_string(x + buttonCentre.x) + " " +
        std::to_string(y + buttonCentre.y) + " click 1");
    ASSERT_EQ(click.status, 0);
    // The "Info" box comes once the copy is done.
    auto infoShown = [&] {
        for (Window shown : m_x.ShownTopLevels())
        {
            if (m_x.Utf8Title(shown) == "Info")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(probe::WaitUntil(infoShown, 20000)) << "no \"Info\" box after the click";
    std::string carried;
    probe::WaitUntil([&] { return listing::ReadClipboardExternally(carried) && !carried.empty(); },
                     10000);
    ASSERT_EQ(carried.size(), copied.size());
    EXPECT_TRUE(carried == copied) << "the rebuilt program carries a different listing";

    // Its "Info" box is still up over it, as the original's is.
    EXPECT_TRUE(infoShown());
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;

    // 5. Built again with GTK's own flags added, which bring the desktop
    //    layer in, then both run on Wayland (weston): built with the
    //    header's command alone the program cannot prove a copy there and
    //    must say it failed; with the layer it copies.
    const std::string withGtk = m_dir + "/with_gtk";
    const listing::ShellResult gtkBuild = listing::RunServing(
        "mkdir '" + withGtk + "' && cp '" + m_dir + "/Drenlow.cpp' '" + withGtk + "/' && cd '" +
            withGtk + "' && " + command + " $(pkg-config --cflags --libs gtk+-3.0) 2>&1",
        240000);
    ASSERT_TRUE(gtkBuild.finished) << "the build with GTK's flags did not finish";
    ASSERT_EQ(gtkBuild.status, 0) << command << " $(pkg-config ...)\n" << gtkBuild.out;
    const listing::ShellResult onWayland = listing::RunServing(
        "DRENLOW_TEST_AT_BRIDGE=0 DRENLOW_WESTON_XWAYLAND=1 DRENLOW_WESTON_SHELL=desktop "
        "DRENLOW_APP_ID='" DRENLOW_APP_ID "' '" DRENLOW_WITH_WESTON "' dbus-run-session -- "
        "/usr/bin/python3 '" DRENLOW_CLIPBOARD_TEST "' rebuilt '" + m_dir + "/Drenlow' '" +
            std::string(DRENLOW_GENERATED_LISTING) + "' '" DRENLOW_CLIPBOARD_TOOL "' '" +
            withGtk + "/Drenlow' 2>&1",
        120000);
    ASSERT_TRUE(onWayland.finished) << "the run on Wayland did not end in 120 s:\n"
                                    << onWayland.out;
    EXPECT_EQ(onWayland.status, 0) << onWayland.out;
}

} // namespace
