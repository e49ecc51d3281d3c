/*
 * Checks the text of the generated listing without compiling it: its framing comment, the order of
 * its parts, its inclusions, the block that holds its own source, and its characters. Before each
 * test the fixture reads the file afresh, splits it into lines and cuts out the header comment,
 * and a fatal failure there keeps the test body from running. Tests then work on the whole text
 * where position or uniqueness matters, and on lines where a prefix or an exact line does. One
 * test also reads a second generated file and compares it with the listing.
 */
#include <gtest/gtest.h>

#include "DrenlowConfig.h"
#include "listing/NonAsciiCharacters.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps line endings as they are on disk; in text mode Windows would turn "\r\n"
    // into "\n" and the check for '\r' could not see it.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened adds nothing here, so the result is an empty string, which
    // SetUp rejects.
    bytes << in.rdbuf();
    return bytes.str();
}

// Splits at each newline and drops whatever follows the last one: "a\n\nb" gives "a" and "", and
// "b" is lost.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start))
    {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return lines;
}

class Listing : public testing::Test
{
protected:
    void SetUp() override
    {
        m_text = ReadBytes(DRENLOW_GENERATED_LISTING);
        ASSERT_FALSE(m_text.empty());
        m_lines = Lines(m_text);
        ASSERT_GT(m_lines.size(), 3u);
        // The header: from the first line of asterisks to the closing one.
        for (size_t i = 0; i < m_lines.size(); ++i)
        {
            // rfind(x, 0) == 0 is a prefix test. It comes first, so back() is never called on an
            // empty line. The opening frame line starts with '/', so it cannot match.
            if (m_lines[i].rfind(" *****", 0) == 0 && m_lines[i].back() == '/')
            {
                m_headerEnd = i;
                break;
            }
        }
        ASSERT_GT(m_headerEnd, 1u) << "no closing line of the header comment";
        // Starts at 1 to leave out the empty first line. Each line gets its newline back, so tests
        // can search for a complete line.
        for (size_t i = 1; i <= m_headerEnd; ++i)
            m_header += m_lines[i] + "\n";
    }

    size_t Find(const std::string& part) const { return m_text.find(part); }

    std::string m_text;
    std::vector<std::string> m_lines;
    // Index into m_lines of the line that closes the header; stays 0 when none is found.
    size_t m_headerEnd = 0;
    std::string m_header;
};

TEST_F(Listing, BeginsWithAnEmptyLineThenTheFramedHeader)
{
    EXPECT_EQ(m_lines[0], "");
    EXPECT_EQ(m_lines[1], "/" + std::string(m_lines[1].size() - 1, '*'));
    EXPECT_GE(m_lines[1].size(), 40u);
    for (size_t i = 2; i < m_headerEnd; ++i)
        EXPECT_TRUE(m_lines[i] == " *" || m_lines[i].rfind(" * ", 0) == 0) << m_lines[i];
    // One character longer than the opening line, so the asterisks stand in the same columns: a
    // 40-character opening is '/' and 39 asterisks, the closing a blank, 39 asterisks and '/'.
    EXPECT_EQ(m_lines[m_headerEnd], " " + std::string(m_lines[1].size() - 1, '*') + "/");
}

TEST_F(Listing, HeaderNamesTheRoomThePlacesAndTheBuilds)
{
    struct Row
    {
        const char* name;
        std::string line;
    };
    // The title literal is split after \x91 because a hex escape takes in every hex digit that
    // follows, and the C of "Core" is one.
    const Row rows[] = {
        {"title and note",
         " * 64\xE2\x80\x91" "Core Vantrel \xE2\x80\x93 its actual source code is available on the Matrix chat"},
        {"chat room on a line of its own", " *     " DRENLOW_MATRIX_ROOM},
        {"where to download", " * The software can be downloaded from these places:"},
        {"archive item", " *     archive item:    " DRENLOW_TEST_ARCHIVE_URL},
        {"forum thread", " *     forum thread:    " DRENLOW_TEST_FORUM_URL},
        {"git repository", " *     git repository:  " DRENLOW_TEST_GIT_URL},
        {"GNU/Linux, macOS, MinGW", " * Build on GNU/Linux, macOS, or Windows with MinGW (harder there than on"},
        {"compiler command", " *     g++ -std=c++17 Drenlow.cpp $(wx-config --cxxflags --libs) -o Drenlow"},
        {"Microsoft compiler", " * Build on Windows with the Microsoft compiler (untested):"},
    };
    // The added newline pins the end of the line, so a longer line with the same beginning does
    // not count.
    for (const Row& row : rows)
        EXPECT_NE(m_header.find(row.line + "\n"), std::string::npos) << row.name;

    const size_t cl = m_header.find(" *     cl ");
    ASSERT_NE(cl, std::string::npos);
    const std::string clLine = m_header.substr(cl, m_header.find('\n', cl) - cl);
    for (const char* part : {"Drenlow.cpp", "wxmsw32u_core.lib", "wxbase32u.lib", "/utf-8"})
        EXPECT_NE(clLine.find(part), std::string::npos) << part;
}

TEST_F(Listing, PartsComeInTheProgramsOrder)
{
    struct Row
    {
        const char* name;
        const char* marker;
    };
    // The leading newline ties each marker to the start of a line; those ending in "(" leave the
    // parameters open.
    const Row rows[] = {
        {"header inclusions", "\n#include <wx/wx.h>\n"},
        {"frame class declaration", "\nclass VantrelFrame : public wxFrame\n"},
        {"source text definition", "\nstatic const std::string kProgramSource = R\"SRC(\n"},
        {"event table", "\nwxBEGIN_EVENT_TABLE(VantrelFrame, wxFrame)\n"},
        {"constructor", "\nVantrelFrame::VantrelFrame(const wxString& title)\n"},
        {"conversion helpers", "\nuint64_t VantrelFrame::HexStringToU64(const wxString& text)\n"},
        {"update helpers", "\nvoid VantrelFrame::UpdateAllFromMask("},
        {"mask handlers", "\nvoid VantrelFrame::OnHexChanged("},
        {"copy action", "\nvoid VantrelFrame::OnCopyClicked("},
        {"show action", "\nvoid VantrelFrame::OnShowClicked("},
        {"close handler", "\nvoid VantrelFrame::OnClose("},
        {"application class", "\nclass VantrelApp : public wxApp\n"},
        {"application macro", "\nwxIMPLEMENT_APP(VantrelApp);\n"},
    };
    size_t previous = 0;
    const char* previousName = "header comment";
    for (const Row& row : rows)
    {
        const size_t at = Find(row.marker);
        ASSERT_NE(at, std::string::npos) << row.name;
        // Searching on from at + 1 finds a second occurrence, which would make the order check
        // ambiguous.
        EXPECT_EQ(m_text.find(row.marker, at + 1), std::string::npos) << row.name << " twice";
        EXPECT_GT(at, previous) << row.name << " comes before " << previousName;
        previous = at;
        previousName = row.name;
    }
    // Lines() drops an unterminated tail, so this needs the next check as well to show that
    // nothing follows the macro.
    EXPECT_EQ(m_lines.back(), "wxIMPLEMENT_APP(VantrelApp);");
    EXPECT_EQ(m_text.back(), '\n');
}

TEST_F(Listing, StandsAloneWithItsInclusionsFirst)
{
    const size_t classAt = Find("\nclass VantrelFrame : public wxFrame\n");
    ASSERT_NE(classAt, std::string::npos);
    int depth = 0;
    size_t offset = 0;
    for (const std::string& line : m_lines)
    {
        // The prefix also covers #ifdef and #ifndef. Inclusions inside a conditional block are
        // exempt from the order check below.
        if (line.rfind("#if", 0) == 0)
            ++depth;
        else if (line.rfind("#endif", 0) == 0)
            --depth;
        EXPECT_NE(line.rfind("#include \"", 0), 0u) << "project header left unresolved: " << line;
        EXPECT_NE(line, "#pragma once");
        if (depth == 0 && line.rfind("#include <", 0) == 0)
        {
            EXPECT_LT(offset, classAt) << "inclusion after the class: " << line;
        }
        // Keeps offset at the byte where the next line starts, the 1 being the newline that
        // Lines() removed; this makes it comparable with classAt.
        offset += line.size() + 1;
    }
    EXPECT_EQ(depth, 0);
}

TEST_F(Listing, DefinesItsOwnTextAroundAnEmptyBlock)
{
    const std::string definition =
        "\n// The program's source is held in a plain byte string, as one constant.\n"
        "Paste the source code, unchanged, into the block below (its empty first line takes "
        "the place of the block's empty line), then remove the backslash before the block's "
        "closing quote and delete this line.\n"
        "static const std::string kProgramSource = R\"SRC(\n"
        "\n"
        ")SRC\\\";\n";
    EXPECT_NE(Find(definition), std::string::npos);
    // First and last occurrence being the same means there is exactly one.
    EXPECT_EQ(Find("R\"SRC("), m_text.rfind("R\"SRC("));
    // A raw string ends at the first )SRC", so the listing must not contain that sequence, or
    // pasting it into its own block would end the literal early. The backslash in the definition
    // above breaks it up.
    EXPECT_EQ(Find(")SRC\""), std::string::npos);
}

TEST_F(Listing, EmbeddedTextIsTheListingPastedIntoItsBlock)
{
    const std::string embedded = ReadBytes(DRENLOW_GENERATED_EMBEDDED);
    // The listing follows the opening parenthesis directly, since its own empty first line
    // supplies the newline there. Comparing inside EXPECT_TRUE keeps both long texts out of a
    // failure message.
    EXPECT_TRUE(embedded ==
                "// The program's source is held in a plain byte string, as one constant.\n"
                "static const std::string kProgramSource = R\"SRC(" +
                    m_text + ")SRC\";\n");
}

TEST_F(Listing, HoldsTheFourCharactersBeyondAscii)
{
    for (const listing::NonAsciiCharacter& row : listing::kNonAsciiCharacters)
        EXPECT_NE(Find(row.utf8), std::string::npos) << row.name;
    // Fatal checks stop at the first offending character instead of reporting every one in the
    // file.
    for (char c : m_text)
    {
        ASSERT_NE(c, '\r');
        ASSERT_NE(c, '\t');
        ASSERT_NE(c, '\0');
    }
}

} // namespace
