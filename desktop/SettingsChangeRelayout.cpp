// Works around wxGTK 3.2 keeping each control's best size, once measured,
// through a change of the desktop's font, text scale or theme. GTK restyles
// its widgets, but the sizers go on using the old sizes, so GTK allocates
// controls below their new minimum: labels are cut off and every check box
// prints gtk_box_gadget_distribute criticals. A font the program made from a
// control's default one (a smaller label, the source's monospace) is a
// font of its own to wx, which GTK's change never reaches.
// Upstream has no report of its own for this; the nearest, wxWidgets issue
// #25733 (no new layout when the DPI changes), is open. Not fixed as of
// wxWidgets 3.2.x.
// A single-line text field cannot simply be measured again: wxGTK 3.2.2
// takes part of its best height from the field's current allocation, so a
// field measured after it has been laid out comes out taller than the same
// field in a new window (and taller again at each new measure). Its size
// is taken from a new, not yet laid out twin instead. No upstream report
// found; not fixed as of wxWidgets 3.2.x.

#include "desktop/Desktop.h"

#ifdef DRENLOW_WITH_GTK

#include "desktop/WidgetState.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace
{
// A font the program makes from a control's default one, kept with the
// control's widget: how the default is had and what is made of it.
struct MadeFont
{
    wxVisualAttributes (*defaults)(wxWindowVariant);
    wxFont (*make)(wxFont);
};

struct Follower
{
    explicit Follower(wxTopLevelWindow* followed) : window(followed) {}
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;
    ~Follower()
    {
        for (gulong notification : notifications)
            g_signal_handler_disconnect(settings, notification);
        StopWaiting();
    }
    void StopWaiting()
    {
        if (settleSource != 0)
            g_source_remove(settleSource);
        settleSource = 0;
        if (clock != nullptr)
        {
            // GDK disposes of a closed window's frame clock, and of the
            // handler with it, before the window's widget is destroyed.
            if (g_signal_handler_is_connected(clock, afterPaint))
                g_signal_handler_disconnect(clock, afterPaint);
            g_object_unref(clock);
        }
        clock = nullptr;
    }

    wxTopLevelWindow* window;
    GtkSettings* settings = nullptr;
    std::vector<gulong> notifications;
    // Each widget of the window's controls, with the control it is part of.
    std::unordered_map<GtkWidget*, wxWindow*> controls;
    // From a change until it is done: before and after, a restyle leaves
    // the layout alone (a focus change restyles every widget for the
    // window's backdrop state).
    bool changed = false;
    // A followed widget restyled since the last measure.
    bool restyled = false;
    // Waiting for GTK to finish restyling and allocating the window: the
    // frame clock that is to paint it, or an idle while it has none.
    GdkFrameClock* clock = nullptr;
    gulong afterPaint = 0;
    guint settleSource = 0;
};

// The settings that change the size of text or of what GTK draws round it.
const char* const kSettings[] = {"notify::gtk-font-name", "notify::gtk-xft-dpi",
                                 "notify::gtk-theme-name"};

// The made font of a control made again from the control's default as it is
// now: GTK has taken the new setting by the time it is told, and a new
// widget of the control's kind shows the new default, where the control's
// own widget shows the font the program gave it. A multi-line text takes
// its new font by being filled again, which puts the caret at the end; it
// goes back where it was.
void MakeAgain(wxWindow* control, const MadeFont& font)
{
    const wxFont made = font.make(font.defaults(control->GetWindowVariant()).font);
    if (!made.IsOk() || made == control->GetFont())
        return;
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(control);
    const long caret = text != nullptr ? text->GetInsertionPoint() : 0;
    control->SetFont(made);
    if (text != nullptr)
        text->SetInsertionPoint(caret);
}

wxTextCtrl* SingleLineField(wxWindow* control)
{
    wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(control);
    return field != nullptr && field->IsSingleLine() ? field : nullptr;
}

// What a field of this style and font measures in a new window.
wxSize FreshFieldSize(const wxTextCtrl* field)
{
    wxTextCtrl* twin = new wxTextCtrl(field->GetParent(), wxID_ANY, wxString(),
                                      wxDefaultPosition, wxDefaultSize,
                                      field->GetWindowStyleFlag());
    twin->SetFont(field->GetFont());
    const wxSize size = twin->GetBestSize();
    twin->Destroy();
    return size;
}

// What a check box of this label, style, font and state measures in a new
// window.
wxSize FreshBoxSize(const wxCheckBox* box)
{
    wxCheckBox* twin = new wxCheckBox(box->GetParent(), wxID_ANY, box->GetLabel(),
                                      wxDefaultPosition, wxDefaultSize,
                                      box->GetWindowStyleFlag());
    twin->Set3StateValue(box->Get3StateValue());
    if (twin->GetFont() != box->GetFont())
        twin->SetFont(box->GetFont());
    const wxSize size = twin->GetBestSize();
    twin->Destroy();
    return size;
}

void SettleLater(Follower& follower);

// Once GTK has restyled and allocated the window, every control is
// measured again: one measured while GTK restyled it may not have had all
// of its new style yet. A check box is measured on a twin: after a change
// of the text scale its mark keeps its place from the old font metrics
// (GTK takes the mark's baseline from the box's own Pango context, whose
// metrics stay those of the old resolution), so the box stays a pixel off
// the height it has in a new window, however often it is measured. No
// upstream report found; not fixed as of GTK 3.24.38 with Pango 1.50.
// GTK goes on restyling for some frames after a change (a button's text
// grows through the theme's transition), so the change is done only once a
// measure after a frame that restyled nothing finds nothing to resize.
void Settle(Follower& follower)
{
    follower.StopWaiting();
    const bool restyled = follower.restyled;
    follower.restyled = false;
    std::map<std::pair<long, wxString>, wxSize> fresh;
    bool resized = false;
    for (wxWindow* child : follower.window->GetChildren())
    {
        const wxSize before = child->GetBestSize();
        wxSize now;
        if (wxTextCtrl* field = SingleLineField(child))
        {
            const std::pair<long, wxString> kind(field->GetWindowStyleFlag(),
                                                 field->GetFont().GetNativeFontInfoDesc());
            auto known = fresh.find(kind);
            if (known == fresh.end())
                known = fresh.emplace(kind, FreshFieldSize(field)).first;
            now = known->second;
        }
        else if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(child))
            now = FreshBoxSize(box);
        else
        {
            child->InvalidateBestSize();
            now = child->GetBestSize();
        }
        if (now != before)
        {
            child->CacheBestSize(now);
            resized = true;
        }
    }
    if (resized)
        follower.window->Layout();
    if (resized || restyled)
        SettleLater(follower);
    else
        follower.changed = false;
}

void SettleOncePainted(GdkFrameClock*, gpointer data)
{
    Settle(*static_cast<Follower*>(data));
}

gboolean OnIdle(gpointer data)
{
    Follower& follower = *static_cast<Follower*>(data);
    follower.settleSource = 0;
    Settle(follower);
    return G_SOURCE_REMOVE;
}

void SettleLater(Follower& follower)
{
    if (follower.clock != nullptr)
        return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(follower.window->GetHandle());
    if (clock == nullptr)
    {
        if (follower.settleSource == 0)
            follower.settleSource = g_idle_add(OnIdle, &follower);
        return;
    }
    if (follower.settleSource != 0)
        g_source_remove(follower.settleSource);
    follower.settleSource = 0;
    follower.clock = GDK_FRAME_CLOCK(g_object_ref(clock));
    follower.afterPaint =
        g_signal_connect(clock, "after-paint", G_CALLBACK(SettleOncePainted), &follower);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void OnSettingChanged(GObject*, GParamSpec*, gpointer data)
{
    Follower& follower = *static_cast<Follower*>(data);
    if (follower.window->IsBeingDeleted())
        return;
    follower.changed = true;
    for (wxWindow* child : follower.window->GetChildren())
    {
        const MadeFont* font = StateKeptWithWidget<MadeFont>(child->GetHandle());
        if (font != nullptr)
            MakeAgain(child, *font);
    }
    SettleLater(follower);
}

// GTK restyles a window's widgets and then allocates them, all in one go;
// each restyled widget of the window's controls comes here in between, once
// its own restyle is done (a label measured before that still has its old
// lines). A control whose natural size has changed lays the window out
// again before GTK allocates anything.
void OnRestyled(GtkWidget* widget, gpointer top)
{
    Follower* follower = StateKeptWithWidget<Follower>(GTK_WIDGET(top));
    if (follower == nullptr || !follower->changed || follower->window->IsBeingDeleted())
        return;
    const auto found = follower->controls.find(widget);
    if (found == follower->controls.end())
        return;
    follower->restyled = true;
    SettleLater(*follower);
    wxWindow* control = found->second;
    if (SingleLineField(control) != nullptr)
        return;
    const wxSize before = control->GetBestSize();
    control->InvalidateBestSize();
    if (control->GetBestSize() != before)
        follower->window->Layout();
}

void FollowWidget(Follower& follower, GtkWidget* widget, wxWindow* control)
{
    follower.controls.emplace(widget, control);
    // Connected to the window's widget as well: the handler goes with the
    // window, whichever of the two goes first.
    g_signal_connect_object(widget, "style-updated", G_CALLBACK(OnRestyled),
                            follower.window->GetHandle(), G_CONNECT_AFTER);
    if (GTK_IS_CONTAINER(widget))
    {
        struct Walk
        {
            Follower& follower;
            wxWindow* control;
        } walk{follower, control};
        // Internal children too: a check box's or a button's label.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                Walk& into = *static_cast<Walk*>(data);
                FollowWidget(into.follower, child, into.control);
            },
            &walk);
    }
}

void OnWindowDestroyed(GtkWidget* widget, gpointer data)
{
    LetGoOfWidget(widget, static_cast<Follower*>(data));
}
} // namespace

void MakeFontFromDefault(wxWindow* control, wxVisualAttributes (*defaults)(wxWindowVariant),
                         wxFont (*make)(wxFont))
{
    control->SetFont(make(control->GetFont()));
    KeepWithWidget(control->GetHandle(), new MadeFont{defaults, make});
}

void FollowDesktopSettings(wxTopLevelWindow* window)
{
    GtkWidget* top = window->GetHandle();
    Follower* follower = KeepWithWidget(top, new Follower(window));
    for (wxWindow* child : window->GetChildren())
        FollowWidget(*follower, child->GetHandle(), child);
    follower->settings = gtk_widget_get_settings(top);
    for (const char* setting : kSettings)
        follower->notifications.push_back(g_signal_connect(
            follower->settings, setting, G_CALLBACK(OnSettingChanged), follower));
    // The wx window goes before its widget, which others may hold on to.
    g_signal_connect(top, "destroy", G_CALLBACK(OnWindowDestroyed), follower);
}

#endif
