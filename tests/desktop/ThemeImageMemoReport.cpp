// A GTK module for the tests (GTK_MODULES=<this file>): whenever a top-level
// window is mapped or unmapped, and when the process gets SIGUSR1 (event
// "asked"), prints on stderr what the program's memo of the theme's images
// has done so far, as
//   theme image memo: <event> calls <n> served <n> entries <n> bytes <n>
// or "theme image memo: absent" in a program without it; and first, once,
//   theme image memo: release serves|stands aside
// as ThemeImageMemoReleases.h says the memo must on the running release.
#include "desktop/startup/ThemeImageMemo.h"
#include "ThemeImageMemoReleases.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace
{
using Query = void (*)(ThemeImageMemoCounts*);

void Report(const char* event)
{
    auto query = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "DrenlowThemeImageMemoCounts"));
    if (query == nullptr)
    {
        std::fprintf(stderr, "theme image memo: absent\n");
        return;
    }
    ThemeImageMemoCounts counts{};
    query(&counts);
    std::fprintf(stderr, "theme image memo: %s calls %lu served %lu entries %lu bytes %lu\n", event,
                 counts.calls, counts.served, counts.entries, counts.bytes);
    std::fflush(stderr);
}

gboolean OnMapChange(GSignalInvocationHint* hint, guint, const GValue* values, gpointer)
{
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (GTK_IS_WINDOW(object) &&
        gtk_window_get_window_type(GTK_WINDOW(object)) == GTK_WINDOW_TOPLEVEL)
        Report(g_signal_name(hint->signal_id));
    return TRUE;
}

gboolean OnAsked(gpointer)
{
    Report("asked");
    return G_SOURCE_CONTINUE;
}
} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
    std::fprintf(stderr, "theme image memo: release %s\n",
                 ThemeImageMemoServesHere() ? "serves" : "stands aside");
    g_type_class_ref(GTK_TYPE_WIDGET);
    for (const char* signal : {"map", "unmap"})
        g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, OnMapChange,
                                   nullptr, nullptr);
    // Below the redraw's priority: a restyle already asked for comes first.
    GSource* asked = g_unix_signal_source_new(SIGUSR1);
    g_source_set_priority(asked, G_PRIORITY_DEFAULT_IDLE);
    g_source_set_callback(asked, OnAsked, nullptr, nullptr);
    g_source_attach(asked, nullptr);
    g_source_unref(asked);
}
