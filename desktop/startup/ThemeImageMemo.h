#pragma once

// What the memo of the theme's images has done since the program started,
// for the tests and the benchmark to read; all zero when it is left out.
struct ThemeImageMemoCounts
{
    unsigned long calls;   // decodes asked for, of any stream by any caller
    unsigned long served;  // of those, answered from the memo
    unsigned long entries; // images kept now
    unsigned long bytes;   // what they and their keys hold
};

extern "C" void DrenlowThemeImageMemoCounts(ThemeImageMemoCounts* counts);
