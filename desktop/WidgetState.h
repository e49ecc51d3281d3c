#pragma once

// The heap state of a desktop piece that serves one window, kept on the
// window's widget: it lives until the widget goes or the piece lets it go,
// whichever comes first, and no handler that carries it as its data
// outlives it. A state that holds handlers on other objects lets go of them
// in its destructor.
#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

// Each kind of state is kept under a name of its own, made from the address
// of something only that kind has: two kinds of one name in different
// files' anonymous namespaces are still two kinds.
template <typename State>
GQuark StateKey()
{
    static const char unique = 0;
    static const GQuark key = g_quark_from_string(
        ("drenlow-state-" + std::to_string(reinterpret_cast<std::uintptr_t>(&unique))).c_str());
    return key;
}

// The piece is done with the widget before the widget goes: its handlers
// there go first, then its state.
template <typename State>
void LetGoOfWidget(GtkWidget* widget, State* state)
{
    g_signal_handlers_disconnect_by_data(widget, state);
    g_object_set_qdata(G_OBJECT(widget), StateKey<State>(), nullptr);
}

// A second state of one kind for the same widget takes the first one's
// place only once the first one's handlers there are gone.
template <typename State>
State* KeepWithWidget(GtkWidget* widget, State* state)
{
    State* earlier = static_cast<State*>(g_object_get_qdata(G_OBJECT(widget), StateKey<State>()));
    if (earlier != nullptr)
        LetGoOfWidget(widget, earlier);
    g_object_set_qdata_full(G_OBJECT(widget), StateKey<State>(), state,
                            [](gpointer data) { delete static_cast<State*>(data); });
    return state;
}

// The state a piece keeps on the widget, if it keeps one there.
template <typename State>
State* StateKeptWithWidget(GtkWidget* widget)
{
    return widget == nullptr
               ? nullptr
               : static_cast<State*>(g_object_get_qdata(G_OBJECT(widget), StateKey<State>()));
}

#endif
