// Megabytes pasted into each text field for real (clipboard, then Ctrl+V in
// the focused field): the window must stay responsive and keep its rules.
// The single-line field keeps only part of such a text; what it holds is
// what the rules are checked against.

#include "quality/WindowRules.h"

#include <wx/clipbrd.h>

#include <random>

namespace
{

using model::Field;
using quality::RuledWindow;

constexpr size_t kMiB = 1024 * 1024;

wxString Repeat(const wxString& unit, size_t atLeast)
{
    wxString text;
    text.reserve(atLeast + unit.length());
    while (text.length() < atLeast)
        text += unit;
    return text;
}

wxString U(const wchar_t* text) { return wxString(text); }

// Characters beyond the Basic Multilingual Plane, written as code points.
wxString Astral(std::initializer_list<char32_t> codePoints)
{
    wxString text;
    for (char32_t c : codePoints)
        text += wxUniChar(static_cast<wxUint32>(c));
    return text;
}

wxString Mixed(size_t length)
{
    const wxString pieces[] = {"0", "1", "f", "F", "x", "-", "+", " ", "\t", "\n", "\r",
                               U(L"\u00e9"), U(L"\u20ac"), U(L"\uffff"), U(L"\u00a0"),
                               Astral({0x1F600}), Astral({0x1D7D9}), "Z"};
    std::mt19937 random(20261222);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    wxString text;
    text.reserve(length);
    while (text.length() < length)
        text += pieces[pick(random)];
    return text;
}

struct PasteCase
{
    const char* name;
    wxString (*make)();
};

const PasteCase kTexts[] = {
    {"Digits", [] { return Repeat("0123456789", kMiB); }},
    // GTK lays out every tab of a single-line field on each change, which
    // takes seconds for tens of thousands of them: one tab in eight here.
    {"HexDigitsAfterBlanksAndTabs", [] { return Repeat("       \t", kMiB) + "1F"; }},
    {"BlanksAndTabsBetweenDigits", [] { return Repeat("f   1\t  ", kMiB); }},
    {"LineFeeds", [] { return Repeat("\n", kMiB / 2) + Repeat("1\n0\r\n", kMiB / 2); }},
    {"NonAscii", [] { return Repeat(U(L"\u00e9\u20ac\u00fc\u65e5\u672c\u00a0\u0661"), kMiB); }},
    {"NonCharacterFFFF", [] { return Repeat(U(L"\uffff1"), kMiB); }},
    {"BeyondTheBmp", [] { return Repeat(Astral({0x1F600, 0x1D7D9, 0x10FFFD, '1'}), kMiB); }},
    {"LeadingOneBeforeAstral", [] { return "1" + Repeat(Astral({0x1F4A9}), kMiB); }},
    {"MixedTwoMegabytes", [] { return Mixed(2 * kMiB); }},
};

void PutOnClipboard(const wxString& text)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject(text)));
    wxTheClipboard->Close();
    probe::Settle();
}

// Empties the field, then pastes into it with Ctrl+V; returns once the text
// has arrived and the window is quiet again.
void PasteInto(RuledWindow& window, Field field, const wxString& text)
{
    wxTextCtrl* ctrl = window.FieldOf(field);
    window.Type(field, wxString());
    ASSERT_TRUE(ctrl->GetValue().empty());
    PutOnClipboard(text);

    ctrl->SetFocus();
    ASSERT_TRUE(probe::WaitUntil([ctrl] { return wxWindow::FindFocus() == ctrl; }));
    probe::PressKey('v', wxMOD_CONTROL);
    // The field takes the whole transfer in one insertion.
    probe::WaitUntil([ctrl] { return !ctrl->GetValue().empty(); }, 60000);
    window.Model().TextChanged(field, wxtext::FromWx(ctrl->GetValue()));
}

class HostilePaste
    : public testing::TestWithParam<std::tuple<Field, PasteCase>>
{
};

TEST_P(HostilePaste, WindowStaysResponsiveAndKeepsItsRules)
{
    const Field field = std::get<0>(GetParam());
    const PasteCase& paste = std::get<1>(GetParam());
    const wxString text = paste.make();
    ASSERT_GE(text.utf8_str().length(), kMiB);

    RuledWindow window;
    PasteInto(window, field, text);
    const wxString held = window.FieldOf(field)->GetValue();
    ASSERT_FALSE(held.empty()) << "nothing was pasted";
    // What the field keeps is the start of the text, unchanged.
    EXPECT_TRUE(held == text.Left(held.length()))
        << "the field holds something other than the start of the pasted text";
    std::printf("  %s field holds %zu of %zu characters\n", model::FieldName(field),
                held.length(), text.length());
    window.ExpectRules("after the paste");

    // Still answering: a key typed into another field and a box clicked.
    const Field other = field == Field::Hex ? Field::Bin : Field::Hex;
    window.Type(other, other == Field::Hex ? "5" : "101");
    window.ExpectRules("after typing into the other field");
    window.ToggleEnable(1);
    window.ExpectRules("after toggling map 1");
    window.ClickCore(2);
    window.ExpectRules("after clicking C02");
    window.Invert();
    window.ExpectRules("after inverting");
}

std::string CaseName(const testing::TestParamInfo<HostilePaste::ParamType>& info)
{
    static const char* fields[] = {"Hex", "Bin", "Map1", "Map2"};
    return std::string(fields[int(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Fields, HostilePaste,
                         testing::Combine(testing::Values(Field::Hex, Field::Bin, Field::Map1,
                                                          Field::Map2),
                                          testing::ValuesIn(kTexts)),
                         CaseName);

} // namespace
