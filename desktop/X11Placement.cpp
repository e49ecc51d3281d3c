// A top-level window on X11 (Xwayland included) is seen at the size it was
// made with, a frame opens centred, a dialog centred on its window, and a
// frame comes back so from a maximised start.

#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

namespace
{
// Where a frame of this length starts, centred on the work area's span and
// kept inside it: one longer than the span starts at its start, so that the
// title bar is on the screen, as wx's own centring keeps it; not every
// window manager moves a window there itself.
int KeptInside(int start, int span, int length, int at)
{
    return wxMax(start, wxMin(at, start + span - length));
}

int KeptInside(int start, int span, int length)
{
    return KeptInside(start, span, length, start + (span - length) / 2);
}

class Placement : public WidgetPiece
{
public:
    enum class Stage
    {
        // Made, not shown yet.
        Made,
        // Shown; the desktop has not said yet in which state it maps it.
        Mapping,
        // Maximised, full screen or tiled before its map (asked so, or by
        // the window manager's rule), not yet seen so on the screen: the
        // desktop's state alone is not enough, the window must have been
        // given a size of the desktop's too.
        AskedPlaced,
        // Asked to be placed, mapped in its own state after all at the size
        // it asked at, and put at its own size: the window manager may still
        // place it as it takes a size (mutter 48).
        AskedPlacedMappedOwn,
        // Seen maximised, full screen or tiled first: it waits for its
        // first restore.
        StartedPlaced,
        // Seen in its own state first: it waits only for the frame to count.
        StartedOwn,
        // Restored from a placed start: made its own size and centred, again
        // as the frame changes, until the window manager has seen it so.
        Restoring,
    };

    Placement(wxTopLevelWindow* placed, bool countFrame, bool frame)
        : WidgetPiece(placed->GetHandle()),
          window(placed),
          made(placed->GetSize()),
          centredAt(placed->GetPosition()),
          frameToCount(countFrame),
          frameMayComeLate(!countFrame && placed->HasFlag(wxCAPTION)),
          isFrame(frame)
    {
        GtkWidget* widget = Widget();
        Connect(widget, "show", G_CALLBACK(OnShown));
        Connect(widget, "window-state-event", G_CALLBACK(OnStateChanged), true);
        Connect(widget, "property-notify-event", G_CALLBACK(OnPropertyChanged), true);
        // Before GtkWindow's own handler, which stops the signal.
        Connect(widget, "configure-event", G_CALLBACK(OnConfigured));
    }

private:
    GdkWindow* Surface() const { return gtk_widget_get_window(Widget()); }

    // The size the X server last gave the window; GTK's own follows later.
    wxSize SurfaceSize() const
    {
        GdkWindow* surface = Surface();
        return wxSize(gdk_window_get_width(surface), gdk_window_get_height(surface));
    }

    bool InOwnState() const
    {
        return gtk_widget_get_mapped(Widget()) && !PlacedByDesktop(Surface());
    }

    // The window in its own state, with the frame the window manager has
    // put round it.
    bool FramedInOwnState(wxTopLevelWindowGTK::DecorSize& frame) const
    {
        return InOwnState() && ReadFrameExtents(Surface(), frame);
    }

    wxSize ContentFor(const wxTopLevelWindowGTK::DecorSize& frame) const
    {
        return wxSize(wxMax(1, made.x - frame.left - frame.right),
                      wxMax(1, made.y - frame.top - frame.bottom));
    }

    // Where wxGTK does not learn the frame before the first show, it is told
    // once the window is up in its own state, and the content shrinks by it;
    // false while that is still to come. Under a window manager that does not
    // announce _NET_REQUEST_FRAME_EXTENTS (KWin) wxGTK never counts the frame
    // and the title bar comes on top of the size made. No upstream report
    // found; wxWidgets 3.2.2 and 3.2.8, KWin 5.27 and 6.3.
    bool FrameCounted()
    {
        wxTopLevelWindowGTK::DecorSize frame;
        if (!frameToCount)
            return true;
        if (!FramedInOwnState(frame))
            return false;
        frameToCount = false;
        CountFrame(frame);
        return true;
    }

    // wxGTK is told the frame, and the content shrinks by it. wxGTK 3.2 has
    // no way to be told but its own record, public for its own use only, so
    // that is written here alone. wx's process-wide record of each kind of
    // frame, which a second window starts from, follows every later
    // _NET_FRAME_EXTENTS by itself, a new window manager's included.
    void CountFrame(const wxTopLevelWindowGTK::DecorSize& frame)
    {
        window->m_decorSize = frame;
        int width = 0;
        int height = 0;
        gtk_window_get_size(GTK_WINDOW(Widget()), &width, &height);
        const wxSize content = ContentFor(frame);
        if (content != wxSize(width, height))
            gtk_window_resize(GTK_WINDOW(Widget()), content.x, content.y);
    }

    // The work area of the monitor the window is on.
    static GdkRectangle WorkAreaAt(GdkWindow* surface)
    {
        GdkRectangle area;
        gdk_monitor_get_workarea(
            gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface), &area);
        return area;
    }

    // The window manager has seen the window in its own state at the size
    // it was made with, so it has that size to restore to.
    bool WindowManagerHasItsSize() const
    {
        wxTopLevelWindowGTK::DecorSize frame;
        if (!FramedInOwnState(frame))
            return false;
        return SurfaceSize() + wxSize(frame.left + frame.right, frame.top + frame.bottom) == made;
    }

    // Its own size, its frame centred on the work area of its monitor and
    // kept inside it.
    void PutAtOwnSizeCentred()
    {
        wxTopLevelWindowGTK::DecorSize frame;
        if (!FramedInOwnState(frame))
            return;
        const wxSize content = ContentFor(frame);
        const GdkRectangle area = WorkAreaAt(Surface());
        gtk_window_resize(GTK_WINDOW(Widget()), content.x, content.y);
        gtk_window_move(GTK_WINDOW(Widget()), KeptInside(area.x, area.width, made.x),
                        KeptInside(area.y, area.height, made.y));
    }

    static bool IsEmpty(const wxTopLevelWindowGTK::DecorSize& frame)
    {
        return frame.left == 0 && frame.right == 0 && frame.top == 0 && frame.bottom == 0;
    }

    // Where the window manager answers the request, an empty frame on a
    // window with a title bar is one still to come, and wxGTK has counted
    // it; once the real one is there, the window gets its size made again,
    // its frame centred as it was to be. false while it is still to come.
    // mutter 48 answers with (0, 0, 0, 0) and gives the real frame once the
    // window is mapped: 720 × 679, centred for the size made. No upstream
    // report found; mutter 48.7, not 43.8.
    bool LateFrameCounted()
    {
        wxTopLevelWindowGTK::DecorSize frame;
        if (!frameMayComeLate)
            return true;
        if (!FramedInOwnState(frame) || IsEmpty(frame))
            return false;
        frameMayComeLate = false;
        if (WindowManagerHasItsSize())
            return true;
        CountFrame(frame);
        if (isFrame)
            PutAtOwnSizeCentred();
        return true;
    }

    // mutter 48 now and then (every later window of a session) maps a window
    // that asked to open maximised in its own state after all, at the size
    // it asked at (wxGTK's 2 × 1 placeholder), and maximises it only once it
    // asks for a size: once the real frame is there, the frame is counted
    // and the window put at its own size, centred, as one that opened so; a
    // maximise that follows is a placed start's. No upstream report found;
    // mutter 48.7, not 43.8.
    void MappedInOwnStateAfterAll()
    {
        wxTopLevelWindowGTK::DecorSize frame;
        if (!FramedInOwnState(frame) || (frameMayComeLate && IsEmpty(frame)) ||
            SurfaceSize() != askedAt)
            return;
        frameToCount = false;
        frameMayComeLate = false;
        CountFrame(frame);
        stage = Stage::AskedPlacedMappedOwn;
        PutAtOwnSizeCentred();
    }

    // Done once nothing is left to count; a restore may still need the
    // frame.
    void FinishOnceCounted()
    {
        if (FrameCounted() && LateFrameCounted())
            LetGo();
    }

    // As the window is shown, its place is said to GTK, so that it reaches
    // the window manager with the map: for a frame, the one the toolkit's own
    // centring gave it, made for the size the frame is seen at; a dialog's
    // frame centred on its parent's. Where the window manager answers
    // _NET_REQUEST_FRAME_EXTENTS (openbox), wxGTK realizes the frame early to
    // wait for the answer, and GTK maps it at the origin. No upstream report
    // found; wxWidgets 3.2.2 and 3.2.8.
    void Shown()
    {
        if (stage != Stage::Made)
            return;
        stage = Stage::Mapping;
        // wxGTK shows the window once the window manager has answered the
        // request, so the frame it counted is known here: only an empty one
        // is still to come.
        if (!IsEmpty(window->m_decorSize))
            frameMayComeLate = false;
        if (PlacedByDesktop(Surface()))
            return;
        const wxPoint at = isFrame ? centredAt : CentredOnParent();
        gtk_window_move(GTK_WINDOW(Widget()), at.x, at.y);
    }

    // GTK 3 centres a dialog by putting its frame where its content would
    // be centred, a title bar's height low (20 px under openbox), on wx's
    // rectangle of the parent, which holds the parent's content after its
    // restore from a maximised start (41 px low under KWin); and openbox
    // lets it reach below the screen. So it goes on the parent's frame as
    // the window manager shows it, kept inside the work area, title bar
    // first. No upstream report found; GTK 3.24.38 and 3.24.49.
    wxPoint CentredOnParent() const
    {
        GdkWindow* parent = gtk_widget_get_window(window->GetParent()->GetHandle());
        if (parent == nullptr)
            return centredAt;
        GdkRectangle frame;
        gdk_window_get_frame_extents(parent, &frame);
        const GdkRectangle area = WorkAreaAt(parent);
        return wxPoint(
            KeptInside(area.x, area.width, made.x, frame.x + (frame.width - made.x) / 2),
            KeptInside(area.y, area.height, made.y, frame.y + (frame.height - made.y) / 2));
    }

    // Maximised on the screen: in the desktop's state, and at a size the
    // desktop gave it, not the one it had when it asked. mutter 48 says a
    // window that asked to open maximised is maximised, then not, then
    // maximised again as it maps it, before it gives it the maximised size.
    // No upstream report found; mutter 48.7, not 43.8.
    bool SeenPlaced() const
    {
        return gtk_widget_get_mapped(Widget()) && PlacedByDesktop(Surface()) &&
               SurfaceSize() != askedAt;
    }

    // A window may be shown in its own state for a moment as it maps, before
    // the window manager's rule maximises it, or be said to be in it between
    // two maximised states (mutter 48); it is restored only once it has
    // been seen maximised. Once restored, it is the desktop's and the
    // person's again as soon as it is maximised or minimised once more,
    // whatever size it came back at.
    void StateChanged(GdkWindowState state)
    {
        const bool hidden = !gtk_widget_get_mapped(Widget()) ||
                            (state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
        const bool placed = PlacedByDesktop(Surface());
        switch (stage)
        {
        case Stage::Made:
        case Stage::Mapping:
            if (hidden && placed)
            {
                stage = Stage::AskedPlaced;
                askedAt = SurfaceSize();
            }
            else if (placed)
                stage = Stage::StartedPlaced;
            else if (!hidden)
            {
                stage = Stage::StartedOwn;
                FinishOnceCounted();
            }
            return;
        case Stage::AskedPlaced:
        case Stage::AskedPlacedMappedOwn:
            if (SeenPlaced())
                stage = Stage::StartedPlaced;
            else if (!hidden && WindowManagerHasItsSize())
                FinishOnceCounted();
            else if (stage == Stage::AskedPlaced)
                MappedInOwnStateAfterAll();
            return;
        case Stage::StartedPlaced:
            if (!hidden && !placed)
                Restored();
            return;
        case Stage::StartedOwn:
            FinishOnceCounted();
            return;
        case Stage::Restoring:
            if (hidden || placed)
                LetGo();
            else if (WindowManagerHasItsSize())
                FinishOnceCounted();
            return;
        }
    }

    // A dialog only has its frame to count; a frame comes back at its own
    // size unless the window manager already brings it back so. A window
    // that opens maximised leaves the window manager no size of its own to
    // restore to: wxGTK's 2 × 1 placeholder, or nothing. No upstream report
    // found, nearest https://github.com/wxWidgets/wxWidgets/issues/25362
    // (open); wxWidgets 3.2.2 and 3.2.8.
    void Restored()
    {
        if (!isFrame)
        {
            stage = Stage::StartedOwn;
            FinishOnceCounted();
            return;
        }
        if (FrameCounted() && WindowManagerHasItsSize())
        {
            LetGo();
            return;
        }
        stage = Stage::Restoring;
        PutAtOwnSizeCentred();
    }

    // The frame the window manager gives the restored window may differ from
    // the one it had maximised and come after the restore (openbox), and the
    // size is then asked again.
    void FrameChanged()
    {
        if (stage == Stage::StartedOwn)
            FinishOnceCounted();
        else if (stage == Stage::AskedPlaced)
            MappedInOwnStateAfterAll();
        else if (stage == Stage::Restoring)
        {
            if (!FrameCounted())
                return;
            if (WindowManagerHasItsSize())
                LetGo();
            else
                PutAtOwnSizeCentred();
        }
    }

    void Configured()
    {
        const bool asked = stage == Stage::AskedPlaced || stage == Stage::AskedPlacedMappedOwn;
        if (asked && SeenPlaced())
            stage = Stage::StartedPlaced;
        else if ((asked || stage == Stage::Restoring) && WindowManagerHasItsSize())
            FinishOnceCounted();
        else if (stage == Stage::AskedPlaced)
            MappedInOwnStateAfterAll();
    }

    static void OnShown(GtkWidget*, gpointer data) { static_cast<Placement*>(data)->Shown(); }

    static gboolean OnStateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data)
    {
        static_cast<Placement*>(data)->StateChanged(event->new_window_state);
        return FALSE;
    }

    static gboolean OnPropertyChanged(GtkWidget*, GdkEventProperty* event, gpointer data)
    {
        if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
            static_cast<Placement*>(data)->FrameChanged();
        return FALSE;
    }

    static gboolean OnConfigured(GtkWidget*, GdkEventConfigure*, gpointer data)
    {
        static_cast<Placement*>(data)->Configured();
        return FALSE;
    }

    wxTopLevelWindow* window;
    wxSize made;
    wxPoint centredAt;
    // Its size when it asked to be placed before its map.
    wxSize askedAt;
    // Whether wxGTK still has to be told the frame.
    bool frameToCount;
    // Whether the frame the window manager answered with may be an empty one
    // before the real one.
    bool frameMayComeLate;
    // A frame of its own, not a dialog.
    bool isFrame;
    Stage stage = Stage::Made;
};
} // namespace

void PlaceOnX11(wxTopLevelWindow* window)
{
    GdkScreen* screen = gtk_widget_get_screen(window->GetHandle());
    // Where the window manager answers the request, wxGTK counts the frame.
    const bool countFrame = !gdk_x11_screen_supports_net_wm_hint(
        screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"));
    new Placement(window, countFrame, window->GetParent() == nullptr);
}

#else

void PlaceOnX11(wxTopLevelWindow*)
{
}

#endif // GDK_WINDOWING_X11
#endif
