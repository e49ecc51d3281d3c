#include <gtest/gtest.h>

#include "listing/ListingSupport.h"
#include "support/WindowProbe.h"

#include <wx/clipbrd.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

const wxString kShowLabel = "Show source code";

// What one source dialog was like while it ran.
struct DialogSeen
{
    wxString title;
    wxWindow* parent = nullptr;
    bool modal = false;
    wxSize sizeAtOpen;
    bool resizeBorder = false;
    int textControls = 0;
    bool multiLine = false;
    bool editable = true;
    bool horizontalScroll = false;
    wxString text;
    // The text area and the dialog's client area, at open and after a resize.
    wxRect textAtOpen;
    wxSize clientAtOpen;
    wxRect textAfterResize;
    wxSize clientAfterResize;
    wxSize sizeAfterResize;
    // Where the text's first character and the end of its longest line are.
    wxPoint firstCharAt{-1, -1};
    wxPoint longestLineEndAt{-1, -1};
    long longestLineStartY = -1;
    bool textUnchangedByTyping = false;
    bool closedByEscape = false;
    // Widths of narrow and wide letters in the text's font, and where one
    // column of the framed header lies on each of its lines.
    int narrowWidth = 0;
    int wideWidth = 0;
    std::vector<int> headerColumnX;
};

class ShowAction : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = probe::MakeShownFrame();
        m_show = probe::WindowProbe(m_frame).Button(kShowLabel);
        ASSERT_NE(m_show, nullptr);
        const std::string bytes = listing::GeneratedListing();
        m_decoded = wxString::FromUTF8(bytes.data(), bytes.size());
        ASSERT_FALSE(m_decoded.empty());
    }

    void TearDown() override { probe::DestroyFrame(m_frame); }

    // Clicks "Show source code" for real and lets the dialog run modally;
    // `whileOpen` inspects it and may act on it before Escape closes it.
    DialogSeen ClickShow(const std::function<void(wxDialog*, wxTextCtrl*, DialogSeen&)>& whileOpen,
                         int& dialogsOpened)
    {
        DialogSeen seen;
        listing::ModalWatcher watcher([&](wxDialog* dlg) {
            Inspect(dlg, seen);
            wxTextCtrl* txt = nullptr;
            for (wxWindow* child : dlg->GetChildren())
            {
                if (auto* found = dynamic_cast<wxTextCtrl*>(child))
                    txt = found;
            }
            if (txt && whileOpen)
                whileOpen(dlg, txt, seen);
            // Escape, as a person presses it, with the focus in the text.
            if (txt)
                probe::Click(txt);
            probe::PressKey(WXK_ESCAPE);
            seen.closedByEscape = probe::WaitUntil([dlg] { return !dlg->IsModal(); }, 1000);
            if (dlg->IsModal())
                dlg->EndModal(wxID_CANCEL);
        });
        probe::Click(m_show);
        // The click's handler returns only when the dialog has ended.
        probe::WaitUntil([&watcher] { return watcher.Exited() > 0; }, 5000);
        dialogsOpened = watcher.Entered();
        return seen;
    }

    static void Inspect(wxDialog* dlg, DialogSeen& seen)
    {
        seen.title = dlg->GetTitle();
        seen.parent = dlg->GetParent();
        seen.modal = dlg->IsModal();
        seen.sizeAtOpen = dlg->GetSize();
        seen.resizeBorder = dlg->HasFlag(wxRESIZE_BORDER);
        seen.clientAtOpen = dlg->GetClientSize();
        for (wxWindow* child : dlg->GetChildren())
        {
            auto* txt = dynamic_cast<wxTextCtrl*>(child);
            if (!txt)
                continue;
            ++seen.textControls;
            seen.multiLine = txt->IsMultiLine();
            seen.editable = txt->IsEditable();
            seen.horizontalScroll = txt->HasFlag(wxHSCROLL);
            seen.text = txt->GetValue();
            seen.textAtOpen = txt->GetRect();
            seen.firstCharAt = txt->PositionToCoords(0);

            // The longest line, to see whether the control wraps it.
            long longest = 0;
            long longestAt = 0;
            long lineStart = 0;
            const long length = static_cast<long>(seen.text.length());
            for (long i = 0; i <= length; ++i)
            {
                if (i == length || seen.text[i] == '\n')
                {
                    if (i - lineStart > longest)
                    {
                        longest = i - lineStart;
                        longestAt = lineStart;
                    }
                    lineStart = i + 1;
                }
            }
            seen.longestLineStartY = txt->PositionToCoords(longestAt).y;
            seen.longestLineEndAt = txt->PositionToCoords(longestAt + longest - 1);
        }
    }

    wxFrame* m_frame = nullptr;
    wxButton* m_show = nullptr;
    wxString m_decoded;
};

TEST_F(ShowAction, OpensTheListingReadOnlyUnwrappedAt720By480)
{
    int opened = 0;
    const DialogSeen seen = ClickShow(nullptr, opened);

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.title, "Source code of Drenlow");
    EXPECT_EQ(seen.parent, m_frame);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.sizeAtOpen, wxSize(720, 480));
    EXPECT_TRUE(seen.resizeBorder);
    ASSERT_EQ(seen.textControls, 1);
    EXPECT_TRUE(seen.multiLine);
    EXPECT_FALSE(seen.editable);
    EXPECT_TRUE(seen.horizontalScroll);

    EXPECT_TRUE(seen.text == m_decoded) << "dialog text differs from the listing";
    ASSERT_FALSE(seen.text.empty());
    EXPECT_EQ(seen.text[0], '\n') << "the dialog's text does not start with the empty line";

    // The view starts at the top: the first (empty) line is in sight.
    EXPECT_GE(seen.firstCharAt.y, 0);
    EXPECT_LT(seen.firstCharAt.y, 40);
    // Unwrapped: the longest line ends on its own row, far to the right.
    EXPECT_EQ(seen.longestLineEndAt.y, seen.longestLineStartY);
    EXPECT_GT(seen.longestLineEndAt.x, seen.textAtOpen.width);

    // The text fills the dialog, 5 pixels in from every side.
    EXPECT_EQ(seen.textAtOpen, wxRect(wxPoint(0, 0), seen.clientAtOpen).Deflate(5));
    EXPECT_TRUE(seen.closedByEscape) << "Escape did not close the dialog";
}

TEST_F(ShowAction, ShowsTheTextInAFixedWidthFontSoTheHeaderLinesUp)
{
    // In a fixed-width font every character takes the same room, so a
    // column falls at the same place on every line.
    const size_t kColumn = 39;
    int opened = 0;
    const DialogSeen seen = ClickShow(
        [kColumn](wxDialog*, wxTextCtrl* txt, DialogSeen& seen) {
            seen.narrowWidth = txt->GetTextExtent("iiilll...").x;
            seen.wideWidth = txt->GetTextExtent("WWWMMM@@@").x;
            // The framed header: from the line after the first empty one to
            // the line that closes the comment.
            const wxString text = txt->GetValue();
            long lineStart = 1;
            while (lineStart < static_cast<long>(text.length()))
            {
                const long lineEnd = static_cast<long>(text.find('\n', lineStart));
                const wxString line = text.Mid(lineStart, lineEnd - lineStart);
                if (line.length() > kColumn)
                    seen.headerColumnX.push_back(txt->PositionToCoords(lineStart + kColumn).x);
                if (line.EndsWith("*/"))
                    break;
                lineStart = lineEnd + 1;
            }
        },
        opened);
    EXPECT_EQ(opened, 1);
    EXPECT_GT(seen.narrowWidth, 0);
    EXPECT_EQ(seen.narrowWidth, seen.wideWidth) << "the text's font is proportional";
    ASSERT_GE(seen.headerColumnX.size(), 10u);
    for (size_t i = 1; i < seen.headerColumnX.size(); ++i)
        EXPECT_EQ(seen.headerColumnX[i], seen.headerColumnX[0]) << "header line " << i;
    EXPECT_TRUE(seen.closedByEscape);
}

TEST_F(ShowAction, ShowsWhatTheCopyPutsOnTheClipboard)
{
    wxButton* copy = probe::WindowProbe(m_frame).Button("Copy source code to clipboard");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(listing::CopyByClick(copy), 1);
    std::string pasted;
    ASSERT_TRUE(listing::ReadClipboardExternally(pasted));
    const wxString copied = wxString::FromUTF8(pasted.data(), pasted.size());
    ASSERT_FALSE(copied.empty());

    int opened = 0;
    const DialogSeen seen = ClickShow(nullptr, opened);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.text.length(), copied.length());
    EXPECT_TRUE(seen.text == copied) << "the dialog and the clipboard hold different texts";
}

TEST_F(ShowAction, TypingChangesNothingInTheText)
{
    int opened = 0;
    const DialogSeen seen = ClickShow(
        [](wxDialog*, wxTextCtrl* txt, DialogSeen& seen) {
            const wxString before = txt->GetValue();
            probe::Click(txt);
            probe::PressKey(WXK_END, wxMOD_CONTROL);
            for (char key : std::string("typed"))
                probe::PressKey(key);
            probe::PressKey(WXK_RETURN);
            probe::PressKey(WXK_BACK);
            probe::PressKey(WXK_DELETE);
            seen.textUnchangedByTyping = txt->GetValue() == before;
        },
        opened);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(seen.textUnchangedByTyping);
    EXPECT_TRUE(seen.closedByEscape);
}

TEST_F(ShowAction, ResizingKeepsTheFivePixelMargin)
{
    struct Row
    {
        const char* name;
        wxSize size;
    };
    const Row rows[] = {
        {"larger", wxSize(900, 640)},
        {"smaller", wxSize(500, 300)},
        {"wide and low", wxSize(1000, 250)},
    };
    for (const Row& row : rows)
    {
        int opened = 0;
        const DialogSeen seen = ClickShow(
            [&row](wxDialog* dlg, wxTextCtrl* txt, DialogSeen& seen) {
                // As a window manager does on a drag of the border.
                dlg->SetSize(row.size);
                probe::WaitUntil(
                    [&] {
                        return dlg->GetSize() == row.size &&
                               (!dlg->GetSizer() ||
                                dlg->GetSizer()->GetSize() == dlg->GetClientSize());
                    },
                    1000);
                seen.sizeAfterResize = dlg->GetSize();
                seen.clientAfterResize = dlg->GetClientSize();
                seen.textAfterResize = txt->GetRect();
            },
            opened);
        EXPECT_EQ(opened, 1) << row.name;
        EXPECT_EQ(seen.sizeAfterResize, row.size) << row.name;
        EXPECT_EQ(seen.textAfterResize,
                  wxRect(wxPoint(0, 0), seen.clientAfterResize).Deflate(5))
            << row.name;
        EXPECT_TRUE(seen.closedByEscape) << row.name;
    }
}

TEST_F(ShowAction, SecondClickOpensANewDialogFromTheStart)
{
    // The first dialog is moved away from its opening state: resized, its
    // view scrolled to the end.
    int opened = 0;
    const DialogSeen first = ClickShow(
        [](wxDialog* dlg, wxTextCtrl* txt, DialogSeen& seen) {
            dlg->SetSize(wxSize(600, 300));
            probe::Click(txt);
            probe::PressKey(WXK_END, wxMOD_CONTROL);
            // The view scrolls on the toolkit's next frame.
            probe::WaitUntil([txt] { return txt->PositionToCoords(0).y < 0; }, 2000);
            seen.firstCharAt = txt->PositionToCoords(0);
        },
        opened);
    ASSERT_EQ(opened, 1);
    ASSERT_TRUE(first.closedByEscape);
    EXPECT_LT(first.firstCharAt.y, 0) << "the first dialog did not scroll away from the top";

    const DialogSeen second = ClickShow(nullptr, opened);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(second.sizeAtOpen, wxSize(720, 480));
    EXPECT_TRUE(second.text == m_decoded);
    EXPECT_GE(second.firstCharAt.y, 0);
    EXPECT_LT(second.firstCharAt.y, 40);
    EXPECT_TRUE(second.closedByEscape);
}

} // namespace
