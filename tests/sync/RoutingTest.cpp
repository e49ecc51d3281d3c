#include "sync/SyncSession.h"

using sync_test::Bin;
using sync_test::Hex;
using sync_test::kAll;
using sync_test::Session;

// Only a rebuild from the boxes takes exactly the toggled core out of the
// mask; that is the handler the catch-all check-box entry leads to.
TEST(Routing, EveryCoreBoxRebuildsTheMaskFromTheBoxes)
{
    Session s;
    uint64_t mask = kAll;
    for (int i = 0; i < 64; ++i)
    {
        SCOPED_TRACE(i);
        s.ToggleCore(i);
        mask &= ~(uint64_t(1) << i);
        s.ExpectState(mask, kAll);
    }
    for (int i = 63; i >= 0; --i)
    {
        SCOPED_TRACE(i);
        s.ToggleCore(i);
        mask |= uint64_t(1) << i;
        s.ExpectState(mask, kAll);
    }
}

// Real clicks, one box in every row and every column of the grid.
TEST(Routing, ClickedCoreBoxesRebuildTheMask)
{
    Session s;
    s.TypeHex("0");
    uint64_t mask = 0;
    for (int i = 0; i < 64; i += 9)
    {
        SCOPED_TRACE(i);
        s.ClickCore(i);
        mask |= uint64_t(1) << i;
        s.ExpectState(mask, kAll);
    }
}

// Ticking an enable box whose map is narrower than the mask tells its handler
// apart from a rebuild from the boxes: the boxes still hold the whole mask
// when the event arrives, so a rebuild would keep bits of cores that are now
// unavailable (and the hex field would show them), while applying the
// availability removes them.
TEST(Routing, EnableBoxesApplyTheAvailability)
{
    for (int map : {1, 2})
    {
        SCOPED_TRACE(map);
        Session s;
        s.ToggleEnable(map);
        s.TypeMap(map, "F");
        s.ExpectState(kAll, kAll);
        s.ToggleEnable(map);
        s.ExpectState(0x0F, 0x0F);
        EXPECT_EQ(s.Read().hex, "000000000000000F");
        // And back: not an invert, not a rebuild that would leave C04 on.
        s.ToggleEnable(map);
        s.ExpectState(0x0F, kAll);
    }
}

TEST(Routing, InvertButtonInverts)
{
    Session s;
    s.TypeBin("1");
    s.ClickInvert();
    s.ExpectState(~uint64_t(1), kAll);
    EXPECT_EQ(s.Read().bin, Bin(~uint64_t(1)));
}

// Text typed beside a core box reaches no handler. With the hex field left as
// typed, any update would rewrite it; with the binary field left as typed, the
// hex handler (the one update that keeps the hex text) would rewrite that.
TEST(Routing, SmallFieldsBesideTheCoreBoxesChangeNothing)
{
    Session s;
    s.TypeMap(2, "FFFFFFFF0000FFFF");
    s.TypeHex("f00000000ff");
    for (int i = 0; i < 64; ++i)
    {
        SCOPED_TRACE(i);
        s.TypeExtra(i, "7");
    }
    s.ExpectState(0xF00000000FF, 0xFFFFFFFF0000FFFF);

    s.TypeBin("1100000000000000000000000000000000000000000000000000000000000000");
    for (int i = 0; i < 64; ++i)
    {
        SCOPED_TRACE(i);
        s.TypeExtra(i, "x");
    }
    s.ExpectState(0xC000000000000000, 0xFFFFFFFF0000FFFF);
}

// The rewrite of the other field raises its text event inside the update; the
// handler it reaches must do nothing, or it would rewrite the field being
// typed in.
TEST(Routing, ProgramRewritesOfTheTextFieldsChangeNoState)
{
    {
        SCOPED_TRACE("typing in the hex field");
        Session s;
        s.TypeHex("a5");
        EXPECT_EQ(s.Read().hex, "a5");
        EXPECT_EQ(s.Read().bin, Bin(0xA5));
        // The state is what the fields now show: inverting works from 0xA5.
        s.ClickInvert();
        s.ExpectState(~uint64_t(0xA5), kAll);
        s.ClickCore(0);
        s.ExpectState(~uint64_t(0xA4), kAll);
    }
    {
        SCOPED_TRACE("typing in the binary field");
        Session s;
        s.TypeMap(1, "FF");
        s.TypeBin("10101");
        EXPECT_EQ(s.Read().bin, "10101");
        EXPECT_EQ(s.Read().hex, "0000000000000015");
        s.ClickInvert();
        s.ExpectState(0xEA, 0xFF);
        s.ClickCore(1);
        s.ExpectState(0xE8, 0xFF);
    }
    {
        SCOPED_TRACE("rewrites by a map edit");
        Session s;
        s.TypeHex("3c");
        s.InsertMap(1, 0, "0");
        s.ExpectState(0x3C, kAll);
        s.ClickInvert();
        s.ExpectState(~uint64_t(0x3C), kAll);
    }
}
