#include <gtest/gtest.h>

#include <cctype>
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

Outcome Run(const std::string& command)
{
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.output.append(buffer, got);
    const int status = pipe ? pclose(pipe) : -1;
    outcome.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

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
    const Outcome outcome = Run(std::string("'") + DRENLOW_CMAKE_COMMAND + "' -DLISTING='" +
                                pattern + "' -P '" + DRENLOW_CHECK_LISTING + "' 2>&1");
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

// A small listing in the program's form: its header's GNU/Linux command
// line, the request and the empty block, and a program that prints the
// text it carries.
std::string SmallListing(const std::string& code,
                         const std::string& command =
                             "g++ -std=c++17 Drenlow.cpp $(wx-config --cxxflags --libs) -o Drenlow")
{
    return "\n/*****\n * Build on GNU/Linux, from this one file saved as Drenlow.cpp:\n *     " +
           command + "\n *\n * Build on Windows (untested):\n *     cl Drenlow.cpp\n *****/\n" +
           "#include <cstdio>\n" + code +
           "\n// The source, one constant.\n"
           "Paste the source code, unchanged, into the block below\n"
           "static const char* kSource = R\"SRC(\n\n)SRC\\\";\n"
           "int main() { std::fputs(kSource, stdout); return 0; }\n";
}

struct Built
{
    Outcome outcome;
    bool ran = false;
    std::string printed;
};

// Builds the listing as the build does, then runs what it made.
Built Build(const std::string& bytes, bool withGtk)
{
    char listingPattern[] = "/tmp/drenlow-build-listing-XXXXXX";
    const int fd = mkstemp(listingPattern);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(listingPattern, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    char dirPattern[] = "/tmp/drenlow-build-in-XXXXXX";
    EXPECT_NE(mkdtemp(dirPattern), nullptr);
    const std::string dir = std::string(dirPattern) + "/made";
    Built built;
    built.outcome = Run(std::string("'") + DRENLOW_CMAKE_COMMAND + "' -DLISTING='" +
                        listingPattern + "' -DBUILD_IN='" + dir + "' -DWITH_GTK=" +
                        (withGtk ? "ON" : "OFF") + " -P '" + DRENLOW_CHECK_LISTING + "' 2>&1");
    if (built.outcome.accepted)
    {
        const Outcome ran = Run("timeout 20 '" + dir + "/Drenlow'");
        built.ran = ran.accepted;
        built.printed = ran.output;
    }
    std::remove(listingPattern);
    Run(std::string("rm -rf '") + dirPattern + "'");
    return built;
}

TEST(ListingBuild, MakesTheProgramTheListingAsksForWithTheHeadersCommandLine)
{
    const std::string listing = SmallListing("");
    for (const bool withGtk : {false, true})
    {
        const Built built = Build(listing, withGtk);
        EXPECT_TRUE(built.outcome.accepted) << withGtk << ": " << built.outcome.output;
        EXPECT_TRUE(built.ran) << withGtk;
        // The program carries its listing, pasted unchanged.
        EXPECT_TRUE(built.printed == listing) << withGtk << ": " << built.printed;
    }
}

TEST(ListingBuild, RefusesAListingThatDoesNotBuildWithAClearMessage)
{
    for (const bool withGtk : {false, true})
    {
        const Built built = Build(SmallListing("int broken(\n"), withGtk);
        EXPECT_FALSE(built.outcome.accepted) << withGtk;
        // CMake wraps its messages' lines.
        std::string said;
        for (const char c : built.outcome.output)
        {
            if (!std::isspace(static_cast<unsigned char>(c)))
                said += c;
            else if (!said.empty() && said.back() != ' ')
                said += ' ';
        }
        EXPECT_NE(said.find("does not build"), std::string::npos) << built.outcome.output;
        EXPECT_NE(said.find("g++ -std=c++17 Drenlow.cpp $(wx-config --cxxflags --libs) -o Drenlow"),
                  std::string::npos)
            << built.outcome.output;
    }
}

// The toolkit's configuration script gives no GTK headers: the listing as
// it ships builds without them, and only with GTK's flags added has them.
TEST(ListingBuild, BuildsWithTheToolkitsFlagsAloneAndWithGtksAdded)
{
    const Built needsGtk = Build(SmallListing("#include <gtk/gtk.h>\n"), false);
    EXPECT_FALSE(needsGtk.outcome.accepted) << "GTK's headers were in reach of the shipped build";
    const Built hasGtk = Build(SmallListing("#include <gtk/gtk.h>\n"), true);
    EXPECT_TRUE(hasGtk.outcome.accepted) << hasGtk.outcome.output;

    const std::string noGtk =
        "#if __has_include(<gtk/gtk.h>)\n#error GTK is in reach\n#endif\n";
    EXPECT_TRUE(Build(SmallListing(noGtk), false).outcome.accepted);
    EXPECT_FALSE(Build(SmallListing(noGtk), true).outcome.accepted);
}

// The command line is the header's, whatever it says.
TEST(ListingBuild, TakesTheCommandLineFromTheHeader)
{
    const Built built = Build(
        SmallListing("#ifndef FROM_THE_HEADER\n#error not the header's command\n#endif\n",
                     "g++ -std=c++17 -DFROM_THE_HEADER Drenlow.cpp $(wx-config --cxxflags --libs) "
                     "-o Drenlow"),
        false);
    EXPECT_TRUE(built.outcome.accepted) << built.outcome.output;
    EXPECT_TRUE(built.ran);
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
