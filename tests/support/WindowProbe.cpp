#include "support/WindowProbe.h"

#include "ui/VantrelFrame.h"

#include <wx/uiaction.h>

#include <chrono>
#include <thread>

namespace probe
{

wxString AppTitle()
{
    return wxString::FromUTF8("64‑Core Vantrel – source code also available in Matrix "
                              DRENLOW_MATRIX_ROOM);
}

void Settle(int milliseconds)
{
    // Simulated input is asynchronous: it goes out to the X server and comes
    // back as GTK events, so yield until a quiet spell has passed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    wxYield();
}

wxFrame* MakeShownFrame()
{
    wxFrame* frame = new VantrelFrame(AppTitle());
    frame->Show(true);
    frame->Raise();
    for (int i = 0; i < 200 && !frame->IsShownOnScreen(); ++i)
        Settle(10);
    Settle(50);
    return frame;
}

void DestroyFrame(wxFrame* frame)
{
    frame->Destroy();
    wxTheApp->ProcessIdle();
    Settle(10);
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

wxCheckBox* WindowProbe::CoreBox(int core) const
{
    return CheckBox(wxString::Format("C%02d", core));
}

wxTextCtrl* WindowProbe::ExtraField(int core) const
{
    wxCheckBox* box = CoreBox(core);
    return box ? dynamic_cast<wxTextCtrl*>(Next(box)) : nullptr;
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
    wxUIActionSimulator sim;
    const wxRect rect = window->GetScreenRect();
    // A check box toggles only when its indicator or label is hit; the left
    // part holds the indicator.
    wxPoint at = rect.GetPosition() + wxPoint(std::min(rect.width / 2, 8), rect.height / 2);
    if (!dynamic_cast<wxCheckBox*>(window))
        at = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    sim.MouseMove(at);
    Settle(10);
    sim.MouseClick();
    Settle();
}

static void FocusField(wxTextCtrl* field)
{
    Click(field);
    field->SetFocus();
    Settle(10);
}

void TypeReplacing(wxTextCtrl* field, const wxString& text)
{
    FocusField(field);
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    Settle(10);
    if (text.empty())
    {
        sim.Char(WXK_DELETE);
        Settle();
        return;
    }
    sim.Text(text.utf8_str());
    Settle();
}

void TypeAt(wxTextCtrl* field, long position, const wxString& text)
{
    FocusField(field);
    field->SetInsertionPoint(position);
    Settle(10);
    wxUIActionSimulator sim;
    sim.Text(text.utf8_str());
    Settle();
}

void PressKey(int keyCode, int modifiers)
{
    wxUIActionSimulator sim;
    sim.Char(keyCode, modifiers);
    Settle();
}

void FocusAndType(wxTextCtrl* field, long position, const wxString& text)
{
    field->SetFocus();
    Settle(10);
    field->SetInsertionPoint(position);
    wxUIActionSimulator sim;
    sim.Text(text.utf8_str());
    Settle();
}

void ToggleByToolkit(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetInt(box->GetValue() ? 1 : 0);
    event.SetEventObject(box);
    box->HandleWindowEvent(event);
    Settle(0);
}

} // namespace probe
