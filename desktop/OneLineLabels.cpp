// Works around wxGTK 3.2.2 turning on GTK's line wrapping for every static
// text, and again after each best-size query: a label the window gives less
// width than its text needs wraps into a second line below the one-line box
// the sizer made for it, where nothing of it shows (the version label under
// an 11-point desktop font lost the room's address so). No upstream report
// found; seen in wxWidgets 3.2.2 and 3.2.8 (Debian 12 and 13).

#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#include <wx/stattext.h>

#include <gtk/gtk.h>

namespace
{
// The label stays one line: text that does not fit runs to the label's end
// and is cut there, as any control too wide for the window is.
void OnWrapChanged(GObject* label, GParamSpec*, gpointer)
{
    if (gtk_label_get_line_wrap(GTK_LABEL(label)))
        gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
}
}

void KeepLabelsOnOneLine(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        wxStaticText* text = dynamic_cast<wxStaticText*>(child);
        if (text == nullptr || !GTK_IS_LABEL(text->GetHandle()))
            continue;
        GtkWidget* label = text->GetHandle();
        gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
        g_signal_connect(label, "notify::wrap", G_CALLBACK(OnWrapChanged), nullptr);
    }
}

#endif
