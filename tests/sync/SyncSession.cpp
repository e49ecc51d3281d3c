/*
 * Performs a person's actions on a real window and keeps a small record beside it: the text last
 * typed, which mask field it went into, the two map texts and the small fields. Each action sends
 * the input, updates that record and then calls ExpectRules, which reads the window afresh and
 * compares it with the record. The record has to be updated before that check, or the window would
 * be held against the previous step. ExpectState adds the exact mask and availability a test
 * expects.
 */
#include "sync/SyncSession.h"

namespace sync_test
{

static std::string Text(const wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}

// The record must start out equal to a newly opened window: both maps all ones, 64 empty small
// fields and no mask field marked as typed in. The frame is declared before the probe in the
// class, so it exists by the time the probe is built on it.
Session::Session()
    : m_frame(probe::MakeShownFrame()),
      m_probe(m_frame),
      m_map{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"},
      m_extras(64)
{
}

Session::~Session()
{
    probe::DestroyFrame(m_frame);
}

View Session::Read() const
{
    return m_probe.Snapshot();
}

void Session::ExpectRules() const
{
    const View v = Read();

    // The map fields are the person's alone.
    EXPECT_EQ(v.map1, m_map[0]) << "map 1 field written by the program";
    // A map number is 1 or 2, and its text is kept at index map - 1.
    EXPECT_EQ(v.map2, m_map[1]) << "map 2 field written by the program";
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(v.extras[i], m_extras[i]) << "small field beside C" << i;

    // Box i is enabled exactly when core i is available under the enabled maps.
    const uint64_t avail =
        model::Availability(v.enable1, model::ReadHex(model::FromUtf8(v.map1)), v.enable2,
                            model::ReadHex(model::FromUtf8(v.map2)));
    // Both sides go through Hex so that a failure prints masks as hex digits instead of decimal
    // numbers.
    EXPECT_EQ(Hex(v.enabled), Hex(avail)) << "enabled boxes against the maps";
    EXPECT_EQ(Hex(v.checked & ~v.enabled), Hex(0)) << "a disabled box is checked";

    // The field not typed in shows the mask in normal form, and that mask is
    // the checked boxes: so it holds no bit of an unavailable core.
    if (m_edited == Edited::Hex)
        EXPECT_EQ(v.hex, m_typed) << "the hex field lost the typed text";
    else
        EXPECT_EQ(v.hex, Hex(v.checked)) << "hex field against the checked boxes";
    if (m_edited == Edited::Bin)
        EXPECT_EQ(v.bin, m_typed) << "the binary field lost the typed text";
    else
        EXPECT_EQ(v.bin, Bin(v.checked)) << "binary field against the checked boxes";
}

void Session::ExpectState(uint64_t mask, uint64_t avail) const
{
    const View v = Read();
    EXPECT_EQ(Hex(v.checked), Hex(mask)) << "checked boxes";
    EXPECT_EQ(Hex(v.enabled), Hex(avail)) << "enabled boxes";
    // The field last typed in may hold a short or unreadable text such as "ff" or "zz", so it is
    // left out here; ExpectRules compares it with the typed text instead.
    if (m_edited != Edited::Hex)
    {
        EXPECT_EQ(v.hex, Hex(mask));
    }
    if (m_edited != Edited::Bin)
    {
        EXPECT_EQ(v.bin, Bin(mask));
    }
}

void Session::TypeHex(const std::string& text)
{
    probe::TypeReplacing(m_probe.HexField(), wxString::FromUTF8(text));
    m_edited = Edited::Hex;
    m_typed = text;
    ExpectRules();
}

void Session::TypeBin(const std::string& text)
{
    probe::TypeReplacing(m_probe.BinField(), wxString::FromUTF8(text));
    m_edited = Edited::Bin;
    m_typed = text;
    ExpectRules();
}

void Session::InsertBin(long position, const std::string& text)
{
    std::string expected = Text(m_probe.BinField());
    // The expected text is built from the field as it stands before the key arrives. Position may
    // equal the length, which appends: 64 on the starting text adds a 65th digit. A larger one
    // makes std::string throw.
    expected.insert(position, text);
    probe::TypeAt(m_probe.BinField(), position, wxString::FromUTF8(text));
    m_edited = Edited::Bin;
    m_typed = expected;
    ExpectRules();
}

void Session::DeleteBinAt(long position)
{
    std::string expected = Text(m_probe.BinField());
    expected.erase(position, 1);
    // Typing an empty text places the caret without changing anything; the Delete key then removes
    // the digit after it, the same one that erase took from the expected text.
    probe::TypeAt(m_probe.BinField(), position, "");
    probe::PressKey(WXK_DELETE);
    m_edited = Edited::Bin;
    m_typed = expected;
    ExpectRules();
}

void Session::TypeMap(int map, const std::string& text)
{
    probe::TypeReplacing(m_probe.MapField(map), wxString::FromUTF8(text));
    m_map[map - 1] = text;
    // A map edit rewrites both mask fields, so neither keeps typed text from here on.
    AfterProgramUpdate();
    ExpectRules();
}

void Session::InsertMap(int map, long position, const std::string& text)
{
    m_map[map - 1].insert(position, text);
    probe::TypeAt(m_probe.MapField(map), position, wxString::FromUTF8(text));
    AfterProgramUpdate();
    ExpectRules();
}

void Session::ToggleEnable(int map)
{
    wxCheckBox* box = m_probe.EnableBox(map);
    const bool before = box->GetValue();
    probe::Click(box);
    // A click that missed the box would otherwise go unnoticed wherever the mask stays the same.
    EXPECT_NE(box->GetValue(), before) << "the click did not toggle enable box " << map;
    AfterProgramUpdate();
    ExpectRules();
}

void Session::ClickCore(int core)
{
    wxCheckBox* box = m_probe.CoreBox(core);
    // A failed ASSERT leaves this method alone; the calling test runs on and its own ExpectState
    // then fails as well.
    ASSERT_TRUE(box->IsEnabled()) << "C" << core << " is disabled; a click does nothing";
    const bool before = box->GetValue();
    probe::Click(box);
    EXPECT_NE(box->GetValue(), before) << "the click did not toggle C" << core;
    AfterProgramUpdate();
    ExpectRules();
}

void Session::ToggleCore(int core)
{
    wxCheckBox* box = m_probe.CoreBox(core);
    ASSERT_TRUE(box->IsEnabled()) << "C" << core << " is disabled";
    probe::ToggleByToolkit(box);
    AfterProgramUpdate();
    ExpectRules();
}

void Session::ClickInvert()
{
    probe::Click(m_probe.Button("Invert Mask"));
    AfterProgramUpdate();
    ExpectRules();
}

void Session::TypeExtra(int core, const std::string& text)
{
    wxTextCtrl* field = m_probe.ExtraField(core);
    probe::FocusAndType(field, field->GetLastPosition(), wxString::FromUTF8(text));
    // The field takes at most three characters; nothing else changes, so the
    // hex or binary field keeps whatever was typed there before.
    m_extras[core] = (m_extras[core] + text).substr(0, 3);
    ExpectRules();
}

} // namespace sync_test
