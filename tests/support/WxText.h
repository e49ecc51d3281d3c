#pragma once

// Moving texts between plain code points and the toolkit's string, and
// spelling them out for failure messages and test names.

#include <wx/string.h>

#include <cstdio>
#include <string>

#include "model/MaskRules.h"

namespace wxtext
{

static_assert(sizeof(wchar_t) == 4, "one wxString element must be one code point");

inline wxString ToWx(const model::Text& text)
{
    std::wstring wide(text.begin(), text.end());
    return wxString(wide.data(), wide.size());
}

inline model::Text FromWx(const wxString& text)
{
    model::Text out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        out.push_back(static_cast<char32_t>((*it).GetValue()));
    return out;
}

// ASCII text as code points; "\0" inside a literal needs the length.
inline model::Text Cp(const std::string& ascii)
{
    return model::Text(ascii.begin(), ascii.end());
}

inline std::string CodePointName(char32_t c)
{
    switch (c)
    {
    case U' ': return "blank";
    case U'\t': return "tab";
    case U'\n': return "LF";
    case U'\v': return "VT";
    case U'\f': return "FF";
    case U'\r': return "CR";
    case U'\0': return "NUL";
    case U'+': return "plus";
    case U'-': return "minus";
    case 0xA0: return "NBSP";
    default: break;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "U%04X", static_cast<unsigned>(c));
    return buf;
}

// A readable identifier made only of letters, digits and '_', as test names
// need: letters and digits stay, every other character is named, and a run
// of four or more equal characters is written once with its count.
inline std::string NameOf(const model::Text& text)
{
    if (text.empty())
        return "empty";
    std::string name;
    bool lastWasWord = false;
    auto sep = [&name]() {
        if (!name.empty() && name.back() != '_')
            name += '_';
    };
    for (std::size_t i = 0; i < text.size();)
    {
        const char32_t c = text[i];
        std::size_t run = 1;
        while (i + run < text.size() && text[i + run] == c)
            ++run;
        const bool word = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') ||
                          (c >= U'a' && c <= U'z');
        if (run >= 4)
        {
            sep();
            name += word ? std::string(1, static_cast<char>(c)) : CodePointName(c);
            name += "_x" + std::to_string(run) + "_";
            i += run;
            lastWasWord = false;
            continue;
        }
        if (word)
        {
            if (!lastWasWord)
                sep();
            name += static_cast<char>(c);
        }
        else
        {
            sep();
            name += CodePointName(c);
            name += '_';
        }
        lastWasWord = word;
        ++i;
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

// For failure messages: printable ASCII as it is, the rest as <U+XXXX>.
// Long texts are cut in the middle.
inline std::string Describe(const model::Text& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text.size() > 200 && i == 80)
        {
            out += "<... " + std::to_string(text.size() - 160) + " more ...>";
            i = text.size() - 80;
        }
        const char32_t c = text[i];
        if (c >= 0x21 && c < 0x7F)
        {
            out += static_cast<char>(c);
        }
        else
        {
            char buf[16];
            std::snprintf(buf, sizeof buf, "<U+%04X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}

} // namespace wxtext
