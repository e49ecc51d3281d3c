#include "ui/VantrelFrame.h"
#include "desktop/Desktop.h"
#include "ui/AppIcon.h"

VantrelFrame::VantrelFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(720, 640),
              wxDEFAULT_FRAME_STYLE),
      m_hexCtrl(nullptr),
      m_binCtrl(nullptr),
      m_availCtrl1(nullptr),
      m_availChk1(nullptr),
      m_availCtrl2(nullptr),
      m_availChk2(nullptr),
      m_invertBtn(nullptr),
      m_sourceLabel(nullptr),
      m_copyBtn(nullptr),
      m_showBtn(nullptr),
      m_mask(0),
      m_availMask1(0xFFFFFFFFFFFFFFFFULL),
      m_availMask2(0xFFFFFFFFFFFFFFFFULL),
      m_updating(false)
{
    // GTK draws the window's background itself. With the default style wx
    // makes a drawing context for an erase event nobody handles at every
    // frame the window paints, and each such context asks GTK three times
    // for the window's default colours and font, from a new style context
    // each time: a tenth of what a change of focus costs.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    wxBoxSizer* topSizer = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* hexSizer = new wxBoxSizer(wxHORIZONTAL);
    hexSizer->Add(new wxStaticText(this, wxID_ANY, "HEX mask:"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_hexCtrl = new wxTextCtrl(this, wxID_ANY, "FFFFFFFFFFFFFFFF",
                               wxDefaultPosition, wxSize(300, -1));
    hexSizer->Add(m_hexCtrl, 0, wxRIGHT, 10);
    topSizer->Add(hexSizer, 0, wxALL, 5);

    wxBoxSizer* binSizer = new wxBoxSizer(wxHORIZONTAL);
    binSizer->Add(new wxStaticText(this, wxID_ANY, "BIN mask:"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_binCtrl = new wxTextCtrl(
        this, wxID_ANY,
        "1111111111111111111111111111111111111111111111111111111111111111",
        wxDefaultPosition, wxSize(540, -1));
    binSizer->Add(m_binCtrl, 0, wxRIGHT, 10);
    topSizer->Add(binSizer, 0, wxALL, 5);

    wxBoxSizer* avail1Sizer = new wxBoxSizer(wxHORIZONTAL);
    m_availChk1 = new wxCheckBox(this, wxID_ANY, "Enable map 1");
    m_availChk1->SetValue(true);
    avail1Sizer->Add(m_availChk1, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    avail1Sizer->Add(new wxStaticText(this, wxID_ANY, "Availability map #1 (hex):"),
                     0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_availCtrl1 = new wxTextCtrl(this, wxID_ANY, "FFFFFFFFFFFFFFFF",
                                  wxDefaultPosition, wxSize(300, -1));
    avail1Sizer->Add(m_availCtrl1, 0, wxRIGHT, 10);
    topSizer->Add(avail1Sizer, 0, wxALL, 5);

    wxBoxSizer* avail2Sizer = new wxBoxSizer(wxHORIZONTAL);
    m_availChk2 = new wxCheckBox(this, wxID_ANY, "Enable map 2");
    m_availChk2->SetValue(true);
    avail2Sizer->Add(m_availChk2, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    avail2Sizer->Add(new wxStaticText(this, wxID_ANY, "Availability map #2 (hex):"),
                     0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_availCtrl2 = new wxTextCtrl(this, wxID_ANY, "FFFFFFFFFFFFFFFF",
                                  wxDefaultPosition, wxSize(300, -1));
    avail2Sizer->Add(m_availCtrl2, 0, wxRIGHT, 10);
    topSizer->Add(avail2Sizer, 0, wxALL, 5);

    // Filled row by row: core i sits in row i / 8, column i % 8.
    wxGridSizer* grid = new wxGridSizer(8, 8, 4, 4);
    for (int i = 0; i < 64; ++i)
    {
        wxBoxSizer* cell = new wxBoxSizer(wxHORIZONTAL);
        wxString label = wxString::Format("C%02d", i);
        m_checkBoxes[i] = new wxCheckBox(this, wxID_ANY, label);
        cell->Add(m_checkBoxes[i], 0, wxALIGN_CENTER_VERTICAL, 0);
        m_extraEdits[i] = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition,
                                         wxSize(35, -1));
        m_extraEdits[i]->SetMaxLength(3);
        cell->Add(m_extraEdits[i], 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
        grid->Add(cell, 0, wxALL, 2);
    }
    topSizer->Add(grid, 1, wxALL | wxEXPAND, 8);

    wxBoxSizer* btnSizer = new wxBoxSizer(wxHORIZONTAL);
    m_invertBtn = new wxButton(this, wxID_ANY, "Invert Mask");
    btnSizer->AddStretchSpacer(1);
    btnSizer->Add(m_invertBtn, 0, wxRIGHT, 10);
    btnSizer->AddStretchSpacer(1);
    topSizer->Add(btnSizer, 0, wxEXPAND | wxALL, 5);

    wxBoxSizer* bottomSizer = new wxBoxSizer(wxVERTICAL);
    m_sourceLabel = new wxStaticText(
        this, wxID_ANY,
        "This is version 1. Actual release is available in "
        DRENLOW_CHAT_SERVICE_URL " chat room: " DRENLOW_MATRIX_ROOM);
    MakeFontFromDefault(m_sourceLabel, [](wxFont smallerFont) {
        smallerFont.SetPointSize(smallerFont.GetPointSize() - 1);
        return smallerFont;
    });
    bottomSizer->Add(m_sourceLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 8);
    m_copyBtn = new wxButton(this, wxID_ANY, "Copy source code to clipboard");
    bottomSizer->Add(m_copyBtn, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 6);
    m_showBtn = new wxButton(this, wxID_ANY, "Show source code");
    bottomSizer->Add(m_showBtn, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 12);
    topSizer->Add(bottomSizer, 0, wxEXPAND | wxALL, 5);

    // The window keeps its 720 × 640 even though the grid wants more width:
    // no fit and no minimum size taken from the content.
    SetSizer(topSizer, true);
    Centre(wxBOTH);
    // What the desktop shows of the window: 720 × 640 and centred wherever
    // it runs, with the application's own icon. Screen readers announce each
    // field by its label or its core.
    FitToDesktop(this);
    SetApplicationIcon(this);

    // Bound on the controls themselves, so these events end here and never
    // reach the catch-all entries of the event table.
    m_hexCtrl->Bind(wxEVT_TEXT, &VantrelFrame::OnHexChanged, this);
    m_binCtrl->Bind(wxEVT_TEXT, &VantrelFrame::OnBinChanged, this);
    m_availCtrl1->Bind(wxEVT_TEXT, &VantrelFrame::OnAvail1Changed, this);
    m_availCtrl2->Bind(wxEVT_TEXT, &VantrelFrame::OnAvail2Changed, this);
    m_availChk1->Bind(wxEVT_CHECKBOX, &VantrelFrame::OnAvailMapToggled, this);
    m_availChk2->Bind(wxEVT_CHECKBOX, &VantrelFrame::OnAvailMapToggled, this);
    m_copyBtn->Bind(wxEVT_BUTTON, &VantrelFrame::OnCopyClicked, this);
    m_showBtn->Bind(wxEVT_BUTTON, &VantrelFrame::OnShowClicked, this);

    // The handlers are bound already; the field rewrites below reach them and
    // are turned away by the update guard.
    m_mask = HexStringToU64(m_hexCtrl->GetValue());
    m_availMask1 = HexStringToU64(m_availCtrl1->GetValue());
    m_availMask2 = HexStringToU64(m_availCtrl2->GetValue());
    UpdateAllFromMask(false, false);
    ApplyAvailability();
}
