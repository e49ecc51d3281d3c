// Pastes of a megabyte: they read like their short forms, and soon.

#include <gtest/gtest.h>

#include <string>

#include "model/MaskRules.h"
#include "support/WxText.h"
#include "ui/VantrelFrame.h"

namespace
{

using model::kAllOnes;
using model::Text;

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

struct LongRow
{
    const char* name;
    Text text;
    uint64_t hex;
    uint64_t bin;
};

void PrintTo(const LongRow& row, std::ostream* os)
{
    *os << row.name;
}

Text Repeat(const Text& piece, std::size_t total)
{
    Text out;
    out.reserve(total + piece.size());
    while (out.size() < total)
        out += piece;
    return out;
}

const LongRow kRows[] = {
    {"MillionZerosThenFF", Text(1000000, U'0') + U"FF", 0xFF, 0},
    {"MillionZerosThenSixteenF", Text(1000000, U'0') + Text(16, U'F'), kAllOnes, 0},
    {"MillionZerosThenSeventeenDigits", Text(1000000, U'0') + U"1" + Text(16, U'0'), 0, 0},
    {"PrefixThenMillionZerosThen1", U"0x" + Text(1000000, U'0') + U"1", 1, 0},
    {"MinusThenMillionZerosThen1", U"-" + Text(1000000, U'0') + U"1", kAllOnes, 0},
    {"MegabyteOfBlanksThen1", Text(kMegabyte, U' ') + U"1", 1, 1},
    {"MegabyteOfTabsThenMinus1", Text(kMegabyte, U'\t') + U"-1", kAllOnes, 1},
    {"MegabyteOfBlanksAndOnes", Repeat(U" 1", kMegabyte), 0, kAllOnes},
    {"SixteenOnesAmongAMegabyteOfBlanks",
     Text(kMegabyte / 2, U' ') + Text(16, U'1') + Text(kMegabyte / 2, U' '),
     0x1111111111111111, 0xFFFF},
    {"MegabyteOfOnes", Text(kMegabyte, U'1'), 0, kAllOnes},
    {"OneThenMegabyteOfZeros", U"1" + Text(kMegabyte, U'0'), 0, uint64_t{1} << 63},
    {"MegabyteOfLineFeedsThenFF", Text(kMegabyte, U'\n') + U"ff", 0xFF, 0},
    {"MegabyteOfNoBreakSpacesThenFF", Text(kMegabyte, 0xA0) + U"ff", 0, 0},
    {"FFThenMegabyteOfAnything", U"ff-" + Repeat(U"1 x\t\U0001F600\u00A0", kMegabyte), 0xFF,
     0x1111111111111111},
    {"MegabyteOfF", Text(kMegabyte, U'F'), 0, 0},
    {"MegabyteBeyondTheBasicPlane", Text(kMegabyte, 0x1D7CF), 0, 0},
    {"MegabyteOfNul", Text(kMegabyte, U'\0'), 0, 0},
    {"MegabyteOfPrefixes", Repeat(U"0x", kMegabyte), 0, 0},
};

std::string LongRowName(const testing::TestParamInfo<LongRow>& info)
{
    return info.param.name;
}

class LongText : public testing::TestWithParam<LongRow>
{
};

TEST_P(LongText, ReadsAsItsShortForm)
{
    const LongRow& row = GetParam();
    const wxString text = wxtext::ToWx(row.text);
    ASSERT_EQ(text.length(), row.text.size());
    EXPECT_EQ(VantrelFrame::HexStringToU64(text), row.hex);
    EXPECT_EQ(VantrelFrame::BinStringToU64(text), row.bin);
    EXPECT_EQ(model::ReadHex(row.text), row.hex);
    EXPECT_EQ(model::ReadBin(row.text), row.bin);
}

INSTANTIATE_TEST_SUITE_P(Megabyte, LongText, testing::ValuesIn(kRows), LongRowName);

} // namespace
