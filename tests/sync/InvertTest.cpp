/*
 * Runs the invert button over a table of masks and availabilities and checks that it flips the
 * available cores and leaves the others clear. Each row prepares a new session; one click must
 * give the inverted mask and a second click must bring the first mask back, with the availability
 * unchanged.
 */
#include "sync/SyncSession.h"

#include <functional>

using sync_test::Hex;
using sync_test::kAll;
using sync_test::Session;

TEST(Invert, ComplementWithinTheAvailableCores)
{
    struct Row
    {
        const char* name;
        std::function<void(Session&)> setup;
        uint64_t mask;
        uint64_t avail;
        // The complement of mask cut down to avail: in the first row ~0x05 & 0x0F gives 0x0A.
        uint64_t inverted;
    };
    const Row rows[] = {
        {"availability 0F, mask 05",
         [](Session& s) {
             s.TypeMap(1, "F");
             s.TypeHex("5");
         },
         0x05, 0x0F, 0x0A},
        {"no core available", [](Session& s) { s.TypeMap(1, "0"); }, 0, 0, 0},
        {"all available, mask 0", [](Session& s) { s.TypeHex("0"); }, 0, kAll, kAll},
        {"all available, all set", [](Session&) {}, kAll, kAll, 0},
        {"map 2 F0F0 with typed hex",
         [](Session& s) {
             s.TypeMap(2, "F0F0");
             // Typed bits of unavailable cores drop out, so FF00 under F0F0 starts as F000.
             s.TypeHex("ff00");
         },
         0xF000, 0xF0F0, 0x00F0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Session s;
        row.setup(s);
        s.ExpectState(row.mask, row.avail);
        s.ClickInvert();
        s.ExpectState(row.inverted, row.avail);
        EXPECT_EQ(s.Read().hex, Hex(row.inverted));
        s.ClickInvert();
        s.ExpectState(row.mask, row.avail);
    }
}
