// GoogleTest first: X11's macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "support/WindowProbe.h"

#include "support/InputDriver.h"
#include "support/PollUntil.h"
#include "support/XConnection.h"
#include "ui/VantrelFrame.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>

namespace probe
{

wxString AppTitle()
{
    return wxString::FromUTF8("64‑Core Vantrel – source code also available in Matrix "
                              DRENLOW_MATRIX_ROOM);
}

namespace
{

using Clock = std::chrono::steady_clock;

// The toolkit draws on the X server (not on a Wayland compositor).
bool OnX11()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

// Work the toolkit has taken in but not yet delivered.
bool Pending()
{
    return gtk_events_pending() || (wxTheApp && wxTheApp->HasPendingEvents());
}

} // namespace

void Settle()
{
    // Bounded only against a source that never runs dry; a settled toolkit
    // ends the loop at the first check.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    EXPECT_TRUE(InputDriver::Get().Fence()) << "the toolkit did not receive the input sent to it";
    for (;;)
    {
        InputDriver::Get().Flush();
        if (!Pending() || Clock::now() > deadline)
            break;
        wxYield();
    }
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return drenlow_test::PollUntil(
        [&condition] {
            Settle();
            return condition();
        },
        std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(1));
}

bool Viewable(wxWindow* window)
{
    GdkWindow* gdk = window->GetHandle() ? gtk_widget_get_window(window->GetHandle()) : nullptr;
    // The toolkit has had the server's (or the compositor's) word on it.
    if (!gdk || (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_WITHDRAWN))
        return false;
    if (!OnX11())
        return window->IsShownOnScreen();
    const Window xid = InputDriver::XWindowOf(window);
    return xid && xtest::XConnection::Shared().Viewable(xid);
}

bool WaitUntilViewable(wxWindow* window, int timeoutMs)
{
    return WaitUntil([window] { return Viewable(window); }, timeoutMs);
}

wxFrame* MakeShownFrame()
{
    wxFrame* frame = new VantrelFrame(AppTitle());
    frame->Show(true);
    frame->Raise();
    EXPECT_TRUE(WaitUntilViewable(frame)) << "the main window was not mapped";
    // With no window manager nobody else hands out the keyboard focus.
    if (OnX11())
    {
        InputDriver::Get().FocusTopLevelOf(frame);
        EXPECT_TRUE(WaitUntil([frame] { return frame->IsActive(); }))
            << "the main window did not become active";
    }
    return frame;
}

void DestroyFrame(wxFrame* frame)
{
    const Window xid = InputDriver::XWindowOf(frame);
    frame->Destroy();
    wxTheApp->ProcessIdle();
    WaitUntil([xid] { return !xid || !xtest::XConnection::Shared().Viewable(xid); });
}

WindowProbe::WindowProbe(wxWindow* top) : m_top(top) {}

std::vector<wxWindow*> WindowProbe::Children() const
{
    std::vector<wxWindow*> result;
    for (wxWindow* child : m_top->GetChildren())
        result.push_back(child);
    return result;
}

namespace
{

// The first child of the given kind that shows the given label.
template <typename Control>
Control* FirstLabelled(const std::vector<wxWindow*>& children, const wxString& label)
{
    for (wxWindow* child : children)
    {
        auto* control = dynamic_cast<Control*>(child);
        if (control && control->GetLabel() == label)
            return control;
    }
    return nullptr;
}

} // namespace

wxStaticText* WindowProbe::Label(const wxString& text) const
{
    return FirstLabelled<wxStaticText>(Children(), text);
}

wxCheckBox* WindowProbe::CheckBox(const wxString& label) const
{
    return FirstLabelled<wxCheckBox>(Children(), label);
}

wxButton* WindowProbe::Button(const wxString& label) const
{
    return FirstLabelled<wxButton>(Children(), label);
}

wxWindow* WindowProbe::Next(wxWindow* window) const
{
    const std::vector<wxWindow*> children = Children();
    for (size_t i = 0; i + 1 < children.size(); ++i)
    {
        if (children[i] == window)
            return children[i + 1];
    }
    return nullptr;
}

wxTextCtrl* WindowProbe::FieldAfterLabel(const wxString& label) const
{
    wxStaticText* found = Label(label);
    return found ? dynamic_cast<wxTextCtrl*>(Next(found)) : nullptr;
}

wxTextCtrl* WindowProbe::MapField(int map) const
{
    return FieldAfterLabel(wxString::Format("Availability map #%d (hex):", map));
}

wxCheckBox* WindowProbe::EnableBox(int map) const
{
    return CheckBox(wxString::Format("Enable map %d", map));
}

const std::vector<wxCheckBox*>& WindowProbe::Cores() const
{
    if (m_cores.empty())
    {
        for (int core = 0; core < 64; ++core)
            m_cores.push_back(CheckBox(wxString::Format("C%02d", core)));
    }
    return m_cores;
}

wxCheckBox* WindowProbe::CoreBox(int core) const
{
    return core >= 0 && core < 64 ? Cores()[static_cast<size_t>(core)] : nullptr;
}

wxTextCtrl* WindowProbe::ExtraField(int core) const
{
    wxCheckBox* box = CoreBox(core);
    return box ? dynamic_cast<wxTextCtrl*>(Next(box)) : nullptr;
}

namespace
{
std::string Utf8(const wxTextCtrl* field)
{
    return field ? field->GetValue().utf8_string() : std::string("(no field)");
}
} // namespace

WindowState WindowProbe::Snapshot() const
{
    WindowState state;
    state.hex = Utf8(HexField());
    state.bin = Utf8(BinField());
    state.map1 = Utf8(MapField(1));
    state.map2 = Utf8(MapField(2));
    state.enable1 = EnableBox(1)->GetValue();
    state.enable2 = EnableBox(2)->GetValue();
    state.checked = CheckedCores();
    state.enabled = EnabledCores();
    for (int core = 0; core < 64; ++core)
        state.extras.push_back(Utf8(ExtraField(core)));
    return state;
}

bool WindowState::operator==(const WindowState& other) const
{
    return hex == other.hex && bin == other.bin && map1 == other.map1 && map2 == other.map2 &&
           enable1 == other.enable1 && enable2 == other.enable2 && checked == other.checked &&
           enabled == other.enabled && extras == other.extras;
}

std::string WindowState::Describe() const
{
    std::string notes;
    for (size_t core = 0; core < extras.size(); ++core)
    {
        if (!extras[core].empty())
            notes += " C" + std::to_string(core) + "=" + extras[core];
    }
    return wxString::Format("hex=%s bin=%s map1=%s map2=%s enable=%d%d checked=%016llx "
                            "enabled=%016llx notes:%s",
                            hex, bin, map1, map2, enable1, enable2,
                            static_cast<unsigned long long>(checked),
                            static_cast<unsigned long long>(enabled), notes)
        .utf8_string();
}

uint64_t WindowProbe::CheckedCores() const
{
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
    {
        if (CoreBox(i)->GetValue())
            mask |= uint64_t(1) << i;
    }
    return mask;
}

uint64_t WindowProbe::EnabledCores() const
{
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
    {
        if (CoreBox(i)->IsEnabled())
            mask |= uint64_t(1) << i;
    }
    return mask;
}

void Click(wxWindow* window)
{
    InputDriver& input = InputDriver::Get();
    const wxRect rect = window->GetScreenRect();
    // A check box toggles only when its indicator or label is hit; the left
    // part holds the indicator.
    wxPoint at = rect.GetPosition() + wxPoint(std::min(rect.width / 2, 8), rect.height / 2);
    if (!dynamic_cast<wxCheckBox*>(window))
        at = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    input.FocusTopLevelOf(window);
    input.MoveTo(at);
    input.Button(true);
    input.Button(false);
    Settle();
}

static void FocusField(wxTextCtrl* field)
{
    Click(field);
    if (wxWindow::FindFocus() != field)
    {
        field->SetFocus();
        WaitUntil([field] { return wxWindow::FindFocus() == field; }, 1000);
    }
}

void TypeText(const wxString& text)
{
    InputDriver& input = InputDriver::Get();
    input.FocusTopLevelOf(wxWindow::FindFocus() ? wxWindow::FindFocus() : wxGetActiveWindow());
    input.Text(text);
    Settle();
}

void TypeReplacing(wxTextCtrl* field, const wxString& text)
{
    FocusField(field);
    InputDriver& input = InputDriver::Get();
    input.Key('a', wxMOD_CONTROL);
    if (text.empty())
        input.Key(WXK_DELETE, 0);
    else
        input.Text(text);
    Settle();
}

void TypeAt(wxTextCtrl* field, long position, const wxString& text)
{
    FocusField(field);
    field->SetInsertionPoint(position);
    TypeText(text);
}

void PressKey(int keyCode, int modifiers)
{
    InputDriver& input = InputDriver::Get();
    input.FocusTopLevelOf(wxWindow::FindFocus() ? wxWindow::FindFocus() : wxGetActiveWindow());
    input.Key(keyCode, modifiers);
    Settle();
}

void FocusAndType(wxTextCtrl* field, long position, const wxString& text)
{
    field->SetFocus();
    WaitUntil([field] { return wxWindow::FindFocus() == field; }, 1000);
    field->SetInsertionPoint(position);
    TypeText(text);
}

void ToggleByToolkit(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetInt(box->GetValue() ? 1 : 0);
    event.SetEventObject(box);
    box->HandleWindowEvent(event);
    Settle();
}

} // namespace probe
