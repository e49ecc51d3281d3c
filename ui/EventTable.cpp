#include "ui/VantrelFrame.h"

// Catch-all entries: the enable boxes and the two source buttons are bound on
// the controls themselves, so only core boxes and the invert button get here.
wxBEGIN_EVENT_TABLE(VantrelFrame, wxFrame)
    EVT_CHECKBOX(wxID_ANY, VantrelFrame::OnCheckBoxChanged)
    EVT_BUTTON(wxID_ANY, VantrelFrame::OnInvertClicked)
    EVT_CLOSE(VantrelFrame::OnClose)
wxEND_EVENT_TABLE()
