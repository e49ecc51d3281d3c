#pragma once

// A freshly shown main window for each test, with what the window tests
// share: naming a control in a message, waiting for the toolkit, resizing
// the window from outside, and the controls' places.

#include <gtest/gtest.h>

#include "support/WindowProbe.h"
#include "support/XConnection.h"

#include "DrenlowConfig.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wintest
{

inline const wxString kAllOnesHex = "FFFFFFFFFFFFFFFF";
inline const wxString kVersionText =
    "This is version 1. Actual release is available in " DRENLOW_CHAT_SERVICE_URL
    " chat room: " DRENLOW_MATRIX_ROOM;

inline wxString Describe(wxWindow* window)
{
    if (!window)
        return "(nothing)";
    wxString text = window->GetLabel();
    if (auto* field = dynamic_cast<wxTextCtrl*>(window))
        text = "field \"" + field->GetValue() + "\"";
    return wxString(window->GetClassInfo()->GetClassName()) + " " + text;
}

class MainWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = probe::MakeShownFrame();
        m_window.reset(new probe::WindowProbe(m_frame));
    }

    void TearDown() override { probe::DestroyFrame(m_frame); }

    const probe::WindowProbe& W() const { return *m_window; }

    wxStaticText* VersionLabel() const { return W().Label(kVersionText); }

    // The frame's window as the X server knows it, found by its title.
    Window XWindowOfFrame(xtest::XConnection& x) const
    {
        const std::string title(probe::AppTitle().utf8_str().data());
        for (Window window : x.ShownTopLevels())
        {
            if (x.Utf8Title(window) == title)
                return window;
        }
        return 0;
    }

    // Resizes the frame from outside, the way a window manager does when
    // the user drags its border, and waits until the window's sizer has laid
    // the controls out for the new size.
    void ResizeFromOutside(int width, int height)
    {
        xtest::XConnection& x = xtest::XConnection::Shared();
        ASSERT_TRUE(x.IsOpen());
        const Window window = XWindowOfFrame(x);
        ASSERT_NE(window, 0u);
        x.Resize(window, width, height);
        const wxSize wanted(width, height);
        probe::WaitUntil([&] {
            return m_frame->GetSize() == wanted && m_frame->GetSizer() &&
                   m_frame->GetSizer()->GetSize() == m_frame->GetClientSize();
        });
        ASSERT_EQ(m_frame->GetSize(), wanted);
    }

    std::map<wxWindow*, wxRect> Rects() const
    {
        std::map<wxWindow*, wxRect> rects;
        for (wxWindow* child : W().Children())
            rects[child] = child->GetRect();
        return rects;
    }

    wxFrame* m_frame = nullptr;
    std::unique_ptr<probe::WindowProbe> m_window;
};

} // namespace wintest
