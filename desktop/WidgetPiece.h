#pragma once

// A desktop piece that serves one widget owns its state and the handlers it
// connects: it goes when the widget goes or when it lets go, whichever comes
// first, and takes its handlers with it, so none of them outlives it.
#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>

#include <list>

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
