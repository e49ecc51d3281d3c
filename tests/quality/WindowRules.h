#pragma once

// The window under real input, with the independent model beside it: every
// action goes to the window as keys and clicks, the model is told what the
// fields then hold, and the rules are checked against what the window shows.

#include "model/MaskRules.h"
#include "support/WindowProbe.h"
#include "support/WxText.h"

#include <gtest/gtest.h>

#include <wx/wx.h>

namespace quality
{

class RuledWindow
{
public:
    RuledWindow() : m_frame(probe::MakeShownFrame()), m_probe(m_frame) {}
    ~RuledWindow() { probe::DestroyFrame(m_frame); }
    RuledWindow(const RuledWindow&) = delete;
    RuledWindow& operator=(const RuledWindow&) = delete;

    probe::WindowProbe& Probe() { return m_probe; }
    model::Window& Model() { return m_model; }

    wxTextCtrl* FieldOf(model::Field field) const
    {
        switch (field)
        {
        case model::Field::Hex: return m_probe.HexField();
        case model::Field::Bin: return m_probe.BinField();
        case model::Field::Map1: return m_probe.MapField(1);
        case model::Field::Map2: return m_probe.MapField(2);
        }
        return nullptr;
    }

    // Selects the field's whole text and types the given text over it, key
    // by key. Every key is one change: the first replaces the selection in a
    // single change, with no empty text in between; an empty text is one
    // deletion (when there was text).
    void Type(model::Field field, const wxString& text)
    {
        wxTextCtrl* ctrl = FieldOf(field);
        const bool hadText = !ctrl->GetValue().empty();
        probe::TypeReplacing(ctrl, text);
        m_model.TypedReplacing(field, wxtext::FromWx(text), hadText);
    }

    void ClickCore(int core)
    {
        probe::Click(m_probe.CoreBox(core));
        m_model.ClickCore(core);
    }

    void ToggleEnable(int map)
    {
        probe::Click(m_probe.EnableBox(map));
        m_model.ToggleEnable(map);
    }

    void Invert()
    {
        probe::Click(m_probe.Button("Invert Mask"));
        m_model.Invert();
    }

    // The rules of the window, against the model.
    void ExpectRules(const std::string& context) const
    {
        SCOPED_TRACE(context);
        const uint64_t avail = m_model.Avail();
        EXPECT_EQ(m_model.mask & ~avail, 0u) << "the model let an unavailable core in";
        EXPECT_EQ(m_probe.EnableBox(1)->GetValue(), m_model.enable1);
        EXPECT_EQ(m_probe.EnableBox(2)->GetValue(), m_model.enable2);
        EXPECT_EQ(model::HexForm(m_probe.EnabledCores()), model::HexForm(avail)) << "enabled boxes";
        EXPECT_EQ(model::HexForm(m_probe.CheckedCores()), model::HexForm(m_model.mask))
            << "checked boxes; the hex field holds \"" << m_probe.HexField()->GetValue().utf8_string()
            << "\", the binary field \"" << m_probe.BinField()->GetValue().utf8_string() << "\"";
        EXPECT_EQ(m_probe.CheckedCores() & ~m_probe.EnabledCores(), 0u)
            << "a greyed-out box is checked";
        const wxString hex = m_probe.HexField()->GetValue();
        const wxString bin = m_probe.BinField()->GetValue();
        if (!m_model.hexAsTyped)
        {
            EXPECT_EQ(hex.utf8_string(), m_model.Hex()) << "hex field";
        }
        if (!m_model.binAsTyped)
        {
            EXPECT_EQ(bin.utf8_string(), m_model.Bin()) << "binary field";
        }
        // Whichever field shows the normal form, its mask has no unavailable
        // core in it.
        const uint64_t shown = m_model.hexAsTyped ? model::ReadBin(wxtext::FromWx(bin))
                                                : model::ReadHex(wxtext::FromWx(hex));
        EXPECT_EQ(shown & ~m_probe.EnabledCores(), 0u) << "the shown mask has unavailable cores";
    }

private:
    wxFrame* m_frame;
    probe::WindowProbe m_probe;
    model::Window m_model;
};

} // namespace quality
