// The version label under the desktop fonts people choose, and with the
// addresses a packager may give: it is always the one line the window
// makes for it. With the addresses this build has and an 11-point desktop
// font it shows whole; a longer address or a larger font cuts the line at
// the window's edge, never wraps it into a hidden second line.
//
// Each case is a process of its own (CASES in CMakeLists.txt): the desktop
// font is set before the window is made, as a desktop sets it before the
// program starts.

#include "MainWindowFixture.h"

#include <gtk/gtk.h>

namespace
{
struct LabelCase
{
    const char* desktopFont;
    // The label's text, or the build's own when null.
    const char* text;
    bool whole;
};

// An address longer than any that fits, as a packager might give.
const char* const kLongText =
    "This is version 1. Actual release is available in "
    "https://chat.a-rather-long-organisation-name.example.org chat room: "
    "#the-projects-release-announcements:chat.a-rather-long-organisation-name.example.org";

struct Drawn
{
    bool wraps = true;
    int lines = 0;
    // The text's own width, and the box the window gives the label.
    int textWidth = 0;
    wxRect box;
    wxString face;
    int points = 0;
};

Drawn DrawnLabel(wxStaticText* label)
{
    Drawn drawn;
    GtkLabel* gtkLabel = GTK_LABEL(label->GetHandle());
    drawn.wraps = gtk_label_get_line_wrap(gtkLabel);
    PangoLayout* layout = gtk_label_get_layout(gtkLabel);
    drawn.lines = pango_layout_get_line_count(layout);
    int height = 0;
    pango_layout_get_pixel_size(layout, &drawn.textWidth, &height);
    drawn.box = label->GetRect();
    const PangoFontDescription* font = pango_context_get_font_description(
        pango_layout_get_context(layout));
    drawn.face = wxString::FromUTF8(pango_font_description_get_family(font));
    drawn.points = pango_font_description_get_size(font) / PANGO_SCALE;
    return drawn;
}

void CheckVersionLabel(const LabelCase& which)
{
    g_object_set(gtk_settings_get_default(), "gtk-font-name", which.desktopFont, nullptr);
    wxFrame* frame = probe::MakeShownFrame();
    probe::WindowProbe window(frame);
    wxStaticText* label = window.Label(wintest::kVersionText);
    ASSERT_TRUE(label);
    if (which.text != nullptr)
    {
        // A packager's addresses: the text the label would be made with.
        label->SetLabel(wxString::FromUTF8(which.text));
        frame->Layout();
    }
    // wx asks a label's best size again after each change; GTK lays it out
    // once it is drawn.
    label->InvalidateBestSize();
    label->GetBestSize();
    frame->Refresh();
    const bool laidOut = probe::WaitUntil(
        [&] { return DrawnLabel(label).box.width > 0; }, 2000);
    ASSERT_TRUE(laidOut);
    probe::Settle();

    const Drawn drawn = DrawnLabel(label);
    const wxSize client = frame->GetClientSize();
    // The desktop's font took: the label is drawn one point smaller.
    const wxString family = wxString::FromUTF8(which.desktopFont).BeforeLast(' ');
    EXPECT_EQ(drawn.face, family);
    long desktopPoints = 0;
    wxString::FromUTF8(which.desktopFont).AfterLast(' ').ToLong(&desktopPoints);
    EXPECT_EQ(drawn.points, desktopPoints - 1);

    EXPECT_FALSE(drawn.wraps);
    EXPECT_EQ(drawn.lines, 1) << "the label's text is on " << drawn.lines << " lines";
    // Its box starts inside the window, and is as wide as the window lets
    // it be: the text runs from its start to the window's edge.
    EXPECT_GE(drawn.box.x, 0);
    EXPECT_LE(drawn.box.GetRight(), client.x);
    if (which.whole)
        EXPECT_LE(drawn.textWidth, drawn.box.width)
            << "the text is " << drawn.textWidth << " px wide in a " << drawn.box.width
            << " px box";
    else
        EXPECT_GT(drawn.textWidth, drawn.box.width) << "the case does not overflow";
    probe::DestroyFrame(frame);
}
}

TEST(VersionLabel, ShowsWholeUnderSans10)
{
    CheckVersionLabel({"Sans 10", nullptr, true});
}

TEST(VersionLabel, ShowsWholeUnderDejaVuSans11)
{
    CheckVersionLabel({"DejaVu Sans 11", nullptr, true});
}

TEST(VersionLabel, StaysOneLineWithALongAddressUnderDejaVuSans11)
{
    CheckVersionLabel({"DejaVu Sans 11", kLongText, false});
}

TEST(VersionLabel, StaysOneLineUnderDejaVuSans16)
{
    CheckVersionLabel({"DejaVu Sans 16", nullptr, false});
}
