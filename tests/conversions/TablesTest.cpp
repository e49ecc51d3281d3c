// The field texts the readers and writers must get right, one row a case,
// each case named after its text.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/MaskRules.h"
#include "support/WxText.h"
#include "ui/VantrelFrame.h"

namespace
{

using model::kAllOnes;
using model::Text;
using wxtext::Cp;

struct ReadRow
{
    Text text;
    uint64_t value;
};

void PrintTo(const ReadRow& row, std::ostream* os)
{
    *os << wxtext::Describe(row.text);
}

std::string RowName(const testing::TestParamInfo<ReadRow>& info)
{
    return wxtext::NameOf(info.param.text);
}

Text Rep(std::size_t n, char32_t c)
{
    return Text(n, c);
}

const std::vector<ReadRow> kHexRows = {
    {U"", 0},
    {U"0x", 0},
    {U"0X", 0},
    {U"ff", 0xFF},
    {U"0x0x1f", 0x1F},
    {U"00x1F", 0},
    {U"X1F", 0},
    {U"+0x1F", 0x1F},
    {U"1G2", 1},
    {U"f f", 0xFF},
    {U"- 1", kAllOnes},
    {U"-1", kAllOnes},
    {U"-FF", 0xFFFFFFFFFFFFFF01},
    {U"0x-1", kAllOnes},
    {U"--1", 0},
    {U"\n1F", 0x1F},
    {U"\u00A01F", 0},
    {Rep(16, U'F'), kAllOnes},
    {U"1" + Rep(16, U'0'), 0},
    {Rep(20, U'0') + U"FF", 0xFF},
};

// Further edges of the same rules.
const std::vector<ReadRow> kMoreHexRows = {
    {U"FF", 0xFF},
    {U"0xff", 0xFF},
    {U"0XfF", 0xFF},
    {U"DeadBeef", 0xDEADBEEF},
    {U"0123456789abcdef", 0x0123456789ABCDEF},
    {U"0123456789ABCDEF", 0x0123456789ABCDEF},
    {U"\t0x1F", 0x1F},
    {U"0\tx1F", 0x1F},
    {U"0 x 0 x 1 f", 0x1F},
    {U"1\t2 3", 0x123},
    {U"\v1F", 0x1F},
    {U"\f1F", 0x1F},
    {U"\r1F", 0x1F},
    {U"\r\n\v\f1F", 0x1F},
    {U"\n", 0},
    {U"\n\r", 0},
    {U"   ", 0},
    {U"\t\t", 0},
    {U"0x\n1F", 0x1F},
    {U"\n0x1F", 0x1F},
    {U"\n0x0x1F", 0},
    {U"0x0x0x1F", 0},
    {U"0x+1F", 0x1F},
    {U"+1F", 0x1F},
    {U"+-1", 0},
    {U"-+1", 0},
    {U"-\n1", 0},
    {U"+", 0},
    {U"-", 0},
    {U"-0", 0},
    {U"-0x0", 0},
    {U"-0x", 0},
    {U"-0x1", kAllOnes},
    {U"0xG", 0},
    {U"0x0G", 0},
    {U"0", 0},
    {U"00", 0},
    {U"0x0", 0},
    {U"1F\n2", 0x1F},
    {U"1F-2", 0x1F},
    {U"1F\u00A02", 0x1F},
    {U"\u20001F", 0},
    {U"\u30001F", 0},
    {U"\u00851F", 0},
    {U"\uFEFF1F", 0},
    {U"\u180E1F", 0},
    {U"\uFF11\uFF26", 0},
    {U"1\uFF26", 1},
    {U"\u0661", 0},
    {U"\U0001D7CF", 0},
    {U"\U0001F600ff", 0},
    {U"ff\U0001F600ff", 0xFF},
    {U"\uFB00", 0},
    {U"0\uFF58ff", 0},
    {U"0\u0445ff", 0},
    {U"\u212A", 0},
    {Text(U"\0" U"1F", 3), 0},
    {Text(U"1F\0" U"FF", 5), 0x1F},
    {Text(U"0x\0" U"1F", 5), 0},
    {Text(U"-\0" U"1", 3), 0},
    {U"ffffffffffffffff", kAllOnes},
    {U"FFFFFFFFFFFFFFFE", 0xFFFFFFFFFFFFFFFE},
    {U"8000000000000000", 0x8000000000000000},
    {U"-8000000000000000", 0x8000000000000000},
    {U"-FFFFFFFFFFFFFFFF", 1},
    {U"-1" + Rep(16, U'0'), 0},
    {Rep(17, U'F'), 0},
    {U"0x" + Rep(17, U'F'), 0},
    {Rep(16, U'F') + U"G", kAllOnes},
    {Rep(16, U'F') + U"0", 0},
    {Rep(40, U'0') + Rep(16, U'F'), kAllOnes},
    {Rep(40, U'0') + U"1" + Rep(16, U'0'), 0},
    {U"0x" + Rep(30, U'0') + U"1", 1},
    {U"-" + Rep(30, U'0') + U"1", kAllOnes},
};

class HexReading : public testing::TestWithParam<ReadRow>
{
};

TEST_P(HexReading, GivesTheValue)
{
    const ReadRow& row = GetParam();
    const wxString text = wxtext::ToWx(row.text);
    EXPECT_EQ(VantrelFrame::HexStringToU64(text), row.value);
    EXPECT_EQ(wxtext::FromWx(text), row.text) << "the argument must stay as it was";
}

// The rows are written from the rules, and so is the model; they must agree
// too, or the model checks the program against something else.
TEST_P(HexReading, ModelAgrees)
{
    EXPECT_EQ(model::ReadHex(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, HexReading, testing::ValuesIn(kHexRows), RowName);
INSTANTIATE_TEST_SUITE_P(MoreEdges, HexReading, testing::ValuesIn(kMoreHexRows), RowName);

const std::vector<ReadRow> kBinRows = {
    {U"", 0},
    {U"101", 5},
    {U"121", 5},
    {U"1x1", 5},
    {U"1 0 1", 5},
    {Rep(63, U'1'), 0x7FFFFFFFFFFFFFFF},
    {U"1" + Rep(64, U'0'), 0x8000000000000000},
};

const std::vector<ReadRow> kMoreBinRows = {
    {U"1", 1},
    {U"0", 0},
    {U"10", 2},
    {U"0000000101", 5},
    {U"1\t0\t1", 5},
    {U"\t 1 \t", 1},
    {U"1\n1", 5},
    {U"1\r1", 5},
    {U"1\u00A01", 5},
    {U"1\uFF111", 5},
    {U"1\U0001F6001", 5},
    {Text(U"1\0" U"1", 3), 5},
    {U"-1", 1},
    {U"0x1", 1},
    {Rep(64, U'1'), kAllOnes},
    {Rep(65, U'1'), kAllOnes},
    {Rep(64, U'0') + U"1", 0},
    {Rep(63, U'0') + U"1", 1},
    {Rep(64, U' ') + U"1", 1},
    {Rep(100, U'\t') + U"10", 2},
    {Rep(64, U'\n') + U"1", 0},
    {Rep(64, 0xA0) + U"1", 0},
    {U"1" + Rep(63, 0xA0), 0x8000000000000000},
};

class BinReading : public testing::TestWithParam<ReadRow>
{
};

TEST_P(BinReading, GivesTheValue)
{
    const ReadRow& row = GetParam();
    const wxString text = wxtext::ToWx(row.text);
    EXPECT_EQ(VantrelFrame::BinStringToU64(text), row.value);
    EXPECT_EQ(wxtext::FromWx(text), row.text) << "the argument must stay as it was";
}

TEST_P(BinReading, ModelAgrees)
{
    EXPECT_EQ(model::ReadBin(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, BinReading, testing::ValuesIn(kBinRows), RowName);
INSTANTIATE_TEST_SUITE_P(MoreEdges, BinReading, testing::ValuesIn(kMoreBinRows), RowName);

struct StripRow
{
    Text text;
    Text stripped;
};

void PrintTo(const StripRow& row, std::ostream* os)
{
    *os << wxtext::Describe(row.text);
}

class Stripping : public testing::TestWithParam<StripRow>
{
};

TEST_P(Stripping, RemovesBlanksAndTabsOnly)
{
    const StripRow& row = GetParam();
    const wxString text = wxtext::ToWx(row.text);
    const wxString stripped = VantrelFrame::StripSpaces(text);
    EXPECT_EQ(wxtext::FromWx(stripped), row.stripped);
    EXPECT_EQ(wxtext::FromWx(text), row.text) << "the argument must stay as it was";
}

const std::vector<StripRow> kStripRows = {
    {U"", U""},
    {U" ", U""},
    {U"\t", U""},
    {U" \t \t", U""},
    {U"a b\tc", U"abc"},
    {U"  0x 1F  ", U"0x1F"},
    {U"\n\v\f\r", U"\n\v\f\r"},
    {U"1\u00A02", U"1\u00A02"},
    {U"1\u2000\u2003\u2009\u200A\u202F\u205F\u3000\u16802",
     U"1\u2000\u2003\u2009\u200A\u202F\u205F\u3000\u16802"},
    {U"\u0085\u180E\uFEFF", U"\u0085\u180E\uFEFF"},
    {Text(U" \0 ", 3), Text(U"\0", 1)},
    {U"\U0001F600 \U0010FFFF\t", U"\U0001F600\U0010FFFF"},
};

std::string StripRowName(const testing::TestParamInfo<StripRow>& info)
{
    return wxtext::NameOf(info.param.text);
}

INSTANTIATE_TEST_SUITE_P(Table, Stripping, testing::ValuesIn(kStripRows), StripRowName);

TEST(HexWriting, ZeroIsSixteenZeros)
{
    EXPECT_EQ(VantrelFrame::U64ToHexString(0), wxString(16, '0'));
}

TEST(HexWriting, TwoFiftyFiveIsFourteenZerosThenFF)
{
    EXPECT_EQ(VantrelFrame::U64ToHexString(255), wxString(14, '0') + "FF");
}

TEST(HexWriting, AllOnesIsSixteenF)
{
    EXPECT_EQ(VantrelFrame::U64ToHexString(kAllOnes), "FFFFFFFFFFFFFFFF");
}

TEST(HexWriting, UsesUpperCaseDigitsMostSignificantFirst)
{
    EXPECT_EQ(VantrelFrame::U64ToHexString(0x0123456789ABCDEF), "0123456789ABCDEF");
    EXPECT_EQ(VantrelFrame::U64ToHexString(0xFEDCBA9876543210), "FEDCBA9876543210");
    EXPECT_EQ(VantrelFrame::U64ToHexString(0xA), "000000000000000A");
}

TEST(BinWriting, FiveIsSixtyOneZerosThen101)
{
    EXPECT_EQ(VantrelFrame::U64ToBinString(5), wxString(61, '0') + "101");
}

TEST(BinWriting, ZeroAndAllOnes)
{
    EXPECT_EQ(VantrelFrame::U64ToBinString(0), wxString(64, '0'));
    EXPECT_EQ(VantrelFrame::U64ToBinString(kAllOnes), wxString(64, '1'));
}

TEST(BinWriting, FirstCharacterIsBit63)
{
    EXPECT_EQ(VantrelFrame::U64ToBinString(uint64_t{1} << 63), "1" + wxString(63, '0'));
    EXPECT_EQ(VantrelFrame::U64ToBinString(1), wxString(63, '0') + "1");
}

struct NormalRow
{
    Text text;
    Text written;
};

void PrintTo(const NormalRow& row, std::ostream* os)
{
    *os << wxtext::Describe(row.text);
}

std::string NormalRowName(const testing::TestParamInfo<NormalRow>& info)
{
    return wxtext::NameOf(info.param.text);
}

class HexNormalForm : public testing::TestWithParam<NormalRow>
{
};

TEST_P(HexNormalForm, WritingAfterReading)
{
    const NormalRow& row = GetParam();
    const wxString written =
        VantrelFrame::U64ToHexString(VantrelFrame::HexStringToU64(wxtext::ToWx(row.text)));
    EXPECT_EQ(wxtext::FromWx(written), row.written);
}

INSTANTIATE_TEST_SUITE_P(Table, HexNormalForm,
                         testing::Values(NormalRow{U"ff", U"00000000000000FF"},
                                         NormalRow{U"0x 0x dead beef", U"00000000DEADBEEF"},
                                         NormalRow{U"-1", U"FFFFFFFFFFFFFFFF"},
                                         NormalRow{U"1G", U"0000000000000001"},
                                         NormalRow{U"nothing", U"0000000000000000"}),
                         NormalRowName);

class BinNormalForm : public testing::TestWithParam<NormalRow>
{
};

TEST_P(BinNormalForm, WritingAfterReading)
{
    const NormalRow& row = GetParam();
    const wxString written =
        VantrelFrame::U64ToBinString(VantrelFrame::BinStringToU64(wxtext::ToWx(row.text)));
    EXPECT_EQ(wxtext::FromWx(written), row.written);
    EXPECT_EQ(model::NormalBin(row.text), row.written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BinNormalForm,
    testing::Values(NormalRow{U"101", Rep(61, U'0') + U"101"},
                    NormalRow{U"1x1", Rep(61, U'0') + U"101"},
                    NormalRow{U"1 2\t1", Rep(61, U'0') + U"101"},
                    NormalRow{U"1" + Rep(64, U'0'), U"1" + Rep(63, U'0')},
                    NormalRow{U"1" + Rep(63, U'x') + U"1", U"1" + Rep(63, U'0')},
                    NormalRow{U"", Rep(64, U'0')}),
    NormalRowName);

// Locales that differ from "C" in case mapping (tr_TR's dotted and dotless
// i), digits (ar_EG, hi_IN) or character widths (ja_JP).
const char* const kLocales[] = {"en_US", "tr_TR", "de_DE", "ar_EG", "hi_IN", "ja_JP"};

// Compiles the locales this machine lacks into a scratch directory that
// setlocale searches before its own (LOCPATH); needs localedef and the
// locale sources. Returns the directory, empty when nothing was compiled.
std::string CompileMissingLocales()
{
    std::string commands;
    char pattern[] = "/tmp/drenlow-locales-XXXXXX";
    if (!mkdtemp(pattern))
        return std::string();
    const std::string dir = pattern;
    for (const char* name : kLocales)
    {
        const std::string full = std::string(name) + ".UTF-8";
        if (!std::setlocale(LC_ALL, full.c_str()))
            commands += "localedef -i " + std::string(name) + " -f UTF-8 '" + dir + "/" + full +
                        "' >/dev/null 2>&1 & ";
    }
    std::setlocale(LC_ALL, "C");
    if (commands.empty() || std::system((commands + "wait").c_str()) != 0)
        return dir;
    setenv("LOCPATH", dir.c_str(), 1);
    return dir;
}

// The readers must not follow the user's language settings; run the hex
// table again under each of those locales.
TEST(Locale, HexTableReadsTheSameUnderEveryInstalledLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const std::string scratch = CompileMissingLocales();
    std::vector<std::string> tried;
    for (const char* name : kLocales)
    {
        const std::string full = std::string(name) + ".UTF-8";
        if (!std::setlocale(LC_ALL, full.c_str()))
            continue;
        tried.push_back(full);
        for (const auto* rows : {&kHexRows, &kMoreHexRows})
            for (const ReadRow& row : *rows)
                EXPECT_EQ(VantrelFrame::HexStringToU64(wxtext::ToWx(row.text)), row.value)
                    << full << " " << wxtext::Describe(row.text);
    }
    std::setlocale(LC_ALL, saved.c_str());
    if (!scratch.empty())
        std::system(("rm -rf '" + scratch + "'").c_str());
    if (tried.empty())
        GTEST_SKIP() << "no locale other than C is installed or can be compiled";
    std::printf("  read under %zu locales\n", tried.size());
}

} // namespace
