// Works around wxGTK 3.2.2 counting GTK's client-side shadow in a top-level
// window's size on Wayland: a window sized before its first show, while the
// decorations are not known yet, opens at that size less the shadow. The
// report that matches is wxWidgets #25348, whose discussion names this case
// and leaves it open (its pull request #25349 mends only the X11 side, for
// 3.3.0); #23041, often cited beside it, was mended before 3.2.2. Seen in
// wxWidgets 3.2.2 and 3.2.8 (Debian 12 and 13, weston 10 and 14, GNOME 43
// and 48).

#include "desktop/Support.h"
#include "desktop/WidgetPiece.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>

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

}

// On Wayland wxGTK counts the shadow around GTK's own title bar in a
// top-level window's size, so the visible window (title bar included, shadow
// excluded) comes out about 52 pixels smaller each way than asked and cuts
// the content off; this grows it to the size the window was made with.
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window)
{
    if (!OnWayland(gdk_display_get_default()))
        return;
    // It goes with the window's widget, or once the size is right.
    SizeKeeper* keeper = new SizeKeeper(window->GetHandle(), window->GetSize());
    keeper->Connect(window->GetHandle(), "size-allocate", G_CALLBACK(OnAllocated), true);
    if (gtk_widget_get_realized(window->GetHandle()))
        OnRealized(window->GetHandle(), keeper);
    else
        keeper->Connect(window->GetHandle(), "realize", G_CALLBACK(OnRealized), true);
}

#else

void KeepVisibleSizeOnWayland(wxTopLevelWindow*)
{
}

#endif // GDK_WINDOWING_WAYLAND
#endif
