#include "app/DesktopIdentity.h"

#include "DrenlowConfig.h"

#if defined(__WXGTK__) && defined(DRENLOW_WITH_ATK)
#include <glib.h>
#endif

void ClaimDesktopIdentity(wxApp* app)
{
    // Before the first window exists: both names are read when one is made.
    // wxGTK passes the display name to GDK as the X11 window class.
    app->SetAppDisplayName(DRENLOW_APP_ID);
#if defined(__WXGTK__) && defined(DRENLOW_WITH_ATK)
    g_set_prgname(DRENLOW_APP_ID);
#endif
}
