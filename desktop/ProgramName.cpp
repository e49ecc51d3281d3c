// wxGTK 3.2 leaves GTK's program name at the executable's name, and GTK takes
// the Wayland app id from it, so docks could not match the window to the
// desktop entry there. The nearest report, wxWidgets #25594 (no icon in
// GNOME's dock on Wayland), is open; seen in wxWidgets 3.2.2 and 3.2.8
// (Debian 12 and 13).

#include "desktop/Desktop.h"

#ifdef DRENLOW_WITH_GTK

#include "DrenlowConfig.h"

#include <glib.h>

void NameProgramForDesktop()
{
    g_set_prgname(DRENLOW_APP_ID);
}

#endif
