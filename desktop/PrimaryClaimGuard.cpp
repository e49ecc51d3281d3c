// Works around GDK 3 letting PRIMARY claims empty the clipboard on a Wayland
// compositor without a primary selection protocol (weston, for one): GDK
// keeps one list of the types it serves for all of its selections, and a
// widget's claim of PRIMARY clears it (gdk/wayland/gdkselection-wayland.c,
// gdk_wayland_selection_clear_targets), so pastes of this program's copy
// get nothing. No upstream report found; seen in GTK 3.24.38 and 3.24.49
// (Debian 12 and 13); GTK 4 keeps its clipboards apart.

#include "desktop/Desktop.h"
#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace
{
// What a guard holds while it lasts; all zero when there is none.
struct Guard
{
    void (*putBack)() = nullptr;
    guint pending = 0;
    gboolean labelSelectedOnFocus = TRUE;
};
Guard g_guard;

// A field or a text view that holds selected text has claimed PRIMARY for it.
bool HoldsSelection(GtkWidget* widget)
{
    if (widget == nullptr)
        return false;
    if (GTK_IS_ENTRY(widget))
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(widget), nullptr, nullptr);
    if (GTK_IS_TEXT_VIEW(widget))
        return gtk_text_buffer_get_has_selection(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)));
    return false;
}

gboolean PutBackNow(gpointer)
{
    g_guard.pending = 0;
    if (g_guard.putBack != nullptr)
        g_guard.putBack();
    return G_SOURCE_REMOVE;
}

// A click or a key that leaves text selected in the field or text view it
// went to (a key reaches the window's focus through the window) has made
// GTK claim PRIMARY. The put-back waits for the event to be handled in
// full, and it comes only after input, whose serial the compositor takes as
// newer than the last copy's.
void AfterInput(GtkWidget* widget, GdkEvent* event, gpointer)
{
    if (GuardingTheClipboard() && g_guard.pending == 0 &&
        (event->type == GDK_BUTTON_RELEASE || event->type == GDK_KEY_PRESS) &&
        HoldsSelection(widget))
        g_guard.pending = g_idle_add(PutBackNow, nullptr);
}

void WatchWidget(GtkWidget* widget, gpointer)
{
    // A handler with no state of its own, which goes with the widget.
    if (GTK_IS_ENTRY(widget) || GTK_IS_TEXT_VIEW(widget))
        g_signal_connect(widget, "event-after", G_CALLBACK(AfterInput), nullptr);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), WatchWidget, nullptr);
}
} // namespace

void KeepCopyThroughSelections(wxTopLevelWindow* window)
{
    if (PrimaryClaimsEmptyTheClipboard())
        WatchWidget(window->GetHandle(), nullptr);
}

bool PrimaryClaimsEmptyTheClipboard()
{
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay* display = gdk_display_get_default();
    if (!OnWayland(display))
        return false;
    return !gdk_wayland_display_query_registry(display, "zwp_primary_selection_device_manager_v1") &&
           !gdk_wayland_display_query_registry(display, "gtk_primary_selection_device_manager");
#else
    return false;
#endif
}

void StartGuardingTheClipboard(void (*putBack)())
{
    if (GuardingTheClipboard())
        return;

    // A message box's label selects itself on focus and GTK deselects it at
    // once: a claim nobody sees. Without the first step there is no claim.
    GtkSettings* settings = gtk_settings_get_default();
    g_object_get(settings, "gtk-label-select-on-focus", &g_guard.labelSelectedOnFocus, nullptr);
    g_object_set(settings, "gtk-label-select-on-focus", FALSE, nullptr);
    g_guard.putBack = putBack;
}

void StopGuardingTheClipboard()
{
    if (!GuardingTheClipboard())
        return;
    if (g_guard.pending != 0)
        g_source_remove(g_guard.pending);
    g_object_set(gtk_settings_get_default(), "gtk-label-select-on-focus",
                 g_guard.labelSelectedOnFocus, nullptr);
    g_guard = Guard();
}

bool GuardingTheClipboard()
{
    return g_guard.putBack != nullptr;
}

#endif
