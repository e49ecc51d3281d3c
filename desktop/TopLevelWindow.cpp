#include "desktop/Desktop.h"
#include "desktop/PrimaryClaimGuard.h"
#include "desktop/WindowPieces.h"

#ifdef DRENLOW_WITH_GTK

void KeepWindowAsMade(wxTopLevelWindow* window)
{
    WatchSelectionsIn(window->GetHandle());
    KeepVisibleSizeOnWayland(window);
    KeepFrameSizeOnX11(window);
    KeepLabelsOnOneLine(window);
    // GTK centres a dialog on its parent itself.
    if (window->GetParent() == nullptr)
    {
        CentreOnceFramed(window);
        RestoreMaximisedStartAsMade(window);
    }
}

#endif
