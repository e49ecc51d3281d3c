#include "window/MainWindowFixture.h"

namespace
{

using wintest::Describe;
using wintest::MainWindow;

// The controls that take the keyboard focus, in the order a person sees
// them: the text rows, then the grid cell by cell, then the buttons.
std::vector<wxWindow*> FocusChain(const probe::WindowProbe& w)
{
    std::vector<wxWindow*> chain = {w.HexField(),  w.BinField(),   w.EnableBox(1),
                                    w.MapField(1), w.EnableBox(2), w.MapField(2)};
    for (int core = 0; core < 64; ++core)
    {
        chain.push_back(w.CoreBox(core));
        chain.push_back(w.ExtraField(core));
    }
    chain.push_back(w.Button("Invert Mask"));
    chain.push_back(w.Button("Copy source code to clipboard"));
    chain.push_back(w.Button("Show source code"));
    return chain;
}

TEST_F(MainWindow, TabMovesThroughTheControlsInTheOrderOfCreation)
{
    const std::vector<wxWindow*> chain = FocusChain(W());
    for (wxWindow* window : chain)
        ASSERT_TRUE(window);
    probe::Click(W().HexField());
    ASSERT_EQ(wxWindow::FindFocus(), W().HexField());
    for (size_t i = 1; i < chain.size(); ++i)
    {
        probe::PressKey(WXK_TAB);
        probe::WaitUntil([&] { return wxWindow::FindFocus() == chain[i]; }, 500);
        ASSERT_EQ(wxWindow::FindFocus(), chain[i])
            << "after " << i << " Tab presses, expected " << Describe(chain[i]).utf8_str().data()
            << ", focus is on " << Describe(wxWindow::FindFocus()).utf8_str().data();
    }
    for (size_t i = chain.size() - 1; i > chain.size() - 6; --i)
    {
        probe::PressKey(WXK_TAB, wxMOD_SHIFT);
        probe::WaitUntil([&] { return wxWindow::FindFocus() == chain[i - 1]; }, 500);
        ASSERT_EQ(wxWindow::FindFocus(), chain[i - 1])
            << "Shift+Tab from " << Describe(chain[i]).utf8_str().data();
    }
}

} // namespace
