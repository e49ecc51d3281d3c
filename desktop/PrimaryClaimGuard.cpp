#include "desktop/PrimaryClaimGuard.h"
#include "desktop/Pieces.h"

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
    guint eventAfter = 0;
    gulong hook = 0;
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

// A click or a key that leaves text selected in the widget it went to has
// made GTK claim PRIMARY. The put-back waits for the event to be handled in
// full, as a key passes through several widgets, and it comes only after
// input, whose serial the compositor takes as newer than the last copy's.
gboolean AfterInput(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&params[0]));
    // Keys reach a window first, which passes them to its focus.
    if (GTK_IS_WINDOW(widget))
        widget = gtk_window_get_focus(GTK_WINDOW(widget));
    const GdkEvent* event = static_cast<const GdkEvent*>(g_value_get_boxed(&params[1]));
    if ((event->type == GDK_BUTTON_RELEASE || event->type == GDK_KEY_PRESS) &&
        HoldsSelection(widget) && g_guard.pending == 0)
        g_guard.pending = g_idle_add(PutBackNow, nullptr);
    return TRUE;
}
} // namespace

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
    g_guard.putBack = putBack;

    // A message box's label selects itself on focus and GTK deselects it at
    // once: a claim nobody sees. Without the first step there is no claim.
    GtkSettings* settings = gtk_settings_get_default();
    g_object_get(settings, "gtk-label-select-on-focus", &g_guard.labelSelectedOnFocus, nullptr);
    g_object_set(settings, "gtk-label-select-on-focus", FALSE, nullptr);

    g_guard.eventAfter = g_signal_lookup("event-after", GTK_TYPE_WIDGET);
    g_guard.hook = g_signal_add_emission_hook(g_guard.eventAfter, 0, AfterInput, nullptr, nullptr);
}

void StopGuardingTheClipboard()
{
    if (!GuardingTheClipboard())
        return;
    g_signal_remove_emission_hook(g_guard.eventAfter, g_guard.hook);
    if (g_guard.pending != 0)
        g_source_remove(g_guard.pending);
    g_object_set(gtk_settings_get_default(), "gtk-label-select-on-focus",
                 g_guard.labelSelectedOnFocus, nullptr);
    g_guard = Guard();
}

bool GuardingTheClipboard()
{
    return g_guard.hook != 0;
}

#endif
