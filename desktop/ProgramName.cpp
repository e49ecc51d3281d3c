// wxGTK 3.2 leaves GTK's program name at the executable's name, and GTK takes
// the Wayland app id from it, so docks could not match the window to the
// desktop entry there. The nearest report, wxWidgets #25594 (no icon in
// GNOME's dock on Wayland), is open; not fixed as of wxWidgets 3.2.x.

#include "desktop/Desktop.h"

#ifdef DRENLOW_WITH_GTK

#include "DrenlowConfig.h"

#include <glib.h>

void NameProgramForDesktop()
{
    g_set_prgname(DRENLOW_APP_ID);
}

#endif
