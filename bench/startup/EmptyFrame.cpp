// The smallest wx program with a window: one empty frame of the main
// window's size, shown from OnInit. What any wx program pays to start.
#include <wx/wx.h>

class EmptyFrameApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (!wxApp::OnInit())
            return false;
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Empty frame", wxDefaultPosition,
                                     wxSize(720, 640));
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(EmptyFrameApp);
