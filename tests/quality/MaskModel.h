#pragma once

// What the window must show, worked out on its own from the reading rules
// of the fields and the rules that keep the views in step: an independent
// account of the mask, the two maps and the enable boxes, fed with the
// texts the fields hold after each of the person's actions.

#include <wx/string.h>

#include <cstdint>
#include <string>

namespace quality
{

constexpr uint64_t kAllCores = ~uint64_t(0);

inline bool Blank(wxUniChar c) { return c == ' ' || c == '\t'; }

// Hexadecimal field, map fields: 0 for whatever does not read.
inline uint64_t ReadHex(const wxString& text)
{
    std::u32string t;
    for (wxUniChar c : text)
    {
        if (Blank(c))
            continue;
        char32_t u = c.GetValue();
        // Only ASCII letters matter below; upper-casing others changes nothing
        // that could read as a digit or a prefix.
        if (u >= 'a' && u <= 'z')
            u -= 'a' - 'A';
        t.push_back(u);
    }
    size_t i = 0;
    if (t.size() >= 2 && t[0] == '0' && t[1] == 'X')
        i = 2;
    while (i < t.size() && t[i] >= 0x0A && t[i] <= 0x0D)
        ++i;
    if (i == t.size())
        return 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-')
        negative = t[i++] == '-';
    if (i + 1 < t.size() && t[i] == '0' && t[i + 1] == 'X')
        i += 2;
    uint64_t value = 0;
    int digits = 0;
    int significant = 0;
    for (; i < t.size(); ++i)
    {
        const char32_t u = t[i];
        int d = -1;
        if (u >= '0' && u <= '9')
            d = int(u - '0');
        else if (u >= 'A' && u <= 'F')
            d = int(u - 'A' + 10);
        if (d < 0)
            break;
        ++digits;
        if (significant == 0 && d == 0)
            continue;
        if (++significant > 16)
            return 0;
        value = value * 16 + uint64_t(d);
    }
    if (digits == 0)
        return 0;
    return negative ? uint64_t(0) - value : value;
}

// Binary field: the first 64 characters left after blanks and tabs, read
// right-aligned; only '1' sets a bit.
inline uint64_t ReadBin(const wxString& text)
{
    uint64_t value = 0;
    int taken = 0;
    for (wxUniChar c : text)
    {
        if (Blank(c))
            continue;
        if (taken++ == 64)
            break;
        value = (value << 1) | (c == '1' ? 1u : 0u);
    }
    return value;
}

inline std::string HexForm(uint64_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[size_t(i)] = digits[value & 15];
    return text;
}

inline std::string BinForm(uint64_t value)
{
    std::string text(64, '0');
    for (int i = 63; i >= 0; --i, value >>= 1)
        text[size_t(i)] = (value & 1) ? '1' : '0';
    return text;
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

// The window's state as the rules make it, one observed change at a time.
struct MaskModel
{
    uint64_t mask = kAllCores;
    uint64_t map1 = kAllCores;
    uint64_t map2 = kAllCores;
    bool enable1 = true;
    bool enable2 = true;
    // The text field whose own edit caused the latest update keeps its text.
    bool hexAsTyped = false;
    bool binAsTyped = false;

    uint64_t Avail() const
    {
        return (enable1 ? map1 : kAllCores) & (enable2 ? map2 : kAllCores);
    }

    void AllShown() { hexAsTyped = binAsTyped = false; }

    void ApplyAvailability()
    {
        mask &= Avail();
        AllShown();
    }

    // The field now holds this text (one text-changed event).
    void TextChanged(Field field, const wxString& text)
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

    void ToggleEnable(int map)
    {
        (map == 1 ? enable1 : enable2) = !(map == 1 ? enable1 : enable2);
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

} // namespace quality
