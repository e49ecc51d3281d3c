#include "ui/VantrelFrame.h"

wxString VantrelFrame::StripSpaces(const wxString& text)
{
    wxString result = text;
    result.Replace(" ", "", true);
    result.Replace("\t", "", true);
    return result;
}

uint64_t VantrelFrame::HexStringToU64(const wxString& text)
{
    wxString t = StripSpaces(text);
    t.MakeUpper();

    wxString::const_iterator it = t.begin();
    const wxString::const_iterator end = t.end();
    // Only one prefix is dropped here; a second one is read as the number's
    // own base prefix below.
    if (t.StartsWith("0X"))
        it += 2;

    // Blank and tab are gone already; only LF, VT, FF and CR remain to skip.
    while (it != end && *it >= 0x0A && *it <= 0x0D)
        ++it;
    if (it == end)
        return 0;

    bool negative = false;
    if (*it == '+' || *it == '-')
    {
        negative = (*it == '-');
        ++it;
    }

    if (it != end && *it == '0')
    {
        wxString::const_iterator next = it + 1;
        if (next != end && (*next == 'X' || *next == 'x'))
            it = next + 1;
    }

    uint64_t value = 0;
    bool anyDigit = false;
    int significant = 0;
    for (; it != end; ++it)
    {
        const wxUniChar::value_type c = (*it).GetValue();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        anyDigit = true;
        if (value == 0 && digit == 0)
            continue; // leading zeros never count towards the 64-bit limit
        if (++significant > 16)
            return 0;
        value = (value << 4) | digit;
    }
    if (!anyDigit)
        return 0;
    // Negation is modulo 2^64, so -0 stays 0.
    return negative ? (~value + 1) : value;
}

wxString VantrelFrame::U64ToHexString(uint64_t value)
{
    return wxString::Format("%016llX", static_cast<unsigned long long>(value));
}

wxString VantrelFrame::U64ToBinString(uint64_t value)
{
    wxString result;
    result.reserve(64);
    for (int bit = 63; bit >= 0; --bit)
        result += ((value >> bit) & 1) ? '1' : '0';
    return result;
}

uint64_t VantrelFrame::BinStringToU64(const wxString& text)
{
    wxString t = StripSpaces(text);
    if (t.length() > 64)
        t = t.Left(64);

    // Read right-aligned: every character takes a place, only '1' sets a bit.
    uint64_t value = 0;
    for (wxString::const_iterator it = t.begin(); it != t.end(); ++it)
        value = (value << 1) | (*it == '1' ? 1u : 0u);
    return value;
}
