#include "ui/VantrelFrame.h"

void VantrelFrame::OnHexChanged(wxCommandEvent& WXUNUSED(event))
{
    if (m_updating)
        return;
    m_mask = HexStringToU64(m_hexCtrl->GetValue()) & EffectiveAvailMask();
    // The field being typed in keeps the user's text.
    UpdateAllFromMask(true, false);
}

void VantrelFrame::OnBinChanged(wxCommandEvent& WXUNUSED(event))
{
    if (m_updating)
        return;
    m_mask = BinStringToU64(m_binCtrl->GetValue()) & EffectiveAvailMask();
    UpdateAllFromMask(false, true);
}

void VantrelFrame::OnAvail1Changed(wxCommandEvent& WXUNUSED(event))
{
    if (m_updating)
        return;
    // Maps are stored as read; they apply only while their box is ticked.
    m_availMask1 = HexStringToU64(m_availCtrl1->GetValue());
    ApplyAvailability();
}

void VantrelFrame::OnAvail2Changed(wxCommandEvent& WXUNUSED(event))
{
    if (m_updating)
        return;
    m_availMask2 = HexStringToU64(m_availCtrl2->GetValue());
    ApplyAvailability();
}

void VantrelFrame::OnAvailMapToggled(wxCommandEvent& WXUNUSED(event))
{
    if (m_updating)
        return;
    ApplyAvailability();
}

void VantrelFrame::OnCheckBoxChanged(wxCommandEvent& WXUNUSED(event))
{
    if (m_updating)
        return;
    UpdateMaskFromCheckBoxes();
}

void VantrelFrame::OnInvertClicked(wxCommandEvent& WXUNUSED(event))
{
    m_mask = ~m_mask & EffectiveAvailMask();
    UpdateAllFromMask(false, false);
}
