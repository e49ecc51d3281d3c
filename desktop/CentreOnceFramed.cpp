// Works around wxGTK 3.2.2 losing a frame's place under a window manager that
// answers _NET_REQUEST_FRAME_EXTENTS (openbox, xfwm4): it realizes the frame
// early to wait for the answer, and GTK then maps it with the origin as the
// place the program asked for, so the frame opens in the top-left corner
// (and wxGTK's own size, read there, is a 2 × 1 placeholder, so the frame
// cannot be centred anew at that moment either).
// No upstream report found; seen in wxWidgets 3.2.2 and 3.2.8 (Debian 12 and
// 13) under openbox.

#include "desktop/Support.h"
#include "desktop/WindowPieces.h"
#include "desktop/WidgetState.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

namespace
{
// Where the toolkit's own centring put the frame.
struct Place
{
    wxPoint at;
};

// As the frame is shown, the place the toolkit's own centring gave it is
// said to GTK once more, so that it reaches the window manager with the map.
// That centring was made for the size the frame is seen at (the other pieces
// see to that), so it is kept, not made again; and a frame the desktop has
// maximised, made full screen or tiled is left where the desktop put it.
void OnShown(GtkWidget* widget, gpointer data)
{
    Place* place = static_cast<Place*>(data);
    const bool placedByDesktop = PlacedByDesktop(gtk_widget_get_window(widget));
    const wxPoint at = place->at;
    LetGoOfWidget(widget, place);
    if (!placedByDesktop)
        gtk_window_move(GTK_WINDOW(widget), at.x, at.y);
}
}

void CentreOnceFramed(wxTopLevelWindow* window)
{
    if (!GDK_IS_X11_SCREEN(gdk_screen_get_default()))
        return;
    GtkWidget* widget = window->GetHandle();
    Place* place = KeepWithWidget(widget, new Place{window->GetPosition()});
    g_signal_connect(widget, "show", G_CALLBACK(OnShown), place);
}

#else

void CentreOnceFramed(wxTopLevelWindow*)
{
}

#endif // GDK_WINDOWING_X11
#endif
