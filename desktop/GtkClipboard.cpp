#include "desktop/Desktop.h"
#include "desktop/Support.h"

// Works around wxGTK 3.2.2's clipboard: it makes a GTK data source per
// format, offers the legacy STRING target (whose Latin-1 conversion GTK
// refuses for this text), and on Wayland reports a copy the compositor
// dropped as done. wxWidgets #24391, mended by #24423 and #24505 in
// wxWidgets 3.2.5 (Debian 13 has 3.2.8, whose Wayland copy still ends lines
// with CR LF in text/plain;charset=utf-8 and offers the legacy STRING); the
// refusal is not reported in 3.2.8 either.
// On Wayland it proves a copy taken by reading a short token back through
// the compositor, not the text: GDK 3.24 answers a read of this program's
// own selection with one blocking write, which hangs a text longer than a
// pipe holds (no upstream report found; seen in GTK 3.24.38 and 3.24.49).
#ifdef DRENLOW_WITH_GTK

#include <wx/evtloop.h>
#include <wx/module.h>

#include <gtk/gtk.h>

#include "DrenlowConfig.h"

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// GTK serves UTF-8 text under this name on X11 and adds the MIME type
// text/plain;charset=utf-8 for it on Wayland; both carry the same bytes.
const GtkTargetEntry kTextTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, 0},
};
// On Wayland each copy also carries a short token of its own under a type
// no paste asks for, by which the program knows its copy in the selection
// the compositor announces (see CompositorOffersOurCopy).
const char kCopyTokenType[] = "application/x-" DRENLOW_APP_ID "-copy";
const GtkTargetEntry kWaylandTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, 0},
    {const_cast<gchar*>(kCopyTokenType), 0, 0},
};

// One copy: its bytes, and the token no other copy has, not even one of
// another instance of the program (process id, then a count).
struct Copy
{
    std::string text;
    std::string token;
};

Copy* NewCopy(std::string text)
{
    static unsigned made = 0;
    return new Copy{std::move(text), std::to_string(getpid()) + "-" + std::to_string(++made)};
}

// The latest copy, for as long as GTK keeps it; and the same copy once the
// desktop has shown it holds it, until it lets it go.
Copy* g_latest = nullptr;
Copy* g_held = nullptr;
// Set while this program replaces its own text, which is no loss of it.
bool g_replacing = false;

void ServeCopy(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data)
{
    const Copy& copy = *static_cast<Copy*>(data);
    const GdkAtom target = gtk_selection_data_get_target(selection);
    const std::string& bytes =
        target == gdk_atom_intern_static_string(kCopyTokenType) ? copy.token : copy.text;
    gtk_selection_data_set(selection, target, 8, reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
}

void ForgetCopy(GtkClipboard*, gpointer data)
{
    if (data == g_latest)
        g_latest = nullptr;
    if (data == g_held)
    {
        g_held = nullptr;
        // Another program's copy took the clipboard.
        if (!g_replacing)
            StopGuardingTheClipboard();
    }
    delete static_cast<Copy*>(data);
}

// True when GTK owns the clipboard with the copy, which it then keeps until
// it calls ForgetCopy.
bool HandOver(GtkClipboard* clipboard, Copy* copy)
{
    const bool wayland = OnWayland(gtk_clipboard_get_display(clipboard));
    g_latest = copy;
    g_replacing = true;
    const bool set = gtk_clipboard_set_with_data(
        clipboard, wayland ? kWaylandTargets : kTextTargets,
        wayland ? G_N_ELEMENTS(kWaylandTargets) : G_N_ELEMENTS(kTextTargets), ServeCopy,
        ForgetCopy, copy);
    g_replacing = false;
    // On a refusal GTK has usually not taken the copy; if it has, it has
    // already forgotten it.
    if (!set)
    {
        delete g_latest;
        g_latest = nullptr;
    }
    return set;
}

// What a read of the clipboard through the compositor brought.
struct ReadBack
{
    bool done = false;
    std::string bytes;
};

gboolean TakeReadBack(GtkWidget* widget, GdkEventSelection* event, gpointer data)
{
    ReadBack& read = *static_cast<ReadBack*>(data);
    read.done = true;
    if (event->property == GDK_NONE)
        return TRUE;
    guchar* bytes = nullptr;
    GdkAtom type = GDK_NONE;
    gint format = 0;
    const gint length =
        gdk_selection_property_get(gtk_widget_get_window(widget), &bytes, &type, &format);
    if (bytes != nullptr && length > 0)
        read.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    g_free(bytes);
    return TRUE;
}

// Delivers only clipboard events, so no click or key can re-enter the
// program here.
void HandleClipboardEvents()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
}

// The person's input and a close of a window, held back while the program
// waits for an answer inside a click, so that nothing re-enters it; the
// rest (painting, the compositor's configures, the accessibility bus) goes
// on.
void HoldBackInput(GdkEvent* event, gpointer data)
{
    switch (event->type)
    {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_DELETE:
        static_cast<std::vector<GdkEvent*>*>(data)->push_back(gdk_event_copy(event));
        break;
    default:
        gtk_main_do_event(event);
    }
}

gboolean OnDeadline(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// Runs the main loop until done() holds or the deadline passes, sleeping
// until something comes; the input held back meanwhile comes after.
template <typename Done>
void WaitInMainLoop(GdkDisplay* display, unsigned deadlineMs, Done done)
{
    bool expired = false;
    const guint deadline = g_timeout_add(deadlineMs, OnDeadline, &expired);
    std::vector<GdkEvent*> held;
    gdk_event_handler_set(HoldBackInput, &held, nullptr);
    while (!done() && !expired)
    {
        gdk_display_flush(display);
        g_main_context_iteration(nullptr, TRUE);
    }
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                          nullptr);
    if (!expired)
        g_source_remove(deadline);
    for (GdkEvent* event : held)
    {
        gdk_display_put_event(display, event);
        gdk_event_free(event);
    }
}

// A Wayland compositor drops a selection it does not take without a word;
// one it takes it announces back to the focused client, as it announces
// any other client's. GDK 3 reports each announcement alike (owner-change
// with no owner) and answers this program's own clipboard reads from its
// own data, so the copy counts as taken only when the selection the
// compositor now offers, read through the compositor, carries this copy's
// token, which only this copy's data source serves.
// The token, not the text, is read back: this thread serves the read, and
// GDK 3.24 (gdk/wayland/gdkselection-wayland.c, async_write_data_write)
// writes the whole answer with g_output_stream_write_async to the pipe the
// compositor hands over, which is blocking, so GLib's write blocks until a
// reader takes all but a pipe's buffer (64 KiB) of it. Here that reader is
// this thread: a text longer than the buffer hung the copy. A token of a
// few bytes fits in any pipe, whatever the text's length; GDK offers no way
// to make that pipe non-blocking or larger, since its descriptor never
// leaves GDK. Seen in GTK 3.24.38 and 3.24.49.
bool CompositorOffersOurCopy(GdkDisplay* display, const std::string& token)
{
    // The announcement of a selection taken at once comes before the answer
    // to this round trip.
    gdk_display_sync(display);
    HandleClipboardEvents();
    if (g_latest == nullptr)
        return false;

    GtkWidget* reader = gtk_invisible_new_for_screen(gdk_display_get_default_screen(display));
    gtk_widget_realize(reader);
    ReadBack read;
    const gulong taken =
        g_signal_connect(reader, "selection-notify-event", G_CALLBACK(TakeReadBack), &read);
    gdk_selection_convert(gtk_widget_get_window(reader), GDK_SELECTION_CLIPBOARD,
                          gdk_atom_intern_static_string(kCopyTokenType), GDK_CURRENT_TIME);
    // Both ends of the transfer are this program's own main loop when the
    // offer is its own; another program may answer slowly or never.
    WaitInMainLoop(display, 2000, [&read] { return read.done; });
    g_signal_handler_disconnect(reader, taken);
    gtk_widget_destroy(reader);
    return read.done && read.bytes == token && g_latest != nullptr && g_latest->token == token;
}

// Offers the held text afresh, as a new copy of the same bytes.
void PutHeldTextBack()
{
    if (g_held == nullptr)
        return;
    Copy* again = NewCopy(g_held->text);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (HandOver(clipboard, again))
        g_held = again;
    else
        StopGuardingTheClipboard();
}

// The guard lasts no longer than the application; the text stays with GTK,
// which frees it with the clipboard.
class ClipboardStateModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        StopGuardingTheClipboard();
        g_held = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(ClipboardStateModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(ClipboardStateModule, wxModule);
} // namespace

bool PutTextOnClipboard(const wxString& text)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);

    // Whatever becomes of this copy, the text held so far is being
    // replaced, and no put-back of it may come while this one is checked.
    g_held = nullptr;
    StopGuardingTheClipboard();

    const wxScopedCharBuffer utf8 = text.utf8_str();
    Copy* copy = NewCopy(std::string(utf8.data(), utf8.length()));
    const std::string token = copy->token;
    if (!HandOver(clipboard, copy))
        return false;

    if (OnWayland(display))
    {
        // No store at exit here: a store's second announcement crashed
        // GNOME Shell (wxWidgets #24707; mended in mutter 46.1).
        // GTK may forget the copy during the check (another program's copy
        // takes the clipboard), so it counts as held only if GTK still has
        // it after it.
        if (!CompositorOffersOurCopy(display, token))
            return false;
        g_held = g_latest;
        if (PrimaryClaimsEmptyTheClipboard())
            StartGuardingTheClipboard(PutHeldTextBack);
        return true;
    }

    // GTK hands every storable clipboard to a running clipboard manager
    // when its outermost main loop ends, which is how wx's main loop ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return true;
}

#endif
