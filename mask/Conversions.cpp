#include "ui/VantrelFrame.h"

wxString VantrelFrame::StripSpaces(const wxString& text)
{
    wxString result = text;
    result.Replace(wxS(" "), wxString(), true);
    result.Replace(wxS("\t"), wxString(), true);
    return result;
}

uint64_t VantrelFrame::HexStringToU64(const wxString& text)
{
    wxString t = StripSpaces(text);

    // Upper-cased in full, with ASCII done in place: the C library's call
    // for every character made MakeUpper the dearest step on a long paste.
    for (wxString::iterator it = t.begin(), end = t.end(); it != end; ++it)
    {
        const wxUniChar c = *it;
        if (!c.IsAscii())
            *it = wxToupper(c);
        else if (c >= 'a' && c <= 'z')
            *it = wxUniChar(c.GetValue() - ('a' - 'A'));
    }

    wxString::const_iterator it = t.begin();
    const wxString::const_iterator end = t.end();
    // Only one prefix is dropped here; a second one is read as the number's
    // own base prefix below.
    if (t.StartsWith(wxS("0X")))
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

    // Leading zeros never count towards the 64-bit limit.
    const wxString::const_iterator digitsStart = it;
    while (it != end && *it == '0')
        ++it;
    bool anyDigit = it != digitsStart;

    uint64_t value = 0;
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
    // Only the first 64 characters left after stripping are read, so only
    // the head of the text that holds them is stripped: a pasted megabyte
    // costs little more than its first 64 digits.
    size_t head = 0;
    for (size_t kept = 0; head < text.length() && kept < 64; ++head)
    {
        if (text[head] != ' ' && text[head] != '\t')
            ++kept;
    }
    const wxString t = StripSpaces(text.Left(head));

    // Read right-aligned: every character takes a place, only '1' sets a bit.
    uint64_t value = 0;
    for (wxString::const_iterator it = t.begin(); it != t.end(); ++it)
        value = (value << 1) | (*it == '1' ? 1u : 0u);
    return value;
}
