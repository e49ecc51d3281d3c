#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A listing the program can carry: empty first line, the four characters
// beyond ASCII, a four-byte character, a final line feed.
const std::string kGood = "\n// 720 \xC3\x97 480, a\xE2\x80\x91" "b \xE2\x80\x93 c \xE2\x86\x92 d \xF0\x9F\x98\x80\n"
                          "int main() { return 0; }\n";

struct Outcome
{
    bool accepted = false;
    std::string output;
};

Outcome Check(const std::string& bytes)
{
    char pattern[] = "/tmp/drenlow-check-XXXXXX";
    const int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(pattern, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const std::string command = std::string("'") + DRENLOW_CMAKE_COMMAND + "' -DLISTING='" +
                                pattern + "' -P '" + DRENLOW_CHECK_LISTING + "' 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.output.append(buffer, got);
    const int status = pipe ? pclose(pipe) : -1;
    outcome.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::remove(pattern);
    return outcome;
}

struct Row
{
    const char* name;
    std::string bytes;
    const char* message;
};

class ListingCheck : public testing::TestWithParam<Row>
{
};

TEST_P(ListingCheck, RefusesWithAClearMessage)
{
    const Row& row = GetParam();
    const Outcome outcome = Check(row.bytes);
    EXPECT_FALSE(outcome.accepted) << outcome.output;
    EXPECT_NE(outcome.output.find(row.message), std::string::npos) << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(
    BadListings, ListingCheck,
    testing::Values(
        Row{"empty", "", "listing is empty"},
        Row{"overlong_two_bytes", "\n/\xC0\xAF\n", "not valid UTF-8"},
        Row{"overlong_two_bytes_c1", "\n\xC1\xBF\n", "not valid UTF-8"},
        Row{"overlong_three_bytes", "\n\xE0\x80\xAF\n", "not valid UTF-8"},
        Row{"overlong_four_bytes", "\n\xF0\x80\x80\xAF\n", "not valid UTF-8"},
        Row{"high_surrogate", "\n\xED\xA0\x80\n", "not valid UTF-8"},
        Row{"low_surrogate", "\n\xED\xBF\xBF\n", "not valid UTF-8"},
        Row{"beyond_u10ffff", "\n\xF4\x90\x80\x80\n", "not valid UTF-8"},
        Row{"five_byte_lead", "\n\xF8\x88\x80\x80\x80\n", "not valid UTF-8"},
        Row{"lone_continuation", kGood + "\x80\n", "not valid UTF-8"},
        Row{"cut_sequence", "\nabc\xE2\x80\n", "not valid UTF-8"},
        Row{"lead_without_continuation", "\n\xC3(\n", "not valid UTF-8"},
        Row{"byte_ff", "\n\xFF\n", "not valid UTF-8"},
        Row{"latin1_text", "\n720 \xD7 480\n", "not valid UTF-8"},
        Row{"carriage_return", kGood + "line\r\n", "carriage return"},
        Row{"tab", kGood + "\tindented\n", "a tab"},
        Row{"nul", kGood + std::string("a\0b\n", 4), "a NUL byte"},
        Row{"no_final_line_feed", kGood + "last", "does not end with a line feed"},
        Row{"closing_delimiter", kGood + "x = R\"SRC(a)SRC\";\n", "closing delimiter"}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(ListingCheckAccepts, GoodListings)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"good", kGood},
        {"ascii only", "\nint x;\n"},
        {"largest code point", "\n\xF4\x8F\xBF\xBF\n"},
        {"last before surrogates", "\n\xED\x9F\xBF\n"},
        {"first after surrogates", "\n\xEE\x80\x80\n"},
        {"escaped delimiter", "\n)SRC\\\";\n"},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Check(c.bytes);
        EXPECT_TRUE(outcome.accepted) << c.name << ": " << outcome.output;
    }
}

TEST(ListingCheckAccepts, TheProgramsOwnListing)
{
    std::ifstream in(DRENLOW_GENERATED_LISTING, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    const Outcome outcome = Check(bytes.str());
    EXPECT_TRUE(outcome.accepted) << outcome.output;
}

} // namespace
