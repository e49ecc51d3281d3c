#include "desktop/Desktop.h"
#include "ui/VantrelFrame.h"

class VantrelApp : public wxApp
{
public:
    VantrelApp() {}
    ~VantrelApp() override {}

    bool OnInit() override
    {
        // Handles the toolkit's standard command-line options (--help and
        // the like); a refusal ends the program before any window exists.
        if (!wxAppConsoleBase::OnInit())
            return false;
        if (m_usageShown)
            return true;
        // Before the first window exists, as both names are read when one is
        // made: docks and task switchers match the window to the desktop
        // entry by them. wxGTK passes the display name to GDK as the X11
        // window class.
        SetAppDisplayName(DRENLOW_APP_ID);
        NameProgramForDesktop();

        wxString title = wxString::FromUTF8(
            "64‑Core Vantrel – source code also available in Matrix "
            DRENLOW_MATRIX_ROOM);
        VantrelFrame* frame = new VantrelFrame(title);
        frame->Show(true);
        return true;
    }

    // The toolkit's --help prints the usage and refuses to go on, which
    // ends the program with status 255; asking for the usage is no failure.
    bool OnCmdLineHelp(wxCmdLineParser& parser) override
    {
        wxAppConsoleBase::OnCmdLineHelp(parser);
        m_usageShown = true;
        return true;
    }

    int OnRun() override
    {
        return m_usageShown ? 0 : wxApp::OnRun();
    }

private:
    bool m_usageShown = false;
};

wxIMPLEMENT_APP(VantrelApp);
