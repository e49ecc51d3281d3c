#include <gtest/gtest.h>

#include "listing/ListingSupport.h"
#include "support/WindowProbe.h"

#include <wx/clipbrd.h>

#include <cstdint>
#include <vector>

namespace
{

// Everything of the main window a person can see or change.
struct WindowState
{
    wxString hex;
    wxString bin;
    wxString map1;
    wxString map2;
    bool enable1 = false;
    bool enable2 = false;
    uint64_t checked = 0;
    uint64_t enabled = 0;
    std::vector<wxString> extras;

    bool operator==(const WindowState& other) const
    {
        return hex == other.hex && bin == other.bin && map1 == other.map1 &&
               map2 == other.map2 && enable1 == other.enable1 &&
               enable2 == other.enable2 && checked == other.checked &&
               enabled == other.enabled && extras == other.extras;
    }
};

WindowState Read(const probe::WindowProbe& window)
{
    WindowState state;
    state.hex = window.HexField()->GetValue();
    state.bin = window.BinField()->GetValue();
    state.map1 = window.MapField(1)->GetValue();
    state.map2 = window.MapField(2)->GetValue();
    state.enable1 = window.EnableBox(1)->GetValue();
    state.enable2 = window.EnableBox(2)->GetValue();
    state.checked = window.CheckedCores();
    state.enabled = window.EnabledCores();
    for (int core = 0; core < 64; ++core)
        state.extras.push_back(window.ExtraField(core)->GetValue());
    return state;
}

std::string Describe(const WindowState& state)
{
    return wxString::Format("hex=%s bin=%s map1=%s map2=%s enable=%d%d checked=%llx enabled=%llx",
                            state.hex, state.bin, state.map1, state.map2, state.enable1,
                            state.enable2, static_cast<unsigned long long>(state.checked),
                            static_cast<unsigned long long>(state.enabled))
        .utf8_str()
        .data();
}

enum class Setup
{
    Defaults,
    Edited,
};

struct Row
{
    const char* name;
    const char* button;
    Setup setup;
    bool holdClipboard;
};

class SourceButtons : public testing::TestWithParam<Row>
{
protected:
    void SetUp() override { m_frame = probe::MakeShownFrame(); }
    void TearDown() override { probe::DestroyFrame(m_frame); }

    // A state in which an inversion, or any rewrite from the mask, would
    // show: some cores set, some unavailable, map 2 off, notes typed.
    void Edit(const probe::WindowProbe& window)
    {
        probe::TypeReplacing(window.MapField(1), "00FF00FF00FF00FF");
        probe::TypeReplacing(window.MapField(2), "0F0F");
        probe::Click(window.EnableBox(2));
        probe::TypeReplacing(window.HexField(), "1234567890abcdef");
        probe::FocusAndType(window.ExtraField(0), 0, "ab");
        probe::FocusAndType(window.ExtraField(63), 0, "x");
        probe::Settle(100);
    }

    wxFrame* m_frame = nullptr;
};

TEST_P(SourceButtons, ClickLeavesTheMainWindowAsItWas)
{
    const Row& row = GetParam();
    const probe::WindowProbe window(m_frame);
    if (row.setup == Setup::Edited)
        Edit(window);
    const WindowState before = Read(window);
    ASSERT_NE(before.checked, 0u);

    wxButton* button = window.Button(row.button);
    ASSERT_NE(button, nullptr);
    int boxes = 0;
    if (row.holdClipboard)
    {
        ASSERT_TRUE(wxTheClipboard->Open());
    }
    {
        listing::AssertionsCaught caught;
        if (wxString(row.button).StartsWith("Copy"))
        {
            wxTEST_DIALOG(
                {
                    probe::Click(button);
                    probe::Settle(300);
                },
                listing::ExpectMessageBox([&](wxMessageDialog*) { ++boxes; }));
        }
        else
        {
            // The dialog runs for real and is closed with Escape.
            listing::ModalWatcher watcher([&](wxDialog* dlg) {
                ++boxes;
                probe::PressKey(WXK_ESCAPE);
                for (int i = 0; i < 100 && dlg->IsModal(); ++i)
                    probe::Settle(10);
                if (dlg->IsModal())
                    dlg->EndModal(wxID_CANCEL);
            });
            probe::Click(button);
            for (int i = 0; i < 500 && watcher.Exited() == 0; ++i)
                probe::Settle(10);
        }
        for (const wxString& message : caught.Messages())
            EXPECT_TRUE(message.Contains("already open")) << message.utf8_str().data();
    }
    if (row.holdClipboard)
        wxTheClipboard->Close();
    probe::Settle(50);

    EXPECT_EQ(boxes, 1);
    const WindowState after = Read(window);
    EXPECT_TRUE(after == before) << "before: " << Describe(before)
                                 << "\nafter:  " << Describe(after);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SourceButtons,
    testing::Values(Row{"copy_defaults", "Copy source code to clipboard", Setup::Defaults, false},
                    Row{"copy_edited", "Copy source code to clipboard", Setup::Edited, false},
                    Row{"copy_refused", "Copy source code to clipboard", Setup::Edited, true},
                    Row{"show_defaults", "Show source code", Setup::Defaults, false},
                    Row{"show_edited", "Show source code", Setup::Edited, false}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
