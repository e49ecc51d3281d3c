#pragma once

// The window's rules worked out on their own, on plain code points and free
// of the toolkit: how the fields read and are written, which cores are
// available, and what the window shows after each thing a person does. Every
// test and benchmark that needs an expected value takes it from here, never
// from the program.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace model
{

using Text = std::u32string;

constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();

// UTF-8 as code points; a malformed byte stands for itself, which no test
// text relies on.
inline Text FromUtf8(const std::string& bytes)
{
    Text out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (extra == 0 || i + extra >= bytes.size())
        {
            out.push_back(lead);
            ++i;
            continue;
        }
        char32_t c = lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        out.push_back(c);
        i += 1 + extra;
    }
    return out;
}

inline std::string ToAscii(const Text& text)
{
    return std::string(text.begin(), text.end());
}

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

// The hex field and both map fields: 0 for whatever does not read.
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

// The binary field: the first 64 characters left after blanks and tabs,
// read right-aligned; only '1' sets a bit.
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

// The normal forms as bytes, for comparing with a field's UTF-8 text.
inline std::string HexForm(uint64_t value) { return ToAscii(WriteHex(value)); }
inline std::string BinForm(uint64_t value) { return ToAscii(WriteBin(value)); }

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

// The cores available under the maps whose enable boxes are ticked.
inline uint64_t Availability(bool enable1, uint64_t map1, bool enable2, uint64_t map2)
{
    return (enable1 ? map1 : kAllOnes) & (enable2 ? map2 : kAllOnes);
}

enum class Field { Hex, Bin, Map1, Map2 };

inline const char* FieldName(Field field)
{
    switch (field)
    {
    case Field::Hex: return "hex";
    case Field::Bin: return "binary";
    case Field::Map1: return "map 1";
    case Field::Map2: return "map 2";
    }
    return "?";
}

// The window's state as the rules make it, one observed change at a time,
// starting from the texts the window opens with.
struct Window
{
    uint64_t mask = kAllOnes;
    uint64_t map1 = kAllOnes;
    uint64_t map2 = kAllOnes;
    bool enable1 = true;
    bool enable2 = true;
    // The text field whose own edit caused the latest update keeps its text.
    bool hexAsTyped = false;
    bool binAsTyped = false;

    uint64_t Avail() const { return Availability(enable1, map1, enable2, map2); }

    // What the hex / binary field shows when it is not the one typed in.
    std::string Hex() const { return HexForm(mask); }
    std::string Bin() const { return BinForm(mask); }

    void AllShown() { hexAsTyped = binAsTyped = false; }

    void ApplyAvailability()
    {
        mask &= Avail();
        AllShown();
    }

    // The field now holds this text (one text-changed event).
    void TextChanged(Field field, const Text& text)
    {
        switch (field)
        {
        case Field::Hex:
            mask = ReadHex(text) & Avail();
            hexAsTyped = true;
            binAsTyped = false;
            break;
        case Field::Bin:
            mask = ReadBin(text) & Avail();
            binAsTyped = true;
            hexAsTyped = false;
            break;
        case Field::Map1:
            map1 = ReadHex(text);
            ApplyAvailability();
            break;
        case Field::Map2:
            map2 = ReadHex(text);
            ApplyAvailability();
            break;
        }
    }

    // The field's whole text selected and the text typed over it, key by
    // key: the first key replaces the selection in one change, with no empty
    // text in between; an empty text is one deletion when there was text.
    void TypedReplacing(Field field, const Text& text, bool hadText)
    {
        if (text.empty() && hadText)
            TextChanged(field, Text());
        for (std::size_t n = 1; n <= text.size(); ++n)
            TextChanged(field, text.substr(0, n));
    }

    void ToggleEnable(int map)
    {
        bool& enabled = map == 1 ? enable1 : enable2;
        enabled = !enabled;
        ApplyAvailability();
    }

    // A click on core box i; a greyed-out box takes no click.
    void ClickCore(int core)
    {
        const uint64_t bit = uint64_t(1) << core;
        if (!(Avail() & bit))
            return;
        mask = (mask ^ bit) & Avail();
        AllShown();
    }

    void Invert()
    {
        mask = ~mask & Avail();
        AllShown();
    }
};

} // namespace model
