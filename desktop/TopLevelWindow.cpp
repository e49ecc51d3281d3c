#include "desktop/Desktop.h"
#include "desktop/Pieces.h"
#include "desktop/PrimaryClaimGuard.h"

#ifdef DRENLOW_WITH_GTK

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

bool OnWayland(GdkDisplay* display)
{
#ifdef GDK_WINDOWING_WAYLAND
    return display != nullptr && GDK_IS_WAYLAND_DISPLAY(display);
#else
    (void)display;
    return false;
#endif
}

bool PlacedByDesktop(GdkWindow* surface)
{
    const GdkWindowState placed = static_cast<GdkWindowState>(
        GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED);
    return surface != nullptr && (gdk_window_get_state(surface) & placed) != 0;
}

void KeepWindowAsMade(wxTopLevelWindow* window)
{
    WatchSelectionsIn(window->GetHandle());
    KeepVisibleSizeOnWayland(window);
    KeepFrameSizeOnX11(window);
    // GTK centres a dialog on its parent itself.
    if (window->GetParent() == nullptr)
        CentreOnceFramed(window);
}

#endif
