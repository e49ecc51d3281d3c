#pragma once

namespace listing
{

// The characters beyond ASCII that the listing's comments carry, which its
// decoding must keep.
struct NonAsciiCharacter
{
    const char* name;
    const char* utf8;
};

inline constexpr NonAsciiCharacter kNonAsciiCharacters[] = {
    {"non-breaking hyphen U+2011", "\xE2\x80\x91"},
    {"en dash U+2013", "\xE2\x80\x93"},
    {"rightwards arrow U+2192", "\xE2\x86\x92"},
    {"multiplication sign U+00D7", "\xC3\x97"},
};

} // namespace listing
