/*
 * Takes one shown frame through typing, a core click, an enable click and a small field, each step
 * starting from the state the one before it left.
 */
#include <gtest/gtest.h>
#include "support/WindowProbe.h"

TEST(Smoke, TypeFF)
{
    wxFrame* frame = probe::MakeShownFrame();
    probe::WindowProbe w(frame);
    ASSERT_NE(w.HexField(), nullptr);
    EXPECT_EQ(w.HexField()->GetValue(), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(w.CheckedCores(), ~uint64_t(0));
    probe::TypeReplacing(w.HexField(), "ff");
    EXPECT_EQ(w.HexField()->GetValue(), "ff");
    EXPECT_EQ(w.CheckedCores(), 0xFFu);
    probe::Click(w.CoreBox(9));
    // Core 9 adds 0x200 to the typed 0xFF.
    EXPECT_EQ(w.HexField()->GetValue(), "00000000000002FF");
    probe::Click(w.EnableBox(1));
    EXPECT_FALSE(w.EnableBox(1)->GetValue());
    probe::TypeAt(w.ExtraField(3), 0, "12345");
    EXPECT_EQ(w.ExtraField(3)->GetValue(), "123");
    probe::DestroyFrame(frame);
}
