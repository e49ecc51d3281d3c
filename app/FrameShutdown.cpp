#include "ui/VantrelFrame.h"

VantrelFrame::~VantrelFrame()
{
}

void VantrelFrame::OnClose(wxCloseEvent& WXUNUSED(event))
{
    // No question and no veto: the toolkit deletes the frame when next idle,
    // and with its only top-level window gone the main loop ends.
    Destroy();
}
