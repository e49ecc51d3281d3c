/*
 * Drives a session from its starting state through edits of the hex and binary fields and checks
 * both the mask that results and the text each field is left with. The field typed in keeps its
 * text, while the other one is rewritten in normal form. The tables hold an action with its
 * expected outcome, and each row gets its own session, so no edit carries over to the next row.
 */
#include "sync/SyncSession.h"

#include <functional>

using sync_test::Bin;
using sync_test::Hex;
using sync_test::kAll;
using sync_test::Session;

TEST(Start, EveryCoreEnabledAndCheckedAndAllOnesInBothFields)
{
    Session s;
    s.ExpectRules();
    s.ExpectState(kAll, kAll);
    const sync_test::View v = s.Read();
    EXPECT_EQ(v.hex, "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(v.bin, std::string(64, '1'));
    EXPECT_TRUE(v.enable1);
    EXPECT_TRUE(v.enable2);
    EXPECT_EQ(v.map1, "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(v.map2, "FFFFFFFFFFFFFFFF");
}

TEST(HexTyping, FfChecksTheLowEightCoresAndKeepsTheTypedText)
{
    Session s;
    s.TypeHex("ff");
    s.ExpectState(0xFF, kAll);
    const sync_test::View v = s.Read();
    EXPECT_EQ(v.hex, "ff");
    EXPECT_EQ(v.bin, std::string(56, '0') + std::string(8, '1'));
    // Ties bit order to the boxes: FF must tick C00 to C07 and no box above them.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(s.Probe().CoreBox(i)->GetValue(), i < 8) << "C" << i;
}

// After ff typed into the hex field, any update that the hex field did not
// cause writes the hex field in its 16-digit upper-case form.
TEST(HexTyping, EveryOtherUpdateRewritesItInNormalForm)
{
    struct Row
    {
        const char* name;
        std::function<void(Session&)> action;
        uint64_t mask;
        const char* hex;
    };
    const Row rows[] = {
        {"core box click", [](Session& s) { s.ClickCore(9); }, 0x2FF, "00000000000002FF"},
        // A 65th binary digit does not count.
        {"binary edit", [](Session& s) { s.InsertBin(64, "1"); }, 0xFF, "00000000000000FF"},
        {"invert button", [](Session& s) { s.ClickInvert(); }, ~uint64_t(0xFF),
         "FFFFFFFFFFFFFF00"},
        // A leading zero leaves map 2 all ones.
        {"map edit", [](Session& s) { s.InsertMap(2, 0, "0"); }, 0xFF, "00000000000000FF"},
        {"enable box toggle", [](Session& s) { s.ToggleEnable(1); }, 0xFF,
         "00000000000000FF"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Session s;
        s.TypeHex("ff");
        // The text must still be short here; if typing had already brought it to 16 digits, the
        // last check could not show that the action rewrote it.
        ASSERT_EQ(s.Read().hex, "ff");
        row.action(s);
        // Availability stays full even in the enable box row, because both maps hold all ones and
        // switching map 1 off takes nothing away.
        s.ExpectState(row.mask, kAll);
        EXPECT_EQ(s.Read().hex, row.hex);
    }
}

TEST(BinTyping, KeepsTheTypedTextUntilAnUpdateFromElsewhere)
{
    Session s;
    s.TypeBin("101");
    s.ExpectState(0x5, kAll);
    EXPECT_EQ(s.Read().bin, "101");
    EXPECT_EQ(s.Read().hex, "0000000000000005");
    s.ClickCore(3);
    // Core 3 adds 0x8 to the typed 0x5, which makes 0xD.
    s.ExpectState(0xD, kAll);
    EXPECT_EQ(s.Read().bin, Bin(0xD));
}

TEST(HexTyping, UnreadableTextGivesMaskZeroAndStaysAsTyped)
{
    // Three ways to be unreadable: digits outside hex, no digits, and 17 digits, one more than 64
    // bits can hold.
    const char* const texts[] = {"zz", "", "11111111111111111"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(std::string("typed: \"") + text + "\"");
        Session s;
        s.TypeHex(text);
        s.ExpectState(0, kAll);
        EXPECT_EQ(s.Read().hex, text);
        EXPECT_EQ(s.Read().bin, std::string(64, '0'));
    }
}

TEST(BinTyping, EditsOfTheAllOnesText)
{
    struct Row
    {
        const char* name;
        std::function<void(Session&)> edit;
        uint64_t mask;
        size_t length;
    };
    // Deleting any digit of the all-ones text leaves the same 63 ones, so the three deletions
    // share one mask. A 0 put in front moves the last 1 to place 65, where it no longer counts,
    // and the remaining 64 digits read as 0x7FFFFFFFFFFFFFFF.
    const Row rows[] = {
        // 63 digits read right-aligned: core 63 drops out.
        {"first digit deleted", [](Session& s) { s.DeleteBinAt(0); }, 0x7FFFFFFFFFFFFFFF, 63},
        {"middle digit deleted", [](Session& s) { s.DeleteBinAt(31); }, 0x7FFFFFFFFFFFFFFF,
         63},
        {"last digit deleted", [](Session& s) { s.DeleteBinAt(63); }, 0x7FFFFFFFFFFFFFFF, 63},
        // Only the first 64 digits count.
        {"65th digit appended", [](Session& s) { s.InsertBin(64, "0"); }, kAll, 65},
        {"0 inserted in front", [](Session& s) { s.InsertBin(0, "0"); }, 0x7FFFFFFFFFFFFFFF,
         65},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Session s;
        row.edit(s);
        s.ExpectState(row.mask, kAll);
        // The typed text keeps its own length, 63 or 65, and is not padded or cut to 64.
        EXPECT_EQ(s.Read().bin.size(), row.length);
        EXPECT_EQ(s.Read().hex, Hex(row.mask));
    }
}
