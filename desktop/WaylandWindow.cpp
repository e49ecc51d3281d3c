// A window on a Wayland compositor is seen at the size it was made with, at
// its first commit too, and comes back so from a maximised start.

#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>

namespace
{
class SizeKeeper : public WidgetPiece
{
public:
    SizeKeeper(GtkWidget* widget, wxSize size) : WidgetPiece(widget), asked(size) {}

    wxSize asked;
    int corrections = 0;
    int requests = 0;
    wxSize requested;
    // Once the window is mapped, the frame clock is watched too.
    bool watchingFrames = false;
};

// GTK drops the requests made before the window's first frame; a granted
// one takes effect within a frame or two after it.
constexpr int kMostRequests = 12;

// Of the window's own children, internal ones included, the one besides its
// content is the title bar GTK draws itself.
void FindTitleBar(GtkWidget* child, gpointer data)
{
    GtkWidget** titleBar = static_cast<GtkWidget**>(data);
    GtkWidget* window = gtk_widget_get_parent(child);
    if (child != gtk_bin_get_child(GTK_BIN(window)) && gtk_widget_get_visible(child) &&
        gtk_widget_get_child_visible(child))
        *titleBar = child;
}

void OnPainted(GdkFrameClock*, gpointer data);

// now: in a frame's layout phase, after GTK's own, where a new size can
// still reach the frame's commit.
void KeepSize(SizeKeeper* keeper, bool now = false)
{
    GtkWidget* widget = keeper->Widget();
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(widget));
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (!gtk_widget_get_mapped(widget) || content == nullptr || surface == nullptr)
        return;
    // Three sizes tried at most, over a few frames, and never against a
    // size the compositor imposes: a compositor may also hold the window at
    // its size without saying why, and the frame clock would then never
    // rest.
    if (keeper->corrections >= 3 || keeper->requests >= kMostRequests ||
        PlacedByDesktop(surface))
    {
        keeper->LetGo();
        return;
    }

    // What a person sees: the title bar and the content below it, without
    // the shadow around them.
    GtkWidget* titleBar = nullptr;
    gtk_container_forall(GTK_CONTAINER(widget), FindTitleBar, &titleBar);
    GtkAllocation contentArea;
    gtk_widget_get_allocation(content, &contentArea);
    int top = contentArea.y;
    if (titleBar != nullptr)
    {
        GtkAllocation titleArea;
        gtk_widget_get_allocation(titleBar, &titleArea);
        top = titleArea.y;
    }
    const wxSize visible(contentArea.width, contentArea.y + contentArea.height - top);
    if (visible == keeper->asked)
    {
        keeper->LetGo();
        return;
    }

    // GTK sizes a window by its content; grow that by what is missing. GTK
    // drops a request made before the window's first frame, so the same one
    // is made again after each frame until it takes.
    if (!keeper->watchingFrames)
    {
        keeper->watchingFrames = true;
        keeper->Connect(gtk_widget_get_frame_clock(widget), "after-paint", G_CALLBACK(OnPainted));
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    const wxSize request(width + keeper->asked.x - visible.x, height + keeper->asked.y - visible.y);
    if (request != keeper->requested)
        ++keeper->corrections;
    keeper->requested = request;
    ++keeper->requests;
    gtk_window_resize(GTK_WINDOW(widget), request.x, request.y);
    if (now)
        gtk_container_check_resize(GTK_CONTAINER(widget));
}

void OnAllocated(GtkWidget*, GdkRectangle*, gpointer data)
{
    KeepSize(static_cast<SizeKeeper*>(data));
}

void OnPainted(GdkFrameClock*, gpointer data)
{
    KeepSize(static_cast<SizeKeeper*>(data));
}

// GTK 3.24.49 commits the window's first frame before a size asked in
// that frame's allocation takes, and mutter places a window by the size of
// its first commit (26 px off centre in GNOME 48); asked at the end of the
// frame's layout and laid out at once, the size is in the first commit. No
// upstream report found; GTK 3.24.49 (Debian 13), not 3.24.38.
void OnLaidOut(GdkFrameClock*, gpointer data)
{
    KeepSize(static_cast<SizeKeeper*>(data), true);
}

void OnRealized(GtkWidget* widget, gpointer data)
{
    static_cast<SizeKeeper*>(data)->Connect(gtk_widget_get_frame_clock(widget), "layout",
                                            G_CALLBACK(OnLaidOut), true);
}

} // namespace

// wxGTK counts the shadow around GTK's own title bar in the size of a
// window sized before its first show, so the window opens about 52 px
// smaller each way than made, content cut off; this grows it back.
// https://github.com/wxWidgets/wxWidgets/issues/25348 names the case and
// leaves it open (its pull request 25349 mends X11 only, for 3.3.0);
// wxWidgets 3.2.2 and 3.2.8.
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window)
{
    // It goes with the window's widget, or once the size is right.
    SizeKeeper* keeper = new SizeKeeper(window->GetHandle(), window->GetSize());
    keeper->Connect(window->GetHandle(), "size-allocate", G_CALLBACK(OnAllocated), true);
    if (gtk_widget_get_realized(window->GetHandle()))
        OnRealized(window->GetHandle(), keeper);
    else
        keeper->Connect(window->GetHandle(), "realize", G_CALLBACK(OnRealized), true);
}

namespace
{
// GTK 3 keeps a window that opened maximised at the maximised size once the
// compositor restores it and leaves the size to the window (KWin's configure
// of 0 × 0): under the compositor's title bar it has no size of its own to
// go back to. No upstream report found; GTK 3.24.38 and 3.24.49 under KWin
// 5.27 and 6.3.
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
    new MaximisedStartRestore(window->GetHandle(), window->GetSize());
}

#endif
