#include "sync/SyncSession.h"

using sync_test::Bin;
using sync_test::Hex;
using sync_test::kAll;
using sync_test::Session;

// "F" reads as 0x0F in one keystroke; typing "0F" would pass through "0".
TEST(Availability, TypedHexIsCutToMapOne)
{
    Session s;
    s.TypeMap(1, "F");
    s.ExpectState(0x0F, 0x0F);
    s.TypeHex("FF");
    s.ExpectState(0x0F, 0x0F);
    EXPECT_EQ(s.Read().hex, "FF");
    EXPECT_EQ(s.Read().bin, std::string(60, '0') + "1111");
    // The next update from elsewhere writes the mask, not what was typed.
    s.ToggleEnable(2);
    s.ExpectState(0x0F, 0x0F);
    EXPECT_EQ(s.Read().hex, "000000000000000F");
}

// "1111" in the binary field asks for cores 0-3; map 1 narrowed to 0x3
// leaves cores 0 and 1. The binary field keeps what was typed.
TEST(Availability, TypedBinaryIsCutToMapOne)
{
    Session s;
    s.TypeMap(1, "3");
    s.ExpectState(0x03, 0x03);
    s.TypeBin("1111");
    s.ExpectState(0x03, 0x03);
    EXPECT_EQ(s.Read().bin, "1111");
    EXPECT_EQ(s.Read().hex, "0000000000000003");
}

TEST(Availability, NarrowedMapRemovesBitsThatWideningDoesNotRestore)
{
    Session s;
    s.TypeMap(1, "F");
    s.ExpectState(0x0F, 0x0F);
    for (int i = 4; i < 64; ++i)
    {
        EXPECT_FALSE(s.Probe().CoreBox(i)->IsEnabled()) << "C" << i;
        EXPECT_FALSE(s.Probe().CoreBox(i)->GetValue()) << "C" << i;
    }
    EXPECT_EQ(s.Read().hex, "000000000000000F");
    EXPECT_EQ(s.Read().bin, Bin(0x0F));

    s.TypeMap(1, "FFFFFFFFFFFFFFFF");
    s.ExpectState(0x0F, kAll);
}

TEST(Availability, EveryKeystrokeOfAMapApplies)
{
    // The first keystroke leaves "0": no core available, the mask emptied.
    Session s;
    s.TypeMap(1, "0F");
    s.ExpectState(0, 0x0F);
}

TEST(Availability, EnableBoxWidensAndNarrows)
{
    for (int map : {1, 2})
    {
        SCOPED_TRACE(map);
        Session s;
        s.TypeMap(map, "F");
        s.ExpectState(0x0F, 0x0F);
        s.ToggleEnable(map);
        // Widened: the cores that came back are enabled, unchecked.
        s.ExpectState(0x0F, kAll);
        s.ClickCore(10);
        s.ExpectState(0x40F, kAll);
        s.ToggleEnable(map);
        s.ExpectState(0x0F, 0x0F);
        EXPECT_EQ(s.Read().hex, "000000000000000F");
    }
}

TEST(Availability, MapEditedWhileItsBoxIsUncheckedAppliesWhenTicked)
{
    Session s;
    s.ToggleEnable(1);
    s.TypeHex("ff");
    s.ExpectState(0xFF, kAll);
    s.TypeMap(1, "F");
    // Stored but not applied; the fields are rewritten all the same.
    s.ExpectState(0xFF, kAll);
    EXPECT_EQ(s.Read().hex, "00000000000000FF");
    s.ToggleEnable(1);
    s.ExpectState(0x0F, 0x0F);
}

TEST(Availability, BothMapsApplyTogether)
{
    Session s;
    s.TypeMap(1, "FF");
    s.TypeMap(2, "F0F0");
    s.ExpectState(0, 0xF0);
    s.ClickCore(5);
    s.ExpectState(0x20, 0xF0);
    s.ToggleEnable(2);
    s.ExpectState(0x20, 0xFF);
    s.ToggleEnable(1);
    s.ExpectState(0x20, kAll);
}

TEST(Availability, UnreadableMapText)
{
    struct Row
    {
        const char* name;
        bool boxTicked;
    };
    for (const Row& row : {Row{"box ticked", true}, Row{"box unticked", false}})
    {
        SCOPED_TRACE(row.name);
        Session s;
        if (!row.boxTicked)
            s.ToggleEnable(1);
        s.TypeMap(1, "zz");
        if (row.boxTicked)
        {
            s.ExpectState(0, 0);
            EXPECT_EQ(s.Read().hex, std::string(16, '0'));
            EXPECT_EQ(s.Read().bin, std::string(64, '0'));
        }
        else
        {
            s.ExpectState(kAll, kAll);
            s.ToggleEnable(1);
            s.ExpectState(0, 0);
        }
    }
}
