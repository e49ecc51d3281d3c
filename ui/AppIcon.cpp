#include "ui/AppIcon.h"
#include "AppIconSvg.h"

#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

void SetApplicationIcon(wxTopLevelWindow* window)
{
#ifdef wxHAS_SVG
    const wxBitmapBundle drawing = wxBitmapBundle::FromSVG(kAppIconSvg, wxSize(128, 128));
    wxIconBundle icons;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icons.AddIcon(drawing.GetIcon(wxSize(side, side)));
    window->SetIcons(icons);
#else
    // Ports that cannot draw SVG keep the desktop's generic icon.
    (void)window;
    (void)kAppIconSvg;
#endif
}
