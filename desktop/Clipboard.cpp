// The program's copy on the desktop's clipboard: offered as the text alone,
// counted as done only once the desktop holds it, kept after the program
// exits, and kept through a selection in the program's own fields.

#include "desktop/Desktop.h"
#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#include <wx/evtloop.h>
#include <wx/module.h>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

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

// The process's one clipboard: the latest copy, for as long as GTK keeps it;
// the same copy once the desktop has shown it holds it, until another
// program's copy takes its place; and, where a claim of PRIMARY empties the
// clipboard, the guard that puts the held copy back after each selection.
class Clipboard
{
public:
    static Clipboard& Get()
    {
        static Clipboard clipboard;
        return clipboard;
    }

    bool Put(const wxString& text);

    // Where a selection empties the clipboard, each field and text view of
    // the window is watched for one.
    void Watch(GtkWidget* window)
    {
        if (!PrimaryClaimsEmptyIt())
            return;
        // The handlers go with the window.
        WidgetPiece* watch = new WidgetPiece(window);
        ForEachWidget(window, [watch](GtkWidget* widget) {
            if (GTK_IS_ENTRY(widget) || GTK_IS_TEXT_VIEW(widget))
                watch->Connect(widget, "event-after", G_CALLBACK(AfterInput));
        });
    }

    // The application ends; the text stays with GTK, which frees it with
    // the clipboard.
    void End()
    {
        StopGuarding();
        held_ = nullptr;
    }

private:
    Copy* NewCopy(std::string text)
    {
        return new Copy{std::move(text), std::to_string(getpid()) + "-" + std::to_string(++made_)};
    }

    static void ServeCopy(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data)
    {
        const Copy& copy = *static_cast<Copy*>(data);
        const GdkAtom target = gtk_selection_data_get_target(selection);
        const std::string& bytes =
            target == gdk_atom_intern_static_string(kCopyTokenType) ? copy.token : copy.text;
        gtk_selection_data_set(selection, target, 8,
                               reinterpret_cast<const guchar*>(bytes.data()),
                               static_cast<gint>(bytes.size()));
    }

    static void ForgetCopy(GtkClipboard*, gpointer data)
    {
        Clipboard& clipboard = Get();
        if (data == clipboard.latest_)
            clipboard.latest_ = nullptr;
        if (data == clipboard.held_)
        {
            clipboard.held_ = nullptr;
            // Another program's copy took the clipboard.
            if (!clipboard.replacing_)
                clipboard.StopGuarding();
        }
        delete static_cast<Copy*>(data);
    }

    // True when GTK owns the clipboard with the copy, which it then keeps
    // until it calls ForgetCopy.
    bool HandOver(GtkClipboard* clipboard, Copy* copy)
    {
        const bool wayland = OnWayland(gtk_clipboard_get_display(clipboard));
        latest_ = copy;
        replacing_ = true;
        const bool set = gtk_clipboard_set_with_data(
            clipboard, wayland ? kWaylandTargets : kTextTargets,
            wayland ? G_N_ELEMENTS(kWaylandTargets) : G_N_ELEMENTS(kTextTargets), ServeCopy,
            ForgetCopy, copy);
        replacing_ = false;
        // On a refusal GTK has usually not taken the copy; if it has, it has
        // already forgotten it.
        if (!set)
        {
            delete latest_;
            latest_ = nullptr;
        }
        return set;
    }

    bool CompositorOffersOurCopy(GdkDisplay* display, const std::string& token);

    // GDK 3 keeps one list of the types it serves for all of its selections
    // where the compositor has no primary selection protocol (weston), and a
    // widget's claim of PRIMARY clears it, so pastes of the copy get nothing.
    // No upstream report found; GTK 3.24.38 and 3.24.49.
    static bool PrimaryClaimsEmptyIt()
    {
#ifdef GDK_WINDOWING_WAYLAND
        GdkDisplay* display = gdk_display_get_default();
        if (!OnWayland(display))
            return false;
        return !gdk_wayland_display_query_registry(display,
                                                   "zwp_primary_selection_device_manager_v1") &&
               !gdk_wayland_display_query_registry(display, "gtk_primary_selection_device_manager");
#else
        return false;
#endif
    }

    void StartGuarding()
    {
        if (guarding_)
            return;
        // A message box's label selects itself on focus and GTK deselects it
        // at once: a claim nobody sees. Without the first step there is no
        // claim. The setting is the process's own, and goes back as the guard
        // ends.
        GtkSettings* settings = gtk_settings_get_default();
        g_object_get(settings, "gtk-label-select-on-focus", &labelSelectedOnFocus_, nullptr);
        g_object_set(settings, "gtk-label-select-on-focus", FALSE, nullptr);
        guarding_ = true;
    }

    // Undoes all of it: the setting and a put-back still to come.
    void StopGuarding()
    {
        if (!guarding_)
            return;
        if (pending_ != 0)
            g_source_remove(pending_);
        pending_ = 0;
        g_object_set(gtk_settings_get_default(), "gtk-label-select-on-focus",
                     labelSelectedOnFocus_, nullptr);
        guarding_ = false;
    }

    // A click or a key that leaves text selected in the field or text view
    // it went to (a key reaches the window's focus through the window) has
    // made GTK claim PRIMARY. The put-back waits for the event to be handled
    // in full, and it comes only after input, whose serial the compositor
    // takes as newer than the last copy's.
    static void AfterInput(GtkWidget* widget, GdkEvent* event, gpointer)
    {
        Clipboard& clipboard = Get();
        if (clipboard.guarding_ && clipboard.pending_ == 0 &&
            (event->type == GDK_BUTTON_RELEASE || event->type == GDK_KEY_PRESS) &&
            HoldsSelection(widget))
            clipboard.pending_ = g_idle_add(PutBackNow, nullptr);
    }

    static gboolean PutBackNow(gpointer)
    {
        Clipboard& clipboard = Get();
        clipboard.pending_ = 0;
        if (clipboard.guarding_)
            clipboard.PutHeldTextBack();
        return G_SOURCE_REMOVE;
    }

    // Offers the held text afresh, as a new copy of the same bytes.
    void PutHeldTextBack()
    {
        if (held_ == nullptr)
            return;
        Copy* again = NewCopy(held_->text);
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (HandOver(clipboard, again))
            held_ = again;
        else
            StopGuarding();
    }

    unsigned made_ = 0;
    Copy* latest_ = nullptr;
    Copy* held_ = nullptr;
    // Set while this program replaces its own text, which is no loss of it.
    bool replacing_ = false;
    bool guarding_ = false;
    guint pending_ = 0;
    gboolean labelSelectedOnFocus_ = TRUE;
};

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
// leaves GDK. No upstream report found; GTK 3.24.38 and 3.24.49.
bool Clipboard::CompositorOffersOurCopy(GdkDisplay* display, const std::string& token)
{
    // The announcement of a selection taken at once comes before the answer
    // to this round trip.
    gdk_display_sync(display);
    HandleClipboardEvents();
    if (latest_ == nullptr)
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
    return read.done && read.bytes == token && latest_ != nullptr && latest_->token == token;
}

// In place of wxGTK's own copy, which makes a GTK data source per format,
// offers the legacy STRING target (whose Latin-1 conversion GTK refuses for
// this text) and on Wayland says a copy the compositor dropped is done:
// https://github.com/wxWidgets/wxWidgets/issues/24391, mended in part for
// 3.2.5; 3.2.8 still offers STRING, and CR LF line ends on Wayland.
bool Clipboard::Put(const wxString& text)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);

    // Whatever becomes of this copy, the text held so far is being
    // replaced, and no put-back of it may come while this one is checked.
    held_ = nullptr;
    StopGuarding();

    const wxScopedCharBuffer utf8 = text.utf8_str();
    Copy* copy = NewCopy(std::string(utf8.data(), utf8.length()));
    const std::string token = copy->token;
    if (!HandOver(clipboard, copy))
        return false;

    if (OnWayland(display))
    {
        // No store at exit here: a store's second announcement crashed
        // GNOME Shell, https://github.com/wxWidgets/wxWidgets/issues/24707
        // (mended in mutter 46.1).
        // GTK may forget the copy during the check (another program's copy
        // takes the clipboard), so it counts as held only if GTK still has
        // it after it.
        if (!CompositorOffersOurCopy(display, token))
            return false;
        held_ = latest_;
        if (PrimaryClaimsEmptyIt())
            StartGuarding();
        return true;
    }

    // GTK hands every storable clipboard to a running clipboard manager
    // when its outermost main loop ends, which is how wx's main loop ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return true;
}

// The guard lasts no longer than the application.
class ClipboardModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override { Clipboard::Get().End(); }

private:
    wxDECLARE_DYNAMIC_CLASS(ClipboardModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(ClipboardModule, wxModule);
} // namespace

bool PutTextOnClipboard(const wxString& text)
{
    return Clipboard::Get().Put(text);
}

void WatchSelectionsIn(wxTopLevelWindow* window)
{
    Clipboard::Get().Watch(window->GetHandle());
}

#endif
