#include "source_listing/GtkClipboardText.h"

// Works around wxGTK 3.2.2's clipboard: it offers each format as a data
// source of its own (a Wayland compositor keeps only the first), lists
// STRING it then refuses, and never hands the text to a clipboard manager.
#if defined(__WXGTK__) && defined(DRENLOW_WITH_GTK)

#include <wx/evtloop.h>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string>

namespace
{
// GTK serves UTF-8 text under this name on X11 and adds the MIME type
// text/plain;charset=utf-8 for it on Wayland; both carry the same bytes.
const GtkTargetEntry kTextTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, 0},
};

// The bytes GTK was handed last, until it either takes them over or not.
std::string* g_handedOver = nullptr;

void ServeText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer bytes)
{
    const std::string& text = *static_cast<std::string*>(bytes);
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(text.data()),
                           static_cast<gint>(text.size()));
}

void ForgetText(GtkClipboard*, gpointer bytes)
{
    if (bytes == g_handedOver)
        g_handedOver = nullptr;
    delete static_cast<std::string*>(bytes);
}

// Counts the selections the compositor announces to this program.
unsigned g_announced = 0;

void CountAnnouncement(GtkClipboard*, GdkEvent*, gpointer)
{
    ++g_announced;
}

#ifdef GDK_WINDOWING_WAYLAND
bool IsWayland(GdkDisplay* display)
{
    return GDK_IS_WAYLAND_DISPLAY(display);
}

// Without a primary-selection protocol GDK 3 empties the clipboard's list of
// served types whenever a widget claims PRIMARY, so later pastes get nothing.
// A message box claims it for an instant when it opens (its label selects
// itself on focus, then GTK deselects it); with that selection off, opening
// the box changes nothing a person sees and leaves the clipboard served.
void KeepMessageBoxesOffPrimary(GdkDisplay* display)
{
    if (gdk_wayland_display_query_registry(display, "zwp_primary_selection_device_manager_v1") ||
        gdk_wayland_display_query_registry(display, "gtk_primary_selection_device_manager"))
        return;
    g_object_set(gtk_settings_get_for_screen(gdk_display_get_default_screen(display)),
                 "gtk-label-select-on-focus", FALSE, nullptr);
}
#else
bool IsWayland(GdkDisplay*)
{
    return false;
}

void KeepMessageBoxesOffPrimary(GdkDisplay*) {}
#endif

// A Wayland compositor drops a selection it does not take without a word;
// one it takes it announces back to the focused client. A round trip brings
// that announcement in, and only clipboard events are handled while it is
// read, so no click or key can re-enter the program here.
bool CompositorTookIt(GdkDisplay* display, unsigned announcedBefore)
{
    gdk_display_sync(display);
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
    return g_announced != announcedBefore;
}
} // namespace

bool PutTextOnGtkClipboard(const wxString& text)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);

    static bool counting = false;
    if (!counting)
    {
        g_signal_connect(clipboard, "owner-change", G_CALLBACK(CountAnnouncement), nullptr);
        counting = true;
    }
    const unsigned announcedBefore = g_announced;

    const wxScopedCharBuffer utf8 = text.utf8_str();
    g_handedOver = new std::string(utf8.data(), utf8.length());
    const bool set = gtk_clipboard_set_with_data(clipboard, kTextTargets,
                                                 G_N_ELEMENTS(kTextTargets), ServeText,
                                                 ForgetText, g_handedOver);
    // On a refusal GTK has usually not taken the bytes; if it has, it has
    // already forgotten them.
    if (!set)
        delete g_handedOver;
    g_handedOver = nullptr;
    if (!set)
        return false;

    if (IsWayland(display))
    {
        KeepMessageBoxesOffPrimary(display);
        // No store at exit here: it upsets some versions of GNOME Shell.
        return CompositorTookIt(display, announcedBefore);
    }

    // GTK hands every storable clipboard to a running clipboard manager
    // when its outermost main loop ends, which is how wx's main loop ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return true;
}

#endif
