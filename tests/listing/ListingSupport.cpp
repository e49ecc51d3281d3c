#include "listing/ListingSupport.h"

#include "support/WindowProbe.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace listing
{

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string GeneratedListing()
{
    return ReadBytes(DRENLOW_GENERATED_LISTING);
}

ShellResult RunServing(const std::string& command, int timeoutMs)
{
    ShellResult result;
    char pattern[] = "/tmp/drenlow-listing-out-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return result;

    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fd, STDOUT_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd);

    int status = 0;
    if (pid > 0)
    {
        result.finished =
            probe::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
        if (result.finished)
        {
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        else
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    result.out = ReadBytes(pattern);
    std::remove(pattern);
    return result;
}

bool ReadClipboardExternally(std::string& bytes)
{
    // xclip asks for UTF8_STRING, the target the toolkit offers Unicode
    // text under.
    const ShellResult read =
        RunServing("xclip -o -selection clipboard 2>/dev/null", 20000);
    bytes = read.out;
    return read.finished && read.status == 0;
}

void PutOnClipboard(const wxString& text)
{
    if (wxTheClipboard->Open())
    {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
    probe::Settle();
}

bool ReadClipboardHere(wxString& text)
{
    if (!wxTheClipboard->Open())
        return false;
    wxTextDataObject data;
    const bool ok = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    text = data.GetText();
    return ok;
}

MessageBoxSeen Seen(wxMessageDialog* dlg)
{
    MessageBoxSeen seen;
    seen.message = dlg->GetMessage();
    seen.caption = dlg->GetTitle();
    seen.style = dlg->GetMessageDialogStyle();
    return seen;
}

namespace
{
std::string Describe(wxDialog* dialog)
{
    wxString text = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        text = box->GetMessage() + " (" + box->GetTitle() + ")";
    return std::string(text.utf8_str().data());
}
} // namespace

int NoFurtherDialogs::Enter(wxDialog* dialog)
{
    ADD_FAILURE() << "a further dialog came up: " << Describe(dialog);
    return wxID_CANCEL;
}

ModalWatcher::ModalWatcher(std::function<void(wxDialog*)> whileModal)
    : m_whileModal(std::move(whileModal))
{
    Register();
}

ModalWatcher::~ModalWatcher()
{
    Unregister();
}

int ModalWatcher::Enter(wxDialog* dialog)
{
    if (m_entered++ > 0)
    {
        ADD_FAILURE() << "a further dialog came up: " << Describe(dialog);
        return wxID_CANCEL;
    }
    // Runs once the dialog's own modal loop delivers events.
    dialog->CallAfter([this, dialog]() {
        probe::WaitUntilViewable(dialog);
        m_whileModal(dialog);
    });
    return wxID_NONE;
}

void ModalWatcher::Exit(wxDialog*)
{
    ++m_exited;
}

namespace
{
std::vector<wxString> g_caught;

void CatchAssertion(const wxString&, int, const wxString&, const wxString& cond,
                    const wxString& msg)
{
    g_caught.push_back(msg.empty() ? cond : msg);
}
} // namespace

AssertionsCaught::AssertionsCaught() : m_previous(wxSetAssertHandler(CatchAssertion))
{
    g_caught.clear();
}

AssertionsCaught::~AssertionsCaught()
{
    wxSetAssertHandler(m_previous);
}

const std::vector<wxString>& AssertionsCaught::Messages() const
{
    return g_caught;
}

int CopyByClick(wxButton* copy)
{
    int boxes = 0;
    NoFurtherDialogs further;
    wxTEST_DIALOG(
        { probe::Click(copy); },
        ExpectMessageBox([&](wxMessageDialog*) { ++boxes; }));
    return boxes;
}

} // namespace listing
