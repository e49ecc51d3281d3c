// The program's readers and writers against the independent model, on many
// generated texts and values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/MaskRules.h"
#include "conversions/TextGenerator.h"
#include "support/WxText.h"
#include "ui/VantrelFrame.h"

namespace
{

using model::kAllOnes;
using model::Text;

constexpr uint64_t kSeed = 0x5EED0D1CE5ULL;
constexpr int kTexts = 200000;
constexpr int kValues = 100000;
constexpr int kShownFailures = 10;

TEST(ModelComparison, GeneratedTextsReadAlike)
{
    gen::TextGenerator g(kSeed);
    int failures = 0;
    int hexNonZero = 0;
    int binNonZero = 0;
    int longTexts = 0;
    for (int i = 0; i < kTexts && failures < kShownFailures; ++i)
    {
        const Text text = g.Next();
        const wxString wx = wxtext::ToWx(text);
        ASSERT_EQ(wxtext::FromWx(wx), text) << "the text did not survive the toolkit's string";

        const uint64_t hex = VantrelFrame::HexStringToU64(wx);
        const uint64_t hexModel = model::ReadHex(text);
        const uint64_t bin = VantrelFrame::BinStringToU64(wx);
        const uint64_t binModel = model::ReadBin(text);
        if (hex != hexModel)
        {
            ++failures;
            ADD_FAILURE() << "hex reading of " << wxtext::Describe(text) << ": program 0x"
                          << std::hex << hex << ", model 0x" << hexModel;
        }
        if (bin != binModel)
        {
            ++failures;
            ADD_FAILURE() << "binary reading of " << wxtext::Describe(text) << ": program 0x"
                          << std::hex << bin << ", model 0x" << binModel;
        }
        hexNonZero += hexModel != 0;
        binNonZero += binModel != 0;
        longTexts += text.size() > 500;
    }
    // A comparison on texts that all read as 0 would prove nothing.
    EXPECT_GT(hexNonZero, kTexts / 10);
    EXPECT_GT(binNonZero, kTexts / 2);
    EXPECT_GT(longTexts, kTexts / 200);
}

TEST(ModelComparison, WritingAfterReadingGivesTheNormalForm)
{
    gen::TextGenerator g(kSeed + 1);
    int failures = 0;
    for (int i = 0; i < kTexts / 4 && failures < kShownFailures; ++i)
    {
        const Text text = g.Next();
        const wxString wx = wxtext::ToWx(text);
        const Text hex =
            wxtext::FromWx(VantrelFrame::U64ToHexString(VantrelFrame::HexStringToU64(wx)));
        const Text bin =
            wxtext::FromWx(VantrelFrame::U64ToBinString(VantrelFrame::BinStringToU64(wx)));
        if (hex != model::WriteHex(model::ReadHex(text)))
        {
            ++failures;
            ADD_FAILURE() << "hex of " << wxtext::Describe(text) << " written as "
                          << wxtext::Describe(hex);
        }
        if (bin != model::NormalBin(text))
        {
            ++failures;
            ADD_FAILURE() << "binary of " << wxtext::Describe(text) << " written as "
                          << wxtext::Describe(bin);
        }
    }
}

std::vector<uint64_t> BoundaryValues()
{
    std::vector<uint64_t> values = {0,
                                    1,
                                    2,
                                    0xF,
                                    0x10,
                                    0xFF,
                                    0x100,
                                    0x7FFFFFFF,
                                    0x80000000,
                                    0xFFFFFFFF,
                                    0x100000000,
                                    0x7FFFFFFFFFFFFFFF,
                                    0x8000000000000000,
                                    0x8000000000000001,
                                    0xFFFFFFFFFFFFFFFE,
                                    kAllOnes,
                                    0x5555555555555555,
                                    0xAAAAAAAAAAAAAAAA,
                                    0x0123456789ABCDEF,
                                    0xFEDCBA9876543210};
    for (int bit = 0; bit < 64; ++bit)
    {
        values.push_back(uint64_t{1} << bit);
        values.push_back(~(uint64_t{1} << bit));
        values.push_back((uint64_t{1} << bit) - 1);
    }
    return values;
}

void ExpectRoundTrip(uint64_t v)
{
    const wxString hex = VantrelFrame::U64ToHexString(v);
    const wxString bin = VantrelFrame::U64ToBinString(v);
    EXPECT_EQ(wxtext::FromWx(hex), model::WriteHex(v)) << std::hex << v;
    EXPECT_EQ(wxtext::FromWx(bin), model::WriteBin(v)) << std::hex << v;
    EXPECT_EQ(VantrelFrame::HexStringToU64(hex), v);
    EXPECT_EQ(VantrelFrame::BinStringToU64(bin), v);
}

TEST(RoundTrip, BoundaryValues)
{
    for (uint64_t v : BoundaryValues())
        ExpectRoundTrip(v);
}

TEST(RoundTrip, RandomValues)
{
    gen::TextGenerator g(kSeed + 2);
    for (int i = 0; i < kValues && !HasFailure(); ++i)
        ExpectRoundTrip(g.Value());
}

// Many ways of typing one value; every one reads as the value and is written
// back in the one normal form.
TEST(RoundTrip, LooseHexSpellingsOfAValue)
{
    gen::TextGenerator g(kSeed + 3);
    std::vector<uint64_t> values = BoundaryValues();
    for (int i = 0; i < 2000; ++i)
        values.push_back(g.Value());
    for (uint64_t v : values)
    {
        if (HasFailure())
            break;
        Text digits = model::WriteHex(v);
        const Text normal = digits;
        if (g.Chance(1, 2))
            digits.erase(0, digits.find_first_not_of(U'0') == Text::npos
                                ? digits.size() - 1
                                : digits.find_first_not_of(U'0'));
        for (char32_t& c : digits)
            if (g.Chance(1, 2))
                c = model::HexDigitValue(c) >= 10 ? c + (U'a' - U'A') : c;
        const std::vector<Text> spellings = {
            digits,
            U"0x" + digits,
            U"0X" + digits,
            U"0x0x" + digits,
            U"+" + digits,
            U"0x+0x" + digits,
            U"\n\r" + digits,
            Text(g.Below(300), U'0') + digits,
            digits + U"G" + model::WriteHex(g.Value()),
            digits + U"\u00A0FF",
        };
        for (Text spelling : spellings)
        {
            for (std::size_t k = g.Below(4); k > 0; --k)
                spelling.insert(g.Below(spelling.size() + 1), 1, g.Chance(1, 2) ? U' ' : U'\t');
            const wxString wx = wxtext::ToWx(spelling);
            ASSERT_EQ(VantrelFrame::HexStringToU64(wx), v) << wxtext::Describe(spelling);
            EXPECT_EQ(wxtext::FromWx(VantrelFrame::U64ToHexString(VantrelFrame::HexStringToU64(wx))),
                      normal);
        }
        const Text negated = U"-" + digits;
        EXPECT_EQ(VantrelFrame::HexStringToU64(wxtext::ToWx(negated)), uint64_t{0} - v)
            << wxtext::Describe(negated);
    }
}

// Every character other than '1' is a 0 digit, whatever it is.
TEST(RoundTrip, LooseBinarySpellingsOfAValue)
{
    gen::TextGenerator g(kSeed + 4);
    std::vector<uint64_t> values = BoundaryValues();
    for (int i = 0; i < 2000; ++i)
        values.push_back(g.Value());
    for (uint64_t v : values)
    {
        if (HasFailure())
            break;
        Text bits = model::WriteBin(v);
        const Text normal = bits;
        if (g.Chance(1, 2))
            bits.erase(0, g.Below(bits.find(U'1') == Text::npos ? 65 : bits.find(U'1') + 1));
        for (char32_t& c : bits)
        {
            if (c == U'0' && g.Chance(1, 3))
            {
                do
                    c = g.Chance(1, 2) ? g.Pick(gen::kLookalikes) : g.AnyCodePoint();
                while (c == U'1' || c == U' ' || c == U'\t');
            }
        }
        for (std::size_t k = g.Below(6); k > 0; --k)
            bits.insert(g.Below(bits.size() + 1), 1, g.Chance(1, 2) ? U' ' : U'\t');
        const wxString wx = wxtext::ToWx(bits);
        ASSERT_EQ(VantrelFrame::BinStringToU64(wx), v) << wxtext::Describe(bits);
        EXPECT_EQ(wxtext::FromWx(VantrelFrame::U64ToBinString(VantrelFrame::BinStringToU64(wx))),
                  normal);
    }
}

} // namespace
