#include "ui/AppIcon.h"
#include "AppIconSvg.h"

#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

void SetApplicationIcon(wxTopLevelWindow* window)
{
#ifdef wxHAS_SVG
    const wxBitmapBundle drawing = wxBitmapBundle::FromSVG(kAppIconSvg, wxSize(128, 128));
    wxIconBundle icons;
    // Up to 128: docks draw larger icons from the installed SVG, and every
    // size here costs start-up time and room in the window's icon property.
    for (int side : {16, 24, 32, 48, 64, 128})
        icons.AddIcon(drawing.GetIcon(wxSize(side, side)));
    window->SetIcons(icons);
#else
    // Ports that cannot draw SVG keep the desktop's generic icon.
    (void)window;
    (void)kAppIconSvg;
#endif
}
