// After a change of the desktop's font, text scale or theme the window is
// laid out again as if it had opened with the new settings, and its static
// texts stay one line throughout.

#include "desktop/Desktop.h"

#ifdef DRENLOW_WITH_GTK

#include "desktop/Support.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <map>
#include <unordered_map>

namespace
{
// A font the program makes from a control's default one, kept with the
// control's widget: how the default is had and what is made of it. To wx it
// is a font of the control's own, which GTK's change never reaches.
struct MadeFont
{
    wxVisualAttributes (*defaults)(wxWindowVariant);
    wxFont (*make)(wxFont);
};
const char* const kMadeFont = "drenlow-made-font";

// The window's layout, made again after each change of the settings.
class Relayout : public WidgetPiece
{
public:
    explicit Relayout(wxTopLevelWindow* followed) : WidgetPiece(followed->GetHandle()), window(followed)
    {
    }
    ~Relayout() override { StopWaiting(); }
    void StopWaiting()
    {
        if (settleSource != 0)
            g_source_remove(settleSource);
        settleSource = 0;
        if (afterPaint != 0)
            Disconnect(afterPaint);
        afterPaint = 0;
    }

    wxTopLevelWindow* window;
    // Each widget of the window's controls, with the control it is part of.
    std::unordered_map<GtkWidget*, wxWindow*> controls;
    // From a change until it is done: before and after, a restyle leaves
    // the layout alone (a focus change restyles every widget for the
    // window's backdrop state).
    bool changing = false;
    // A followed widget restyled since the last measure.
    bool restyled = false;
    // Measures since the change.
    int rounds = 0;
    // Waiting for GTK to finish restyling and allocating the window: the
    // handler on the frame clock that is to paint it, or an idle while it
    // has none.
    gulong afterPaint = 0;
    guint settleSource = 0;
};

// The settings that change the size of text or of what GTK draws round it.
const char* const kSettings[] = {"notify::gtk-font-name", "notify::gtk-xft-dpi",
                                 "notify::gtk-theme-name"};

// The line a reader had at the top of a text view before it was filled
// again, put back there once the view has measured every line in the new
// font; it lets go then, or goes with the view.
class TopLine : public WidgetPiece
{
public:
    TopLine(GtkTextView* view, int offset) : WidgetPiece(GTK_WIDGET(view)), view_(view)
    {
        if (TopLine* earlier = Of(view))
            earlier->LetGo();
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
        GtkTextIter line;
        gtk_text_buffer_get_iter_at_offset(buffer, &line, offset);
        mark_ = GTK_TEXT_MARK(
            g_object_ref(gtk_text_buffer_create_mark(buffer, nullptr, &line, TRUE)));
        // Near the line while GTK measures the lines in the new font, which
        // it does bit by bit in idle time.
        gtk_text_view_scroll_to_mark(view, mark_, 0.0, TRUE, 0.0, 0.0);
        // Once every line is measured, and after wx, which then shows the
        // caret.
        idle_ = g_idle_add_full(GTK_TEXT_VIEW_PRIORITY_VALIDATE + 2, OnMeasured, this, nullptr);
        g_object_set_data(G_OBJECT(view), kKey, this);
    }
    ~TopLine() override
    {
        if (idle_ != 0)
            g_source_remove(idle_);
        g_object_set_data(G_OBJECT(view_), kKey, nullptr);
        if (!gtk_text_mark_get_deleted(mark_))
            gtk_text_buffer_delete_mark(gtk_text_mark_get_buffer(mark_), mark_);
        g_object_unref(mark_);
    }

    // The first character of the line at the top of the view, or of the
    // line still to be put back there: until then the view shows where GTK
    // is.
    static int Read(GtkTextView* view)
    {
        GtkTextIter line;
        if (TopLine* kept = Of(view))
            gtk_text_buffer_get_iter_at_mark(gtk_text_mark_get_buffer(kept->mark_), &line,
                                             kept->mark_);
        else
        {
            GdkRectangle seen;
            gtk_text_view_get_visible_rect(view, &seen);
            gtk_text_view_get_line_at_y(view, &line, seen.y, nullptr);
        }
        return gtk_text_iter_get_offset(&line);
    }

private:
    static constexpr const char* kKey = "drenlow-top-line";

    static TopLine* Of(GtkTextView* view)
    {
        return static_cast<TopLine*>(g_object_get_data(G_OBJECT(view), kKey));
    }

    static gboolean OnMeasured(gpointer data)
    {
        TopLine* top = static_cast<TopLine*>(data);
        top->idle_ = 0;
        top->PutBack();
        top->LetGo();
        return G_SOURCE_REMOVE;
    }

    void PutBack()
    {
        if (gtk_text_mark_get_deleted(mark_))
            return;
        GtkTextIter line;
        gtk_text_buffer_get_iter_at_mark(gtk_text_mark_get_buffer(mark_), &line, mark_);
        int y = 0;
        int height = 0;
        gtk_text_view_get_line_yrange(view_, &line, &y, &height);
        // The adjustment counts the view's top margin as well.
        GdkRectangle seen;
        gtk_text_view_get_visible_rect(view_, &seen);
        GtkAdjustment* vertical = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view_));
        // Set, not scrolled to: GTK's scroll glides there, and a line
        // measured on the way stops it short.
        gtk_adjustment_set_value(vertical, gtk_adjustment_get_value(vertical) - seen.y + y);
    }

    GtkTextView* view_;
    GtkTextMark* mark_ = nullptr;
    guint idle_ = 0;
};

// The made font of a control made again from the control's default as it is
// now: GTK has taken the new setting by the time it is told, and a new
// widget of the control's kind shows the new default, where the control's
// own widget shows the font the program gave it. A multi-line text takes
// its new font by being filled again, which puts the caret at the end and
// the view at the caret; the caret goes back where it was, and the view to
// the line the reader had at its top. No upstream report found; wxWidgets
// 3.2.2 and 3.2.8.
void MakeAgain(wxWindow* control, const MadeFont& font)
{
    const wxFont made = font.make(font.defaults(control->GetWindowVariant()).font);
    if (!made.IsOk() || made == control->GetFont())
        return;
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(control);
    const long caret = text != nullptr ? text->GetInsertionPoint() : 0;
    GtkTextView* view = text != nullptr && text->IsMultiLine()
                            ? GTK_TEXT_VIEW(text->GetConnectWidget())
                            : nullptr;
    const int top = view != nullptr ? TopLine::Read(view) : 0;
    control->SetFont(made);
    if (text != nullptr)
        text->SetInsertionPoint(caret);
    if (view != nullptr)
        new TopLine(view, top);
}

wxTextCtrl* SingleLineField(wxWindow* control)
{
    wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(control);
    return field != nullptr && field->IsSingleLine() ? field : nullptr;
}

// A change took up to 7 measures on Debian 12 and 13 on a quiet machine,
// and 15 with six font-change tests at once (Debian 13).
constexpr int kMostRounds = 30;

void MeasureAfterNextFrame(Relayout& relayout);

// Once GTK has restyled and allocated the window, every control is
// measured again: one measured while GTK restyled it may not have had all
// of its new style yet. GTK goes on restyling for some frames after a
// change (a button's text grows through the theme's transition), so the
// change is done once a measure after a frame that restyled nothing finds
// nothing to resize, or after kMostRounds measures: a theme that never
// stops restyling (an endless animation) would have every control measured
// at every frame.
void MeasureAgain(Relayout& relayout)
{
    relayout.StopWaiting();
    const bool restyled = relayout.restyled;
    relayout.restyled = false;
    ++relayout.rounds;
    std::map<std::pair<long, wxString>, wxSize> fresh;
    bool resized = false;
    // The twins join the window's children while they are measured.
    for (wxWindow* child : ControlsOf(relayout.window))
    {
        const wxSize before = child->GetBestSize();
        wxSize now;
        if (wxTextCtrl* field = SingleLineField(child))
        {
            const std::pair<long, wxString> kind(field->GetWindowStyleFlag(),
                                                 field->GetFont().GetNativeFontInfoDesc());
            auto known = fresh.find(kind);
            if (known == fresh.end())
                known = fresh.emplace(kind, FreshBestSize(field)).first;
            now = known->second;
        }
        else
            now = FreshBestSize(child);
        if (now != before)
        {
            child->CacheBestSize(now);
            resized = true;
        }
    }
    if (resized)
        relayout.window->Layout();
    if ((resized || restyled) && relayout.rounds < kMostRounds)
        MeasureAfterNextFrame(relayout);
    else
        relayout.changing = false;
}

void MeasureOncePainted(GdkFrameClock*, gpointer data)
{
    MeasureAgain(*static_cast<Relayout*>(data));
}

gboolean OnIdle(gpointer data)
{
    Relayout& relayout = *static_cast<Relayout*>(data);
    relayout.settleSource = 0;
    MeasureAgain(relayout);
    return G_SOURCE_REMOVE;
}

void MeasureAfterNextFrame(Relayout& relayout)
{
    if (relayout.afterPaint != 0)
        return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(relayout.window->GetHandle());
    if (clock == nullptr)
    {
        if (relayout.settleSource == 0)
            relayout.settleSource = g_idle_add(OnIdle, &relayout);
        return;
    }
    if (relayout.settleSource != 0)
        g_source_remove(relayout.settleSource);
    relayout.settleSource = 0;
    relayout.afterPaint = relayout.Connect(clock, "after-paint", G_CALLBACK(MeasureOncePainted));
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void OnSettingChanged(GObject*, GParamSpec*, gpointer data)
{
    Relayout& relayout = *static_cast<Relayout*>(data);
    if (relayout.window->IsBeingDeleted())
        return;
    relayout.changing = true;
    relayout.rounds = 0;
    for (wxWindow* child : ControlsOf(relayout.window))
    {
        const MadeFont* font = static_cast<const MadeFont*>(
            g_object_get_data(G_OBJECT(child->GetHandle()), kMadeFont));
        if (font != nullptr)
            MakeAgain(child, *font);
    }
    MeasureAfterNextFrame(relayout);
}

// GTK restyles a window's widgets and then allocates them, all in one go;
// each restyled widget of the window's controls comes here in between, once
// its own restyle is done (a label measured before that still has its old
// lines). A control whose natural size has changed lays the window out
// again before GTK allocates anything.
void OnRestyled(GtkWidget* widget, gpointer data)
{
    Relayout* relayout = static_cast<Relayout*>(data);
    if (!relayout->changing || relayout->window->IsBeingDeleted())
        return;
    const auto found = relayout->controls.find(widget);
    if (found == relayout->controls.end())
        return;
    relayout->restyled = true;
    MeasureAfterNextFrame(*relayout);
    wxWindow* control = found->second;
    if (SingleLineField(control) != nullptr)
        return;
    const wxSize before = control->GetBestSize();
    control->InvalidateBestSize();
    if (control->GetBestSize() != before)
        relayout->window->Layout();
}

// Each widget of the control, internal ones too (a check box's or a
// button's label).
void FollowWidgets(Relayout& relayout, wxWindow* control)
{
    ForEachWidget(control->GetHandle(), [&relayout, control](GtkWidget* widget) {
        relayout.controls[widget] = control;
        relayout.Connect(widget, "style-updated", G_CALLBACK(OnRestyled), true);
    });
}

// The label stays one line: text that does not fit runs to the label's end
// and is cut there, as any control too wide for the window is.
void OnWrapChanged(GObject* label, GParamSpec*, gpointer)
{
    if (gtk_label_get_line_wrap(GTK_LABEL(label)))
        gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
}

// wxGTK turns GTK's line wrapping on for every static text, and again after
// each best-size query, so a label given less width than its text wraps
// into a second line below its one-line box, where nothing of it shows. No
// upstream report found; wxWidgets 3.2.2 and 3.2.8.
void KeepOnOneLine(Relayout& relayout, wxWindow* control)
{
    wxStaticText* text = dynamic_cast<wxStaticText*>(control);
    if (text == nullptr || !GTK_IS_LABEL(text->GetHandle()))
        return;
    GtkWidget* label = text->GetHandle();
    gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
    relayout.Connect(label, "notify::wrap", G_CALLBACK(OnWrapChanged));
}
} // namespace

void MakeFontFromDefault(wxWindow* control, wxVisualAttributes (*defaults)(wxWindowVariant),
                         wxFont (*make)(wxFont))
{
    control->SetFont(make(control->GetFont()));
    g_object_set_data_full(G_OBJECT(control->GetHandle()), kMadeFont, new MadeFont{defaults, make},
                           [](gpointer font) { delete static_cast<MadeFont*>(font); });
}

// wxGTK 3.2 keeps each control's best size through a change of the
// desktop's settings, so GTK allocates controls below their new minimum;
// nearest report https://github.com/wxWidgets/wxWidgets/issues/25733 (open;
// wxWidgets 3.2.2 and 3.2.8).
void FollowDesktopSettings(wxTopLevelWindow* window)
{
    // It goes with the window's widget.
    Relayout* relayout = new Relayout(window);
    for (wxWindow* control : ControlsOf(window))
    {
        FollowWidgets(*relayout, control);
        KeepOnOneLine(*relayout, control);
    }
    for (const char* setting : kSettings)
        relayout->Connect(gtk_widget_get_settings(window->GetHandle()), setting,
                          G_CALLBACK(OnSettingChanged));
}

#endif
