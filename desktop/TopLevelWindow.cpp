#include "desktop/Desktop.h"
#include "desktop/WindowPieces.h"

#ifdef DRENLOW_WITH_GTK

void KeepWindowAsMade(wxTopLevelWindow* window)
{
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
