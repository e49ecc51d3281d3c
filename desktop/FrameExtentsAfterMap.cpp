// Works around wxGTK 3.2.2 never counting a window manager's frame when the
// window manager does not announce _NET_REQUEST_FRAME_EXTENTS, as KWin 5.27
// and 6.3 do not (X11, and Xwayland clients of kwin_wayland): the title bar comes
// on top of the size asked for. No upstream report found for this case; the
// neighbouring ones are wxWidgets #25348 (fixed for 3.3.0 by pull request
// #25349) and #23041. Seen in wxWidgets 3.2.2 and 3.2.8 (Debian 12 and 13).

#include "desktop/Support.h"
#include "desktop/WindowPieces.h"
#include "desktop/WidgetState.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

namespace
{
struct FrameKeeper
{
    wxTopLevelWindow* window;
    wxSize asked;
};

// The first time the window is up in its own state (mapped, its frame
// known, and neither maximised, full screen nor tiled, whose size is the
// desktop's), the frame is made the size the window was made with: the
// content shrinks by the frame. The toolkit is told the frame's size, as it
// learns it before the first show where the window manager answers the
// request.
void TakeFrameExtents(GtkWidget* widget, FrameKeeper* keeper)
{
    GdkWindow* surface = gtk_widget_get_window(widget);
    wxTopLevelWindowGTK::DecorSize extents;
    if (surface == nullptr || !gtk_widget_get_mapped(widget) || PlacedByDesktop(surface) ||
        !ReadFrameExtents(surface, extents))
        return;
    wxTopLevelWindow* window = keeper->window;
    const wxSize content(wxMax(1, keeper->asked.x - extents.left - extents.right),
                         wxMax(1, keeper->asked.y - extents.top - extents.bottom));
    LetGoOfWidget(widget, keeper);

    window->m_decorSize = extents;
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    if (content != wxSize(width, height))
        gtk_window_resize(GTK_WINDOW(widget), content.x, content.y);
}

gboolean OnMapped(GtkWidget* widget, GdkEvent*, gpointer data)
{
    TakeFrameExtents(widget, static_cast<FrameKeeper*>(data));
    return FALSE;
}

gboolean OnPropertyChanged(GtkWidget* widget, GdkEventProperty* event, gpointer data)
{
    if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
        TakeFrameExtents(widget, static_cast<FrameKeeper*>(data));
    return FALSE;
}

// A window the desktop maximised as it opened comes into its own state
// when it is restored.
gboolean OnStateChanged(GtkWidget* widget, GdkEventWindowState*, gpointer data)
{
    TakeFrameExtents(widget, static_cast<FrameKeeper*>(data));
    return FALSE;
}

}

void KeepFrameSizeOnX11(wxTopLevelWindow* window)
{
    // Where the window manager answers the request, wxGTK counts the frame.
    GdkScreen* screen = gdk_screen_get_default();
    if (!GDK_IS_X11_SCREEN(screen) ||
        gdk_x11_screen_supports_net_wm_hint(
            screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
        return;
    GtkWidget* widget = window->GetHandle();
    FrameKeeper* keeper = KeepWithWidget(widget, new FrameKeeper{window, window->GetSize()});
    g_signal_connect_after(widget, "map-event", G_CALLBACK(OnMapped), keeper);
    g_signal_connect_after(widget, "property-notify-event", G_CALLBACK(OnPropertyChanged),
                           keeper);
    g_signal_connect_after(widget, "window-state-event", G_CALLBACK(OnStateChanged), keeper);
}

#else

void KeepFrameSizeOnX11(wxTopLevelWindow*)
{
}

#endif // GDK_WINDOWING_X11
#endif
