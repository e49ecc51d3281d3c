#include "desktop/Support.h"

#ifdef DRENLOW_WITH_GTK

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

Windowing WindowingOf(GdkDisplay* display)
{
    if (display == nullptr)
        return Windowing::Other;
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
        return Windowing::Wayland;
#endif
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        return Windowing::X11;
#endif
    return Windowing::Other;
}

#ifdef GDK_WINDOWING_X11
namespace
{
// A 32-bit property of the window, up to most items: GDK hands atoms over as
// its own and the rest as longs, as Xlib does.
template <typename Item>
std::vector<Item> ReadWindowProperty(GdkWindow* surface, const char* property, const char* type,
                                     gint most)
{
    GdkAtom actual = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    std::vector<Item> items;
    if (gdk_property_get(surface, gdk_atom_intern_static_string(property),
                         gdk_atom_intern_static_string(type), 0, most * 4, FALSE, &actual,
                         &format, &length, &data) &&
        format == 32)
    {
        const Item* values = reinterpret_cast<const Item*>(data);
        items.assign(values, values + length / static_cast<gint>(sizeof(Item)));
    }
    g_free(data);
    return items;
}

// Whether the window manager has the window maximised one way at least, as
// mutter has a window it tiles.
bool MaximisedOneWayOnX11(GdkWindow* surface)
{
    for (GdkAtom state : ReadWindowProperty<GdkAtom>(surface, "_NET_WM_STATE", "ATOM", 64))
        if (state == gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT") ||
            state == gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"))
            return true;
    return false;
}
} // namespace
#endif

bool PlacedByDesktop(GdkWindow* surface)
{
    if (surface == nullptr)
        return false;
    const GdkWindowState state = gdk_window_get_state(surface);
    if ((state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0)
        return true;
    if ((state & GDK_WINDOW_STATE_TILED) == 0)
        return false;
#ifdef GDK_WINDOWING_X11
    // mutter 48 leaves a window restored from a maximised start a maximised
    // window's edge constraints, which GDK reads as tiled; its own tiling
    // maximises one way too. No upstream report found; mutter 48.7, not 43.8.
    if (GDK_IS_X11_WINDOW(surface))
        return MaximisedOneWayOnX11(surface);
#endif
    return true;
}

#ifdef GDK_WINDOWING_X11
bool ReadFrameExtents(GdkWindow* surface, wxTopLevelWindowGTK::DecorSize& extents)
{
    const std::vector<long> values =
        ReadWindowProperty<long>(surface, "_NET_FRAME_EXTENTS", "CARDINAL", 4);
    if (values.size() != 4)
        return false;
    const int scale = gdk_window_get_scale_factor(surface);
    extents.left = static_cast<int>(values[0]) / scale;
    extents.right = static_cast<int>(values[1]) / scale;
    extents.top = static_cast<int>(values[2]) / scale;
    extents.bottom = static_cast<int>(values[3]) / scale;
    return true;
}
#endif

namespace
{
void AddControlsOf(wxWindow* window, std::vector<wxWindow*>& controls)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        controls.push_back(child);
        AddControlsOf(child, controls);
    }
}
} // namespace

std::vector<wxWindow*> ControlsOf(wxWindow* window)
{
    std::vector<wxWindow*> controls;
    AddControlsOf(window, controls);
    return controls;
}

void ForEachWidget(GtkWidget* root, const std::function<void(GtkWidget*)>& visit)
{
    visit(root);
    if (!GTK_IS_CONTAINER(root))
        return;
    gtk_container_forall(
        GTK_CONTAINER(root),
        [](GtkWidget* child, gpointer data) {
            ForEachWidget(child, *static_cast<const std::function<void(GtkWidget*)>*>(data));
        },
        const_cast<std::function<void(GtkWidget*)>*>(&visit));
}

GtkWidget* FindWidget(GtkWidget* root, GType type)
{
    GtkWidget* found = nullptr;
    ForEachWidget(root, [&found, type](GtkWidget* widget) {
        if (found == nullptr && G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
            found = widget;
    });
    return found;
}

// A single-line field cannot simply be measured again: wxGTK 3.2 takes part
// of its best height from its current allocation, taller at each measure
// (no upstream report found; wxWidgets 3.2.2 and 3.2.8). A check box keeps
// its mark's place from the old font metrics after a change of the text
// scale, a pixel off (no upstream report found; GTK 3.24.38, Pango 1.50).
// Any other control is measured again where it is.
wxSize FreshBestSize(wxWindow* control)
{
    wxWindow* twin = nullptr;
    wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(control);
    if (field != nullptr && field->IsSingleLine())
    {
        twin = new wxTextCtrl(field->GetParent(), wxID_ANY, wxString(), wxDefaultPosition,
                              wxDefaultSize, field->GetWindowStyleFlag());
        twin->SetFont(field->GetFont());
    }
    else if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(control))
    {
        wxCheckBox* twinBox = new wxCheckBox(box->GetParent(), wxID_ANY, box->GetLabel(),
                                             wxDefaultPosition, wxDefaultSize,
                                             box->GetWindowStyleFlag());
        twinBox->Set3StateValue(box->Get3StateValue());
        if (twinBox->GetFont() != box->GetFont())
            twinBox->SetFont(box->GetFont());
        twin = twinBox;
    }
    else
    {
        control->InvalidateBestSize();
        return control->GetBestSize();
    }
    const wxSize size = twin->GetBestSize();
    twin->Destroy();
    return size;
}

#endif
