/*
 * Keeps one 64-bit mask that can be edited as hex text, as binary text or through 64 check boxes,
 * with two further masks for availability. Handlers run on the GUI thread through a static event
 * table and share these fields, so a change in one view has to reach the others through the mask.
 */
#pragma once

#include <wx/wx.h>
#include <wx/clipbrd.h>

#include <cstdint>
#include <string>

#include "DrenlowConfig.h"

class VantrelFrame : public wxFrame
{
public:
    explicit VantrelFrame(const wxString& title);
    ~VantrelFrame();

    static wxString StripSpaces(const wxString& text);
    static uint64_t HexStringToU64(const wxString& text);
    static wxString U64ToHexString(uint64_t value);
    static wxString U64ToBinString(uint64_t value);
    static uint64_t BinStringToU64(const wxString& text);

private:
    /* The skip flags leave out the hex or binary field, so text being typed there need not be
       rewritten under the caret. */
    void UpdateAllFromMask(bool skipHex = false, bool skipBin = false);
    void UpdateMaskFromCheckBoxes();
    uint64_t EffectiveAvailMask() const;
    void ApplyAvailability();

    void OnHexChanged(wxCommandEvent& event);
    void OnBinChanged(wxCommandEvent& event);
    void OnAvail1Changed(wxCommandEvent& event);
    void OnAvail2Changed(wxCommandEvent& event);
    void OnAvailMapToggled(wxCommandEvent& event);
    void OnCheckBoxChanged(wxCommandEvent& event);
    void OnInvertClicked(wxCommandEvent& event);
    void OnCopyClicked(wxCommandEvent& event);
    void OnShowClicked(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    /* wxWidgets destroys child windows with their parent, so the destructor must not delete these
       controls. */
    wxTextCtrl* m_hexCtrl;
    wxTextCtrl* m_binCtrl;
    wxTextCtrl* m_availCtrl1;
    wxCheckBox* m_availChk1;
    wxTextCtrl* m_availCtrl2;
    wxCheckBox* m_availChk2;
    wxButton* m_invertBtn;
    wxStaticText* m_sourceLabel;
    wxButton* m_copyBtn;
    wxButton* m_showBtn;
    wxCheckBox* m_checkBoxes[64];
    wxTextCtrl* m_extraEdits[64];

    uint64_t m_mask;
    uint64_t m_availMask1;
    uint64_t m_availMask2;
    /* SetValue on a wxTextCtrl raises a text event of its own, so refreshing one field from
       another's handler can re-enter the handlers. */
    bool m_updating;

    /* The macro changes the access level, so members added below it would not be private. */
    wxDECLARE_EVENT_TABLE();
};
