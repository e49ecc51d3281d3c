/*
 * Fills all 64 small fields beside the core boxes through the input driver and checks that each
 * stops at three characters, while the text fields and core boxes keep what they held before the
 * first key.
 */
#include "window/MainWindowFixture.h"

namespace
{

using wintest::MainWindow;

TEST_F(MainWindow, ExtraFieldsTakeAtMostThreeCharactersAndTouchNothingElse)
{
    const wxString hex = W().HexField()->GetValue();
    const wxString bin = W().BinField()->GetValue();
    const wxString map1 = W().MapField(1)->GetValue();
    const wxString map2 = W().MapField(2)->GetValue();
    const uint64_t checked = W().CheckedCores();
    const uint64_t enabled = W().EnabledCores();

    for (int core = 0; core < 64; ++core)
    {
        wxTextCtrl* field = W().ExtraField(core);
        ASSERT_TRUE(field);
        probe::Click(field);
        // TypeText names no target, so its keys go wherever the focus is; the assertion ends the
        // test before they can land in another control.
        ASSERT_TRUE(probe::WaitUntil([&] { return wxWindow::FindFocus() == field; }, 1000))
            << "core " << core;
        // Every key has been taken when this returns.
        probe::TypeText("12345");
        EXPECT_EQ(field->GetValue(), "123") << "core " << core;
    }
    // A full field takes nothing more; typing over a selection still stops at three.
    probe::TypeAt(W().ExtraField(9), 3, "4");
    EXPECT_EQ(W().ExtraField(9)->GetValue(), "123");
    // Replacing the selected "123" frees all three places: "abc" fits and "def" is refused.
    probe::TypeReplacing(W().ExtraField(9), "abcdef");
    EXPECT_EQ(W().ExtraField(9)->GetValue(), "abc");

    EXPECT_EQ(W().HexField()->GetValue(), hex);
    EXPECT_EQ(W().BinField()->GetValue(), bin);
    EXPECT_EQ(W().MapField(1)->GetValue(), map1);
    EXPECT_EQ(W().MapField(2)->GetValue(), map2);
    EXPECT_EQ(W().CheckedCores(), checked);
    EXPECT_EQ(W().EnabledCores(), enabled);
}

} // namespace
