#pragma once

// The heap state of a desktop piece that serves one window, kept on the
// window's widget: it lives until the widget goes or the piece lets it go,
// whichever comes first, and no handler that carries it as its data
// outlives it. A state that holds handlers on other objects lets go of them
// in its destructor.
#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>

#include <typeinfo>

template <typename State>
State* KeepWithWidget(GtkWidget* widget, State* state)
{
    g_object_set_data_full(G_OBJECT(widget), typeid(State).name(), state,
                           [](gpointer data) { delete static_cast<State*>(data); });
    return state;
}

// The state a piece keeps on the widget, if it keeps one there.
template <typename State>
State* StateKeptWithWidget(GtkWidget* widget)
{
    return widget == nullptr
               ? nullptr
               : static_cast<State*>(g_object_get_data(G_OBJECT(widget), typeid(State).name()));
}

// The piece is done with the widget before the widget goes: its handlers
// there go first, then its state.
template <typename State>
void LetGoOfWidget(GtkWidget* widget, State* state)
{
    g_signal_handlers_disconnect_by_data(widget, state);
    g_object_set_data(G_OBJECT(widget), typeid(State).name(), nullptr);
}

#endif
