// wxGTK gives a screen reader no name for a text field: it neither ties a
// field to the static text before it, as a GtkLabel's mnemonic widget would,
// nor offers an accessibility interface of its own (wxAccessible is built on
// Windows only). So a field is announced as bare "text", and a multi-line
// text whose first line is blank as "read only text" and nothing more. The
// names are set on the widgets' ATK objects here. No upstream report
// found; seen in wxWidgets 3.2.2 and 3.2.8 (Debian 12 and 13).
#include "desktop/Desktop.h"

#ifdef DRENLOW_WITH_GTK

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

namespace
{
// A text control's handle may be a container around its entry or text view;
// that inner widget is what takes the focus, so it is what a screen reader
// announces.
GtkWidget* FindWidgetOfType(GtkWidget* widget, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child != nullptr && found == nullptr;
         child = child->next)
        found = FindWidgetOfType(GTK_WIDGET(child->data), type);
    g_list_free(children);
    return found;
}

GtkWidget* FindEntry(GtkWidget* widget)
{
    return FindWidgetOfType(widget, GTK_TYPE_ENTRY);
}
}

void NameFieldsForScreenReaders(wxWindow* window)
{
    // The children come in creation order, which is the order a person
    // reads the window in: each label or core box just before its field.
    wxWindow* previous = nullptr;
    for (wxWindow* child : window->GetChildren())
    {
        wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(child);
        GtkWidget* entry = field != nullptr ? FindEntry(field->GetHandle()) : nullptr;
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
        previous = child;
    }
}

void NameTextForScreenReaders(wxTextCtrl* text, const wxString& name)
{
    // The accessible belongs to its widget; setting the name copies it.
    GtkWidget* view = FindWidgetOfType(text->GetHandle(), GTK_TYPE_TEXT_VIEW);
    if (view != nullptr)
        atk_object_set_name(gtk_widget_get_accessible(view), name.utf8_str());
}

#endif
