#include "desktop/Desktop.h"
#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

void KeepWindowAsMade(wxTopLevelWindow* window)
{
    KeepVisibleSizeOnWayland(window);
    RestoreMaximisedStartOnWayland(window);
    PlaceOnX11(window);
    KeepLabelsOnOneLine(window);
}

#endif
