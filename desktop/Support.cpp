#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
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

#ifdef GDK_WINDOWING_X11
bool ReadFrameExtents(GdkWindow* surface, wxTopLevelWindowGTK::DecorSize& extents)
{
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    const bool found =
        gdk_property_get(surface, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                         gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE,
                         &type, &format, &length, &data) &&
        format == 32 && length == static_cast<gint>(4 * sizeof(long));
    if (found)
    {
        // GDK hands 32-bit properties over as longs, as Xlib does.
        const long* values = reinterpret_cast<const long*>(data);
        const int scale = gdk_window_get_scale_factor(surface);
        extents.left = static_cast<int>(values[0]) / scale;
        extents.right = static_cast<int>(values[1]) / scale;
        extents.top = static_cast<int>(values[2]) / scale;
        extents.bottom = static_cast<int>(values[3]) / scale;
    }
    g_free(data);
    return found;
}
#endif

#endif
