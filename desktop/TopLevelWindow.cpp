#include "desktop/Desktop.h"
#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#include "DrenlowConfig.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

void NameProgramForDesktop()
{
    // wxGTK 3.2 leaves GTK's program name, and so the Wayland app id, at the
    // executable's name; nearest report https://github.com/wxWidgets/wxWidgets/issues/25594
    // (open; wxWidgets 3.2.2 and 3.2.8).
    g_set_prgname(DRENLOW_APP_ID);
}

namespace
{
// wxGTK ties no field to the static text before it and offers no
// accessibility interface of its own, so a screen reader announces a bare
// "text". No upstream report found; wxWidgets 3.2.2 and 3.2.8.
// The controls come in creation order, which is the order a person reads
// the window in: each label or core box just before its field.
void NameFieldsForScreenReaders(wxWindow* window)
{
    wxWindow* previous = nullptr;
    for (wxWindow* control : ControlsOf(window))
    {
        wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(control);
        GtkWidget* entry = field != nullptr ? FindWidget(field->GetHandle(), GTK_TYPE_ENTRY) : nullptr;
        if (entry != nullptr && previous != nullptr)
        {
            AtkObject* fieldAccessible = gtk_widget_get_accessible(entry);
            if (wxStaticText* label = dynamic_cast<wxStaticText*>(previous))
            {
                AtkObject* labelAccessible =
                    gtk_widget_get_accessible(label->GetHandle());
                atk_object_set_name(fieldAccessible, label->GetLabel().utf8_str());
                atk_object_add_relationship(fieldAccessible, ATK_RELATION_LABELLED_BY,
                                            labelAccessible);
                atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR,
                                            fieldAccessible);
            }
            else if (wxCheckBox* core = dynamic_cast<wxCheckBox*>(previous))
            {
                wxString name = wxString::Format("Core %s note", core->GetLabel());
                atk_object_set_name(fieldAccessible, name.utf8_str());
            }
        }
        previous = control;
    }
}
} // namespace

void FitToDesktop(wxTopLevelWindow* window)
{
    // Once a window: each piece would otherwise serve it twice.
    GObject* widget = G_OBJECT(window->GetHandle());
    if (g_object_get_data(widget, "drenlow-fitted") != nullptr)
        return;
    g_object_set_data(widget, "drenlow-fitted", widget);
    switch (WindowingOf(gtk_widget_get_display(window->GetHandle())))
    {
    case Windowing::Wayland:
        KeepVisibleSizeOnWayland(window);
        RestoreMaximisedStartOnWayland(window);
        break;
    case Windowing::X11:
        PlaceOnX11(window);
        break;
    case Windowing::Other:
        break;
    }
    FollowDesktopSettings(window);
    WatchSelectionsIn(window);
    NameFieldsForScreenReaders(window);
}

void NameTextForScreenReaders(wxTextCtrl* text, const wxString& name)
{
    // A multi-line text whose first line is blank is otherwise announced as
    // "read only text" alone; no upstream report found (wxWidgets 3.2.2, 3.2.8).
    // The accessible belongs to its widget; setting the name copies it.
    GtkWidget* view = FindWidget(text->GetHandle(), GTK_TYPE_TEXT_VIEW);
    if (view != nullptr)
        atk_object_set_name(gtk_widget_get_accessible(view), name.utf8_str());
}

#endif
