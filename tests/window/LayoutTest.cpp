/*
 * Checks how the main window is laid out: its opening size and place, the order, text and size of
 * its controls, and where they go when the window is resized. Expected positions come from two
 * sides. PlanLayout computes them from the controls' own sizes and the borders, and the resize
 * tests compare rectangles taken before and after the change. Resizing goes through
 * ResizeFromOutside, and the tests read the new geometry only after it has returned without a
 * fatal failure.
 */
#include <gtest/gtest.h>

#include "window/MainWindowFixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

using wintest::Describe;
using wintest::kAllOnesHex;
using wintest::kVersionText;
using wintest::MainWindow;

TEST_F(MainWindow, OpensAt720x640CentredOnTheScreen)
{
    EXPECT_EQ(m_frame->GetSize(), wxSize(720, 640));
    EXPECT_EQ(m_frame->GetTitle(), probe::AppTitle());
    const wxSize screen = wxGetDisplaySize();
    // Integer halves match the centring: on a screen 1921 pixels wide, (1921 - 720) / 2 gives 600
    // and the odd pixel stays on the right.
    EXPECT_EQ(m_frame->GetScreenPosition(), wxPoint((screen.x - 720) / 2, (screen.y - 640) / 2));

    // The same as the X server has it, which is what a person sees.
    xtest::XConnection& x = xtest::XConnection::Shared();
    ASSERT_TRUE(x.IsOpen());
    const Window window = XWindowOfFrame(x);
    // Zero is no window in X, so the geometry below would be meaningless.
    ASSERT_NE(window, 0u);
    const xtest::Geometry geometry = x.GetGeometry(window);
    EXPECT_EQ(geometry.width, 720);
    EXPECT_EQ(geometry.height, 640);
    EXPECT_EQ(geometry.x, (x.ScreenWidth() - 720) / 2);
    EXPECT_EQ(geometry.y, (x.ScreenHeight() - 640) / 2);
}

TEST_F(MainWindow, TakesNoMinimumSizeFromItsContent)
{
    // The grid wants more than 720 pixels here; the window opens at 720
    // all the same and can be made smaller still.
    EXPECT_GT(m_frame->GetSizer()->GetMinSize().x, 720);
    // wxDefaultSize is -1 by -1, which means that no limit has been set on the frame.
    EXPECT_EQ(m_frame->GetMinSize(), wxDefaultSize);
    EXPECT_EQ(m_frame->GetMaxSize(), wxDefaultSize);

    xtest::XConnection& x = xtest::XConnection::Shared();
    ASSERT_TRUE(x.IsOpen());
    const Window window = XWindowOfFrame(x);
    ASSERT_NE(window, 0u);
    int minWidth = 0;
    int minHeight = 0;
    // The hint may be missing altogether; where there is one, it may ask for at most one pixel
    // each way, which limits nothing.
    if (x.MinSizeHint(window, minWidth, minHeight))
    {
        EXPECT_LE(minWidth, 1);
        EXPECT_LE(minHeight, 1);
    }

    // A fatal failure inside a helper ends just the helper. This wrapper ends the test too, so the
    // sizes below are not compared after a resize that did not happen.
    ASSERT_NO_FATAL_FAILURE(ResizeFromOutside(400, 300));
    EXPECT_EQ(m_frame->GetSize(), wxSize(400, 300));
    EXPECT_EQ(x.GetGeometry(window).width, 400);
    EXPECT_EQ(x.GetGeometry(window).height, 300);
}

// Every control, in the order the window holds its children (the order of
// creation), with its text and size. Width -1 is the control's own.
struct ExpectedControl
{
    enum Kind
    {
        Label,
        Field,
        Box,
        Button
    } kind;
    // The label of a Label, Box or Button, but the value of a Field.
    wxString text;
    int width;
};

std::vector<ExpectedControl> ExpectedControls()
{
    using E = ExpectedControl;
    // These ten controls make up the four rows above the grid. With 64 pairs in the grid and four
    // controls below it, the list comes to 142. A control added to the window needs its entry at
    // the same place here, because the test compares by index.
    std::vector<E> controls = {
        {E::Label, "HEX mask:", -1},
        {E::Field, kAllOnesHex, 300},
        {E::Label, "BIN mask:", -1},
        {E::Field, wxString('1', 64), 540},
        {E::Box, "Enable map 1", -1},
        {E::Label, "Availability map #1 (hex):", -1},
        {E::Field, kAllOnesHex, 300},
        {E::Box, "Enable map 2", -1},
        {E::Label, "Availability map #2 (hex):", -1},
        {E::Field, kAllOnesHex, 300},
    };
    for (int i = 0; i < 64; ++i)
    {
        // Two digits with a leading zero, from C00 to C63, and each box is followed directly by
        // its own field.
        controls.push_back({E::Box, wxString::Format("C%02d", i), -1});
        controls.push_back({E::Field, "", 35});
    }
    controls.push_back({E::Button, "Invert Mask", -1});
    controls.push_back({E::Label, kVersionText, -1});
    controls.push_back({E::Button, "Copy source code to clipboard", -1});
    controls.push_back({E::Button, "Show source code", -1});
    return controls;
}

TEST_F(MainWindow, HoldsEveryControlInOrderWithItsTextAndSize)
{
    const std::vector<ExpectedControl> expected = ExpectedControls();
    const std::vector<wxWindow*> children = W().Children();
    // Has to be an ASSERT: the loop indexes children by the length of expected, and a shorter list
    // would be read past its end.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        wxWindow* child = children[i];
        const ExpectedControl& want = expected[i];
        SCOPED_TRACE(testing::Message()
                     << "child " << i << ": " << Describe(child).utf8_str().data());
        switch (want.kind)
        {
        case ExpectedControl::Label:
            // The cast checks the type of the control and must stop the test on failure, because
            // in the Field and Box cases the same cast is used as a pointer right after.
            ASSERT_TRUE(dynamic_cast<wxStaticText*>(child));
            EXPECT_EQ(child->GetLabel(), want.text);
            break;
        case ExpectedControl::Field:
            ASSERT_TRUE(dynamic_cast<wxTextCtrl*>(child));
            EXPECT_EQ(dynamic_cast<wxTextCtrl*>(child)->GetValue(), want.text);
            EXPECT_TRUE(dynamic_cast<wxTextCtrl*>(child)->IsEditable());
            EXPECT_FALSE(dynamic_cast<wxTextCtrl*>(child)->IsMultiLine());
            break;
        case ExpectedControl::Box:
            ASSERT_TRUE(dynamic_cast<wxCheckBox*>(child));
            EXPECT_EQ(child->GetLabel(), want.text);
            EXPECT_FALSE(dynamic_cast<wxCheckBox*>(child)->Is3State());
            break;
        case ExpectedControl::Button:
            ASSERT_TRUE(dynamic_cast<wxButton*>(child));
            EXPECT_EQ(child->GetLabel(), want.text);
            break;
        }
        EXPECT_TRUE(child->IsShown());
        const wxSize natural = child->GetBestSize();
        // Height is the control's natural one in every case; a fixed width such as 300 or 35
        // replaces the natural width alone.
        EXPECT_EQ(child->GetSize(), wxSize(want.width == -1 ? natural.x : want.width, natural.y));
    }
}

TEST_F(MainWindow, BothEnableBoxesStartTicked)
{
    ASSERT_TRUE(W().EnableBox(1));
    ASSERT_TRUE(W().EnableBox(2));
    EXPECT_TRUE(W().EnableBox(1)->GetValue());
    EXPECT_TRUE(W().EnableBox(2)->GetValue());
}

TEST_F(MainWindow, GridReadsC00ToC63RowByRowFromTheTopLeft)
{
    // The core boxes as a person finds them: by their place on the screen.
    std::vector<wxCheckBox*> cores;
    for (wxWindow* child : W().Children())
    {
        auto* box = dynamic_cast<wxCheckBox*>(child);
        // The two enable boxes are check boxes too, but their labels start with E, so this leaves
        // the 64 core boxes.
        if (box && box->GetLabel().StartsWith("C"))
            cores.push_back(box);
    }
    ASSERT_EQ(cores.size(), 64u);
    std::stable_sort(cores.begin(), cores.end(),
                     [](wxCheckBox* a, wxCheckBox* b)
                     {
                         const wxPoint pa = a->GetScreenPosition();
                         const wxPoint pb = b->GetScreenPosition();
                         // Top to bottom first, then left to right within one line. This works
                         // because the boxes of a row share exactly the same y, which the loop
                         // below checks as well.
                         return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
                     });
    for (int row = 0; row < 8; ++row)
    {
        const int y = cores[row * 8]->GetScreenPosition().y;
        if (row > 0)
        {
            // Index row * 8 - 1 is the last box of the row above, so a new row must start lower
            // than the one before it ended.
            EXPECT_GT(y, cores[row * 8 - 1]->GetScreenPosition().y);
        }
        for (int column = 0; column < 8; ++column)
        {
            wxCheckBox* box = cores[row * 8 + column];
            EXPECT_EQ(box->GetScreenPosition().y, y) << "row " << row << ", column " << column;
            // Row 2, column 3 must read C19, since 2 * 8 + 3 is 19.
            EXPECT_EQ(box->GetLabel(), wxString::Format("C%02d", row * 8 + column))
                << "row " << row << ", column " << column;
        }
    }
}

TEST_F(MainWindow, EveryCoreBoxHasItsEmptyExtraFieldImmediatelyToItsRight)
{
    const std::vector<wxWindow*> children = W().Children();
    for (int core = 0; core < 64; ++core)
    {
        SCOPED_TRACE(testing::Message() << "core " << core);
        wxCheckBox* box = W().CoreBox(core);
        ASSERT_TRUE(box);
        const wxRect boxRect = box->GetScreenRect();
        const int middle = boxRect.y + boxRect.height / 2;
        // The nearest control to the right on the box's middle line.
        wxWindow* nearest = nullptr;
        for (wxWindow* other : children)
        {
            const wxRect rect = other->GetScreenRect();
            // Skips the box itself, whatever begins left of its right edge, and whatever does not
            // cross its middle line. What remains lies to the right on the same line, so the
            // smallest x is the neighbour.
            if (other == box || rect.x < boxRect.GetRight() || middle < rect.y ||
                middle > rect.GetBottom())
                continue;
            if (!nearest || rect.x < nearest->GetScreenRect().x)
                nearest = other;
        }
        auto* field = dynamic_cast<wxTextCtrl*>(nearest);
        ASSERT_TRUE(field) << "found " << Describe(nearest).utf8_str().data();
        // The field found by its place must be the one the probe returns for this core; otherwise
        // tests that type through the probe would be using another core's field.
        EXPECT_EQ(field, W().ExtraField(core));
        EXPECT_EQ(field->GetValue(), "");
        const wxRect fieldRect = field->GetScreenRect();
        EXPECT_EQ(fieldRect.x, boxRect.x + boxRect.width + 4);
        // The halves are taken as doubles and one pixel is allowed, since boxes and fields of
        // different heights cannot always be centred on exactly the same line.
        EXPECT_NEAR(fieldRect.y + fieldRect.height / 2.0, boxRect.y + boxRect.height / 2.0, 1.0);
        EXPECT_EQ(fieldRect.width, 35);
    }
}

TEST_F(MainWindow, VersionLabelIsDrawnOnePointSmallerThanTheOtherLabels)
{
    wxStaticText* version = VersionLabel();
    ASSERT_TRUE(version);
    // The toolkit's default for static text is the reference, so the test does not depend on the
    // fonts of the machine it runs on.
    const wxFont standard = wxStaticText::GetClassDefaultAttributes().font;
    for (const char* text :
         {"HEX mask:", "BIN mask:", "Availability map #1 (hex):", "Availability map #2 (hex):"})
    {
        SCOPED_TRACE(text);
        ASSERT_TRUE(W().Label(text));
        EXPECT_EQ(W().Label(text)->GetFont().GetNativeFontInfoDesc(),
                  standard.GetNativeFontInfoDesc());
    }
    const wxFont plain = W().Label("HEX mask:")->GetFont();
    const wxFont smaller = version->GetFont();
    // One point is the whole difference: face, style, weight and underlining must all match the
    // plain label.
    EXPECT_EQ(smaller.GetPointSize(), plain.GetPointSize() - 1);
    EXPECT_EQ(smaller.GetFaceName(), plain.GetFaceName());
    EXPECT_EQ(smaller.GetStyle(), plain.GetStyle());
    EXPECT_EQ(smaller.GetWeight(), plain.GetWeight());
    EXPECT_EQ(smaller.GetUnderlined(), plain.GetUnderlined());
    // What the toolkit draws: a smaller font makes a lower line.
    EXPECT_LT(version->GetBestSize().y, W().Label("HEX mask:")->GetBestSize().y);
}

// Where the window's sizers put each control in a client area of the given
// size, worked out from the controls' own sizes. Slack is the rounding that
// centring between two equal halves may add.
struct Placement
{
    wxWindow* window;
    // The top-left corner, counted from the top-left of the client area.
    wxPoint at;
    int slack;
};

// Works inwards from both ends. The text rows are stacked from the top, the bottom items and the
// invert button are measured up from the lower edge, and the grid gets the height left between
// them. Control sizes are read from the live window, so the plan holds for any font, while borders
// and gaps are written as numbers and must change together with the window's sizers.
std::vector<Placement> PlanLayout(const probe::WindowProbe& w, wxStaticText* version,
                                  const wxSize& client)
{
    std::vector<Placement> plan;
    struct Item
    {
        wxWindow* window;
        // Space before the next item in the row. On the last item it has no effect on the plan,
        // because x is dropped when the row ends.
        int rightBorder;
        bool centredVertically;
    };
    int rowTop = 0;
    // Adds one row and moves rowTop below it, so the calls must follow the order of the rows on
    // the screen. Each row has a border of 5 above and below and is as high as its highest item.
    auto textRow = [&](std::initializer_list<Item> items)
    {
        const int top = rowTop + 5;
        int height = 0;
        for (const Item& item : items)
            height = std::max(height, item.window->GetSize().y);
        int x = 5;
        for (const Item& item : items)
        {
            const wxSize size = item.window->GetSize();
            // Labels and boxes are centred against the highest item, while fields stay at the top:
            // a label of 17 pixels in a row of 34 sits 8 pixels down.
            const int y = item.centredVertically ? top + (height - size.y) / 2 : top;
            plan.push_back({item.window, wxPoint(x, y), 0});
            x += size.x + item.rightBorder;
        }
        rowTop = top + height + 5;
    };
    textRow({{w.Label("HEX mask:"), 5, true}, {w.HexField(), 10, false}});
    textRow({{w.Label("BIN mask:"), 5, true}, {w.BinField(), 10, false}});
    textRow({{w.EnableBox(1), 8, true},
             {w.Label("Availability map #1 (hex):"), 5, true},
             {w.MapField(1), 10, false}});
    textRow({{w.EnableBox(2), 8, true},
             {w.Label("Availability map #2 (hex):"), 5, true},
             {w.MapField(2), 10, false}});

    wxWindow* invert = w.Button("Invert Mask");
    wxWindow* copy = w.Button("Copy source code to clipboard");
    wxWindow* show = w.Button("Show source code");
    // The width left inside a border of 5 on either side, 710 in a client area of 720.
    const int inner = client.x - 10;
    const int bottomHeight =
        8 + version->GetSize().y + 8 + copy->GetSize().y + 6 + show->GetSize().y + 12;
    const int bottomTop = client.y - 5 - bottomHeight;
    const int versionY = bottomTop + 8;
    const int copyY = versionY + version->GetSize().y + 8;
    const int showY = copyY + copy->GetSize().y + 6;
    // The label has 8 pixels of its own on both sides inside that border, so 16 comes off the
    // width before it is halved. It still ends up in the middle, give or take the pixel of
    // rounding that the slack allows.
    plan.push_back(
        {version, wxPoint(5 + 8 + (inner - 16 - version->GetSize().x) / 2, versionY), 1});
    plan.push_back({copy, wxPoint(5 + (inner - copy->GetSize().x) / 2, copyY), 1});
    plan.push_back({show, wxPoint(5 + (inner - show->GetSize().x) / 2, showY), 1});
    // Two borders of 5 lie between the button and the bottom block: the one under the button's row
    // and the one above the block.
    const int buttonRowTop = bottomTop - 5 - 5 - invert->GetSize().y;
    // The button's right border of 10 is centred along with it, which puts the button itself 5
    // pixels left of the middle.
    plan.push_back({invert, wxPoint(5 + (inner - invert->GetSize().x - 10) / 2, buttonRowTop), 1});

    const int gridTop = rowTop + 8;
    const int gridHeight = buttonRowTop - 5 - 8 - gridTop;
    // Eight columns share what is left after two borders of 8 and seven gaps of 4. At 720 that is
    // 676 / 8, cut to 84, and the spare pixels stay unused at the right.
    const int cellWidth = (client.x - 16 - 7 * 4) / 8;
    const int cellHeight = (gridHeight - 7 * 4) / 8;
    for (int core = 0; core < 64; ++core)
    {
        wxWindow* box = w.CoreBox(core);
        wxWindow* field = w.ExtraField(core);
        // Each cell has an inner border of 2. Core 9 is in column 1, so at width 720 its box
        // starts at 8 + 88 + 2, which is 98.
        const int left = 8 + (core % 8) * (cellWidth + 4) + 2;
        const int top = gridTop + (core / 8) * (cellHeight + 4) + 2;
        const int height = std::max(box->GetSize().y, field->GetSize().y);
        // Box and field are centred on each other within the higher of the two, and the pair stays
        // at the top of its cell however high the cell grows.
        plan.push_back({box, wxPoint(left, top + (height - box->GetSize().y) / 2), 0});
        plan.push_back(
            {field, wxPoint(left + box->GetSize().x + 4, top + (height - field->GetSize().y) / 2),
             0});
    }
    return plan;
}

struct WindowSize
{
    // Becomes the end of the test's name, so it must be made of letters, digits or underscores and
    // differ from the other names.
    const char* name;
    int width;
    int height;
};

class MainWindowAtSize : public MainWindow, public testing::WithParamInterface<WindowSize>
{
};

TEST_P(MainWindowAtSize, PlacesEveryControlByItsRowsBordersAndAlignment)
{
    const WindowSize size = GetParam();
    // At the opening size no resize is sent, so that case checks the layout as the window first
    // shows it.
    if (m_frame->GetSize() != wxSize(size.width, size.height))
    {
        ASSERT_NO_FATAL_FAILURE(ResizeFromOutside(size.width, size.height));
    }
    ASSERT_TRUE(VersionLabel());
    const wxSize client = m_frame->GetClientSize();
    // PlanLayout starts from the client area, so the resize must have reached it in full before
    // any position is compared.
    ASSERT_EQ(client, wxSize(size.width, size.height));
    const std::vector<Placement> plan = PlanLayout(W(), VersionLabel(), client);
    // With equal counts, a control that was added to the window but not to the plan cannot go
    // unchecked.
    ASSERT_EQ(plan.size(), W().Children().size());
    for (const Placement& placement : plan)
    {
        const wxPoint at = placement.window->GetPosition();
        // A slack of 0 makes this an exact comparison, so just the four centred items at the
        // bottom may be a pixel off.
        EXPECT_NEAR(at.x, placement.at.x, placement.slack)
            << Describe(placement.window).utf8_str().data();
        EXPECT_NEAR(at.y, placement.at.y, placement.slack)
            << Describe(placement.window).utf8_str().data();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MainWindowAtSize,
    testing::Values(WindowSize{"AsOpened", 720, 640}, WindowSize{"Taller", 720, 900},
                    WindowSize{"Wider", 1200, 640}, WindowSize{"TallerAndWider", 1200, 900},
                    // Here the grid's gaps cannot hide in the rounding of its cells.
                    WindowSize{"Uneven", 1107, 866}),
    [](const testing::TestParamInfo<WindowSize>& info) { return std::string(info.param.name); });

TEST_F(MainWindow, TallerWindowGivesAllExtraHeightToTheGrid)
{
    const std::map<wxWindow*, wxRect> before = Rects();
    // Keeps the width at 720 and adds 200 to the height of 640, so every difference below comes
    // from height.
    ASSERT_NO_FATAL_FAILURE(ResizeFromOutside(720, 840));
    const std::map<wxWindow*, wxRect> after = Rects();

    const std::vector<wxWindow*> above = {
        W().Label("HEX mask:"), W().HexField(),   W().Label("BIN mask:"),
        W().BinField(),         W().EnableBox(1), W().Label("Availability map #1 (hex):"),
        W().MapField(1),        W().EnableBox(2), W().Label("Availability map #2 (hex):"),
        W().MapField(2)};
    const std::vector<wxWindow*> below = {W().Button("Invert Mask"), VersionLabel(),
                                          W().Button("Copy source code to clipboard"),
                                          W().Button("Show source code")};
    for (wxWindow* window : above)
        EXPECT_EQ(after.at(window), before.at(window)) << Describe(window).utf8_str().data();
    for (wxWindow* window : below)
    {
        EXPECT_EQ(after.at(window).GetSize(), before.at(window).GetSize())
            << Describe(window).utf8_str().data();
        // Items under the grid keep their distance to the lower edge, so they move down by the
        // full 200.
        EXPECT_EQ(after.at(window).GetPosition(), before.at(window).GetPosition() + wxPoint(0, 200))
            << Describe(window).utf8_str().data();
    }
    // The grid's rows spread evenly over the new height; its cells keep their size.
    const int rowStep = after.at(W().CoreBox(8)).y - after.at(W().CoreBox(0)).y;
    // 200 pixels over eight rows is 25 a row; asking for more than 20 leaves room for rounding.
    EXPECT_GT(rowStep, before.at(W().CoreBox(8)).y - before.at(W().CoreBox(0)).y + 20);
    EXPECT_EQ(after.at(W().CoreBox(0)), before.at(W().CoreBox(0)));
    for (int core = 0; core < 64; ++core)
    {
        EXPECT_EQ(after.at(W().CoreBox(core)).GetSize(), before.at(W().CoreBox(core)).GetSize());
        // Each row is checked against the first box of its own column, so an uneven step in any
        // row shows: core 17 must lie two steps below core 1.
        EXPECT_EQ(after.at(W().CoreBox(core)).y,
                  after.at(W().CoreBox(core % 8)).y + (core / 8) * rowStep)
            << "core " << core;
        EXPECT_EQ(after.at(W().CoreBox(core)).x, before.at(W().CoreBox(core)).x) << "core " << core;
    }
    // The 13 pixels are the grid's lower border of 8 and the 5 above the invert button, so the
    // last row must not run into either.
    EXPECT_LE(after.at(W().ExtraField(63)).GetBottom(), after.at(W().Button("Invert Mask")).y - 13);
}

TEST_F(MainWindow, WiderWindowWidensGridAndButtonRowsAndKeepsTextRowsAtTheLeft)
{
    const std::map<wxWindow*, wxRect> before = Rects();
    ASSERT_NO_FATAL_FAILURE(ResizeFromOutside(1120, 640));
    const std::map<wxWindow*, wxRect> after = Rects();
    const int width = m_frame->GetClientSize().x;

    for (wxWindow* window : std::vector<wxWindow*>{
             W().Label("HEX mask:"), W().HexField(), W().Label("BIN mask:"), W().BinField(),
             W().EnableBox(1), W().Label("Availability map #1 (hex):"), W().MapField(1),
             W().EnableBox(2), W().Label("Availability map #2 (hex):"), W().MapField(2)})
        EXPECT_EQ(after.at(window), before.at(window)) << Describe(window).utf8_str().data();

    // The eight columns share the full width, less the grid's border and gaps.
    const int columnStep = (width - 2 * 8 - 7 * 4) / 8 + 4;
    for (int core = 0; core < 64; ++core)
    {
        // The first column starts at 10, the grid's border of 8 and the cell's inner border of 2.
        EXPECT_EQ(after.at(W().CoreBox(core)).x, 10 + (core % 8) * columnStep) << "core " << core;
        EXPECT_EQ(after.at(W().CoreBox(core)).y, before.at(W().CoreBox(core)).y) << "core " << core;
    }
    // The last column's field has to end within one column step of the grid's right edge, past 974
    // at this width, which fails if the columns stay bunched at the left.
    EXPECT_GT(after.at(W().ExtraField(7)).GetRight(), width - 8 - columnStep);

    // The invert button sits between its two equal spacers, its 10-pixel
    // right border with it; the bottom items sit in the middle.
    const wxRect invert = after.at(W().Button("Invert Mask"));
    EXPECT_NEAR(invert.x + invert.width / 2.0, width / 2.0 - 5, 1.0);
    // The height has not changed, so nothing may move up or down; the same holds for the bottom
    // items below.
    EXPECT_EQ(invert.y, before.at(W().Button("Invert Mask")).y);
    for (wxWindow* window :
         std::vector<wxWindow*>{VersionLabel(), W().Button("Copy source code to clipboard"),
                                W().Button("Show source code")})
    {
        const wxRect rect = after.at(window);
        EXPECT_NEAR(rect.x + rect.width / 2.0, width / 2.0, 1.0)
            << Describe(window).utf8_str().data();
        EXPECT_EQ(rect.y, before.at(window).y) << Describe(window).utf8_str().data();
        EXPECT_EQ(rect.GetSize(), before.at(window).GetSize())
            << Describe(window).utf8_str().data();
    }
}

} // namespace
