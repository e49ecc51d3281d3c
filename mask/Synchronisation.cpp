#include "ui/VantrelFrame.h"

uint64_t VantrelFrame::EffectiveAvailMask() const
{
    // The enable boxes are asked every time: their state is never cached.
    uint64_t avail = 0xFFFFFFFFFFFFFFFFULL;
    if (m_availChk1->GetValue())
        avail &= m_availMask1;
    if (m_availChk2->GetValue())
        avail &= m_availMask2;
    return avail;
}

void VantrelFrame::UpdateAllFromMask(bool skipHex, bool skipBin)
{
    // SetValue raises wxEVT_TEXT synchronously; the guard makes the text
    // handlers ignore the rewrites done here.
    m_updating = true;
    if (!skipHex)
        m_hexCtrl->SetValue(U64ToHexString(m_mask));
    if (!skipBin)
        m_binCtrl->SetValue(U64ToBinString(m_mask));

    const uint64_t avail = EffectiveAvailMask();
    for (int i = 0; i < 64; ++i)
    {
        const bool present = (avail >> i) & 1;
        m_checkBoxes[i]->Enable(present);
        m_checkBoxes[i]->SetValue(present && ((m_mask >> i) & 1));
    }
    m_updating = false;
}

void VantrelFrame::ApplyAvailability()
{
    const uint64_t avail = EffectiveAvailMask();
    for (int i = 0; i < 64; ++i)
    {
        const bool present = (avail >> i) & 1;
        m_checkBoxes[i]->Enable(present);
        if (!present)
            m_checkBoxes[i]->SetValue(false);
    }
    m_mask &= avail;
    UpdateAllFromMask(false, false);
}

void VantrelFrame::UpdateMaskFromCheckBoxes()
{
    // Rebuilt from scratch: only enabled, checked boxes count.
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
    {
        if (m_checkBoxes[i]->IsEnabled() && m_checkBoxes[i]->GetValue())
            mask |= uint64_t(1) << i;
    }
    m_mask = mask;
    UpdateAllFromMask(false, false);
}
