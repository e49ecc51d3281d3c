// Works around GTK 3 on Wayland keeping a window that opened maximised at
// the maximised size once the compositor restores it and leaves the size to
// the window (KWin's configure of 0 × 0): under the compositor's own title
// bar GTK has no size of its own to go back to. A window that draws its
// title bar itself goes back to the size made (weston). No report found;
// GTK 3.24.38 and 3.24.49 under KWin 5.27 and 6.3.

#include "desktop/Support.h"
#include "desktop/WidgetPiece.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>

namespace
{
class MaximisedStartRestore : public WidgetPiece
{
public:
    MaximisedStartRestore(GtkWidget* widget, wxSize size) : WidgetPiece(widget), made(size)
    {
        Connect(widget, "map-event", G_CALLBACK(OnMapped), true);
    }

private:
    // The state the window maps in decides: its own, and there is nothing
    // to do; placed by the desktop, and its first restore takes it back to
    // the size made, from where the desktop and the person size it. Under a
    // title bar of GTK's own, the size GTK is given is the content's.
    void Mapped()
    {
        if (!PlacedByDesktop(gtk_widget_get_window(Widget())) ||
            gtk_style_context_has_class(gtk_widget_get_style_context(Widget()), "csd"))
        {
            LetGo();
            return;
        }
        Connect(Widget(), "window-state-event", G_CALLBACK(OnStateChanged), true);
    }

    void StateChanged(GdkWindowState state)
    {
        if ((state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0 ||
            PlacedByDesktop(gtk_widget_get_window(Widget())))
            return;
        gtk_window_resize(GTK_WINDOW(Widget()), made.x, made.y);
        LetGo();
    }

    static gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data)
    {
        static_cast<MaximisedStartRestore*>(data)->Mapped();
        return FALSE;
    }

    static gboolean OnStateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data)
    {
        static_cast<MaximisedStartRestore*>(data)->StateChanged(event->new_window_state);
        return FALSE;
    }

    wxSize made;
};
} // namespace

void RestoreMaximisedStartOnWayland(wxTopLevelWindow* window)
{
    if (!OnWayland(gdk_display_get_default()))
        return;
    new MaximisedStartRestore(window->GetHandle(), window->GetSize());
}

#endif
