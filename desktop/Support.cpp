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

#ifdef GDK_WINDOWING_X11
namespace
{
// Whether the window manager has the window maximised one way at least, as
// mutter has a window it tiles.
bool MaximisedOneWayOnX11(GdkWindow* surface)
{
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    bool maximised = false;
    // GDK hands atoms over as its own.
    if (gdk_property_get(surface, gdk_atom_intern_static_string("_NET_WM_STATE"),
                         gdk_atom_intern_static_string("ATOM"), 0, 64 * 4, FALSE, &type,
                         &format, &length, &data) &&
        format == 32)
    {
        const GdkAtom* states = reinterpret_cast<const GdkAtom*>(data);
        for (gint i = 0; i < length / static_cast<gint>(sizeof(GdkAtom)); ++i)
            maximised = maximised ||
                        states[i] == gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT") ||
                        states[i] == gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    g_free(data);
    return maximised;
}
} // namespace
#endif

bool PlacedByDesktop(GdkWindow* surface)
{
    if (surface == nullptr)
        return false;
    const GdkWindowState state = gdk_window_get_state(surface);
    if ((state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0)
        return true;
    if ((state & GDK_WINDOW_STATE_TILED) == 0)
        return false;
#ifdef GDK_WINDOWING_X11
    // On X11 GDK has the tiled state from mutter's edge constraints, which
    // mutter 48 leaves at a maximised window's after restoring a window that
    // opened maximised (all four edges tiled); mutter's own tiling maximises
    // the window vertically too. No report found; mutter 48.7, not 43.8.
    if (GDK_IS_X11_WINDOW(surface))
        return MaximisedOneWayOnX11(surface);
#endif
    return true;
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
