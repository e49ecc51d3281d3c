#pragma once

// A second, independent reading of the mask texts, written from the field
// rules alone on plain code points and free of the toolkit, so that both the
// unit tests and the fuzzer can hold the program's readers against it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace reference
{

using Text = std::u32string;

constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();

// Blank and tab only; every other space, the no-break space included, stays.
inline Text Strip(const Text& text)
{
    Text kept;
    kept.reserve(text.size());
    for (char32_t c : text)
        if (c != U' ' && c != U'\t')
            kept.push_back(c);
    return kept;
}

// Only ASCII letters can turn into something the reader looks at: no other
// character has 'A' to 'F' or 'X' as its upper case.
inline char32_t Upper(char32_t c)
{
    return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
}

// ASCII digits only; full-width and other scripts' digits are no digits.
inline int HexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    return -1;
}

inline bool IsSkippedControl(char32_t c)
{
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r';
}

inline uint64_t ReadHex(const Text& text)
{
    Text t = Strip(text);
    for (char32_t& c : t)
        c = Upper(c);

    std::size_t pos = 0;
    const std::size_t n = t.size();
    if (n >= 2 && t[0] == U'0' && t[1] == U'X')
        pos = 2;

    while (pos < n && IsSkippedControl(t[pos]))
        ++pos;
    if (pos == n)
        return 0;

    bool negate = false;
    if (t[pos] == U'+' || t[pos] == U'-')
    {
        negate = t[pos] == U'-';
        ++pos;
    }

    if (pos + 1 < n && t[pos] == U'0' && (t[pos + 1] == U'X' || t[pos + 1] == U'x'))
        pos += 2;

    // Overflow is found by bounding the next multiply-add rather than by
    // counting digits; leading zeros then cost nothing by themselves.
    uint64_t number = 0;
    bool sawDigit = false;
    bool tooBig = false;
    for (; pos < n; ++pos)
    {
        const int d = HexDigitValue(t[pos]);
        if (d < 0)
            break;
        sawDigit = true;
        const uint64_t digit = static_cast<uint64_t>(d);
        if (number > (kAllOnes - digit) / 16)
            tooBig = true;
        else
            number = number * 16 + digit;
    }
    if (!sawDigit || tooBig)
        return 0;
    return negate ? uint64_t{0} - number : number;
}

inline uint64_t ReadBin(const Text& text)
{
    const Text t = Strip(text);
    uint64_t value = 0;
    const std::size_t used = t.size() < 64 ? t.size() : 64;
    for (std::size_t i = 0; i < used; ++i)
        if (t[i] == U'1')
            value |= uint64_t{1} << (used - 1 - i);
    return value;
}

inline Text WriteHex(uint64_t value)
{
    static const char32_t digits[] = U"0123456789ABCDEF";
    Text out(16, U'0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return out;
}

inline Text WriteBin(uint64_t value)
{
    Text out(64, U'0');
    for (std::size_t bit = 0; bit < 64; ++bit)
        if ((value >> bit) & 1)
            out[63 - bit] = U'1';
    return out;
}

// What a binary text becomes when it is read and written again, stated on
// the text itself: blanks and tabs gone, cut to 64, every character that is
// not '1' a '0', filled with '0' on the left.
inline Text NormalBin(const Text& text)
{
    Text t = Strip(text);
    if (t.size() > 64)
        t.resize(64);
    for (char32_t& c : t)
        if (c != U'1')
            c = U'0';
    return Text(64 - t.size(), U'0') + t;
}

} // namespace reference
