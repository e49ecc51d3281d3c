#pragma once

// What the listing tests share: the generated listing as the build wrote
// it, the clipboard as another program reads it, shell commands that run
// while this process keeps answering the display, and message boxes caught
// while they are modal.

#include <wx/wx.h>
#include <wx/testing.h>

#include "listing/NonAsciiCharacters.h"

#include <functional>
#include <string>
#include <vector>

namespace listing
{

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// The bytes of the single-file listing the build assembled.
std::string GeneratedListing();

struct ShellResult
{
    bool finished = false;
    int status = -1;
    std::string out;
};

// Runs `sh -c command` and waits for it while the toolkit keeps delivering
// events, so a clipboard this process owns still answers the command.
ShellResult RunServing(const std::string& command, int timeoutMs = 30000);

// The clipboard's text as another program on the display gets it (xclip);
// false when nobody offers text.
bool ReadClipboardExternally(std::string& bytes);
// Puts text on the clipboard through the toolkit, as another program's copy
// would, and lets go of the clipboard again.
void PutOnClipboard(const wxString& text);

// The text the clipboard holds, read through the toolkit in this process.
bool ReadClipboardHere(wxString& text);

// What one message box showed while it was modal.
struct MessageBoxSeen
{
    wxString message;
    wxString caption;
    long style = 0;
};

// Expects one message box; hands it to `inspect` while it is modal, then
// presses its OK.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox>
{
public:
    explicit ExpectMessageBox(std::function<void(wxMessageDialog*)> inspect)
        : m_inspect(std::move(inspect))
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        m_inspect(dlg);
        return wxID_OK;
    }

private:
    std::function<void(wxMessageDialog*)> m_inspect;
};

MessageBoxSeen Seen(wxMessageDialog* dlg);

// Fails the test for every modal dialog that reaches it and ends that dialog
// at once. Made before a wxTEST_DIALOG, whose hook comes first, it meets only
// the boxes beyond those expected, which would otherwise stay modal with
// nobody to close them until the test's timeout.
class NoFurtherDialogs : public wxModalDialogHook
{
public:
    NoFurtherDialogs() { Register(); }
    ~NoFurtherDialogs() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Clicks the copy button for real and answers the message boxes it shows;
// returns how many there were.
int CopyByClick(wxButton* copy);

// Lets the first modal dialog really run, and calls `whileModal` from inside
// its modal loop once the dialog is on the screen. The call must end the
// dialog (EndModal), or the handler that opened it never returns. A further
// dialog fails the test and is ended at once.
class ModalWatcher : public wxModalDialogHook
{
public:
    explicit ModalWatcher(std::function<void(wxDialog*)> whileModal);
    ~ModalWatcher() override;
    int Entered() const { return m_entered; }
    int Exited() const { return m_exited; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::function<void(wxDialog*)> m_whileModal;
    int m_entered = 0;
    int m_exited = 0;
};

// Catches the wx assertions raised while it lives instead of failing the
// test, so a test can say which ones it expects.
class AssertionsCaught
{
public:
    AssertionsCaught();
    ~AssertionsCaught();
    const std::vector<wxString>& Messages() const;

private:
    wxAssertHandler_t m_previous;
};

} // namespace listing
