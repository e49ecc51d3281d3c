#pragma once

// What the desktop layer's files share and the program never reaches: what
// several pieces ask of the desktop, the walks over a window, and what a
// piece that serves one widget is made of.
#ifdef DRENLOW_WITH_GTK

#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <functional>
#include <list>
#include <vector>

enum class Windowing
{
    X11,
    Wayland,
    Other,
};

// X11 includes Xwayland.
Windowing WindowingOf(GdkDisplay* display);

inline bool OnWayland(GdkDisplay* display)
{
    return WindowingOf(display) == Windowing::Wayland;
}

// Whether the desktop has maximised the window, made it full screen or tiled
// it, so that its size and place are the desktop's, which no piece corrects.
bool PlacedByDesktop(GdkWindow* surface);

#ifdef GDK_WINDOWING_X11
// The frame the window manager puts around the window, as it last said
// (_NET_FRAME_EXTENTS); false before it has said.
bool ReadFrameExtents(GdkWindow* surface, wxTopLevelWindowGTK::DecorSize& extents);
#endif

// The window's controls at any depth, in creation order, each before its
// own children; top-level windows among them (an open dialog) and theirs
// are left out. A copy: what is done with them may add children.
std::vector<wxWindow*> ControlsOf(wxWindow* window);

// Every widget of the tree, GTK's internal children (a check box's label, a
// scrolled text's view) included, the root first.
void ForEachWidget(GtkWidget* root, const std::function<void(GtkWidget*)>& visit);

// The first widget of the type in the tree: the entry or text view inside a
// text control's handle is what takes the focus.
GtkWidget* FindWidget(GtkWidget* root, GType type);

// What the control measures in a new window, where it has never been laid
// out: a twin of it (a single-line field or a check box) is made beside it,
// measured and destroyed.
wxSize FreshBestSize(wxWindow* control);

// The pieces a top-level window gets (desktop/TopLevelWindow.cpp puts them
// on it); each lives as long as it serves.
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window);
void RestoreMaximisedStartOnWayland(wxTopLevelWindow* window);
void PlaceOnX11(wxTopLevelWindow* window);
void FollowDesktopSettings(wxTopLevelWindow* window);
// desktop/Clipboard.cpp
void WatchSelectionsIn(wxTopLevelWindow* window);

// A desktop piece that serves one widget owns its state and the handlers it
// connects: it goes when the widget goes or when it lets go, whichever comes
// first, and takes its handlers with it, so none of them outlives it.
class WidgetPiece
{
public:
    explicit WidgetPiece(GtkWidget* widget) : widget_(widget)
    {
        Connect(widget, "destroy", G_CALLBACK(OnWidgetDestroyed));
    }
    WidgetPiece(const WidgetPiece&) = delete;
    WidgetPiece& operator=(const WidgetPiece&) = delete;
    virtual ~WidgetPiece()
    {
        for (Connection& connection : connections_)
            Release(connection);
    }

    GtkWidget* Widget() const { return widget_; }

    // The piece is done: its handlers go, then the piece.
    void LetGo() { delete this; }

    // The handler gets this piece as its data. instance is the widget or any
    // other object, which may go before the piece does.
    gulong Connect(gpointer instance, const char* signal, GCallback handler, bool after = false)
    {
        const gulong id = g_signal_connect_data(instance, signal, handler, this, nullptr,
                                                after ? G_CONNECT_AFTER : GConnectFlags(0));
        connections_.push_back(Connection{G_OBJECT(instance), id});
        g_object_add_weak_pointer(connections_.back().instance,
                                  reinterpret_cast<gpointer*>(&connections_.back().instance));
        return id;
    }

    // One handler goes before the piece does.
    void Disconnect(gulong handler)
    {
        for (auto connection = connections_.begin(); connection != connections_.end();
             ++connection)
            if (connection->handler == handler)
            {
                Release(*connection);
                connections_.erase(connection);
                return;
            }
    }

private:
    struct Connection
    {
        // Cleared by GLib when the object goes.
        GObject* instance;
        gulong handler;
    };

    static void Release(Connection& connection)
    {
        if (connection.instance == nullptr)
            return;
        // GLib drops an object's handlers when it disposes of it, which may
        // come before its end (a closed window's frame clock).
        if (g_signal_handler_is_connected(connection.instance, connection.handler))
            g_signal_handler_disconnect(connection.instance, connection.handler);
        g_object_remove_weak_pointer(connection.instance,
                                     reinterpret_cast<gpointer*>(&connection.instance));
        connection.instance = nullptr;
    }

    static void OnWidgetDestroyed(GtkWidget*, gpointer piece)
    {
        delete static_cast<WidgetPiece*>(piece);
    }

    GtkWidget* widget_;
    // A list: the weak pointers point into its elements, which never move.
    std::list<Connection> connections_;
};

#endif
