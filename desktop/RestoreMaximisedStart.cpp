// Works around a window that opens maximised (by a window manager's rule, a
// restored session, or asked before its first show) having no size of its
// own to come back to on X11. wxGTK 3.2.2 realizes the window at a 2 × 1
// placeholder while it waits for the frame's size, and GTK does not size a
// window maximised before its map, so the window manager records 2 × 1 as
// the size to restore (openbox restores to it); and where openbox maximises
// the window by its own rule it records no size at all and leaves the
// restored window at the screen's size. No upstream report found; the
// nearest is wxWidgets #25362 (a maximised start restored at its maximised
// size, open). Seen in wxWidgets 3.2.2 and 3.2.8 (Debian 12 and 13); KWin
// sizes the restored window itself.

#include "desktop/Support.h"
#include "desktop/WindowPieces.h"
#include "desktop/WidgetState.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

namespace
{
struct MaximisedStart
{
    wxSize made;
    // Maximised, full screen or tiled before its map (asked to open so, or
    // by the window manager's rule); then so on the screen; then restored.
    bool openedPlaced = false;
    bool placedOnScreen = false;
    bool restored = false;
};

bool InOwnState(GtkWidget* widget)
{
    return gtk_widget_get_mapped(widget) && !PlacedByDesktop(gtk_widget_get_window(widget));
}

// Once the window manager has seen the window in its own state at the size
// it was made with, it has that size to restore to, and the piece is done.
bool SeenAsMade(GtkWidget* widget, MaximisedStart* start)
{
    GdkWindow* surface = gtk_widget_get_window(widget);
    wxTopLevelWindowGTK::DecorSize frame;
    if (!InOwnState(widget) || !ReadFrameExtents(surface, frame))
        return false;
    // The size the X server last gave the window; GTK's own follows later.
    const wxSize seen(gdk_window_get_width(surface) + frame.left + frame.right,
                      gdk_window_get_height(surface) + frame.top + frame.bottom);
    if (seen != start->made)
        return false;
    LetGoOfWidget(widget, start);
    return true;
}

// Where a frame of this length starts, centred on the work area's span and
// kept inside it: one longer than the span starts at its start, so that the
// title bar is on the screen, as wx's own centring keeps it; not every
// window manager moves a window there itself.
int KeptInside(int start, int span, int length)
{
    const int centred = start + (span - length) / 2;
    return wxMax(start, wxMin(centred, start + span - length));
}

// As the window comes back from the desktop's size the first time, it is
// made its own size, its frame (the window manager's, counted as the other
// pieces count it) centred on the work area of its monitor and kept inside
// it. The frame the window manager gives the restored window may differ from
// the one it had maximised and come after the restore (openbox), and the
// size is then asked again.
void PutWindowAsMade(GtkWidget* widget, MaximisedStart* start)
{
    GdkWindow* surface = gtk_widget_get_window(widget);
    wxTopLevelWindowGTK::DecorSize frame;
    if (!start->restored || !InOwnState(widget) || !ReadFrameExtents(surface, frame))
        return;
    const wxSize content(wxMax(1, start->made.x - frame.left - frame.right),
                         wxMax(1, start->made.y - frame.top - frame.bottom));
    GdkRectangle area;
    gdk_monitor_get_workarea(
        gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface), &area);
    gtk_window_resize(GTK_WINDOW(widget), content.x, content.y);
    gtk_window_move(GTK_WINDOW(widget), KeptInside(area.x, area.width, start->made.x),
                    KeptInside(area.y, area.height, start->made.y));
}

// A window that opens in its own state has a size to come back to. One that
// opens maximised may be shown in its own state for a moment as it maps,
// before the window manager's rule takes hold; it is restored only once it
// has been seen maximised. Once restored, it is the desktop's and the
// person's again as soon as it is maximised or minimised once more, whatever
// size it came back at.
gboolean OnRestoreStateChanged(GtkWidget* widget, GdkEventWindowState* event, gpointer data)
{
    MaximisedStart* start = static_cast<MaximisedStart*>(data);
    const bool hidden = !gtk_widget_get_mapped(widget) ||
                        (event->new_window_state &
                         (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
    const bool placed = PlacedByDesktop(gtk_widget_get_window(widget));
    if (start->restored && (hidden || placed))
    {
        LetGoOfWidget(widget, start);
        return FALSE;
    }
    if (hidden)
    {
        start->openedPlaced = start->openedPlaced || placed;
        return FALSE;
    }
    if (placed)
    {
        start->placedOnScreen = true;
        return FALSE;
    }
    if (!start->openedPlaced && !start->placedOnScreen)
    {
        LetGoOfWidget(widget, start);
        return FALSE;
    }
    if (SeenAsMade(widget, start) || start->restored || !start->placedOnScreen)
        return FALSE;
    start->restored = true;
    PutWindowAsMade(widget, start);
    return FALSE;
}

gboolean OnRestoreFrameChanged(GtkWidget* widget, GdkEventProperty* event, gpointer data)
{
    MaximisedStart* start = static_cast<MaximisedStart*>(data);
    if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS") &&
        !SeenAsMade(widget, start))
        PutWindowAsMade(widget, start);
    return FALSE;
}

gboolean OnRestoreConfigured(GtkWidget* widget, GdkEventConfigure*, gpointer data)
{
    SeenAsMade(widget, static_cast<MaximisedStart*>(data));
    return FALSE;
}
}

void RestoreMaximisedStartAsMade(wxTopLevelWindow* window)
{
    if (!GDK_IS_X11_SCREEN(gdk_screen_get_default()))
        return;
    GtkWidget* widget = window->GetHandle();
    MaximisedStart* start = KeepWithWidget(widget, new MaximisedStart{window->GetSize()});
    g_signal_connect_after(widget, "window-state-event", G_CALLBACK(OnRestoreStateChanged),
                           start);
    g_signal_connect_after(widget, "property-notify-event", G_CALLBACK(OnRestoreFrameChanged),
                           start);
    g_signal_connect_after(widget, "configure-event", G_CALLBACK(OnRestoreConfigured), start);
}

#else

void RestoreMaximisedStartAsMade(wxTopLevelWindow*)
{
}

#endif // GDK_WINDOWING_X11
#endif
