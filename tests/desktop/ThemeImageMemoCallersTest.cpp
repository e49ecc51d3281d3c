// The memo as the program links it serves GTK's decodes alone: the theme's
// marks GTK decodes again for each check box, and any bytes GTK decodes
// twice, are served; the same bytes decoded twice by the test program itself
// go to gdk-pixbuf both times, even while the memo holds them for GTK. On a
// release outside those it serves (ThemeImageMemoReleases.h) GTK's decodes
// all go to gdk-pixbuf too, and nothing is kept.
#include <gtest/gtest.h>

#include "desktop/startup/ThemeImageMemo.h"
#include "ThemeImageMemoReleases.h"
#include "support/WindowProbe.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

namespace
{
ThemeImageMemoCounts Counts()
{
    ThemeImageMemoCounts counts{};
    DrenlowThemeImageMemoCounts(&counts);
    return counts;
}

// A small PNG, written by gdk-pixbuf's own encoder.
GBytes* Png(guint32 colour)
{
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(image, colour);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr));
    g_object_unref(image);
    return g_bytes_new_take(buffer, size);
}

// The program's own decode, as GTK would ask for it.
bool DecodeHere(GBytes* bytes)
{
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    GdkPixbuf* image = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    if (image == nullptr)
        return false;
    g_object_unref(image);
    return true;
}

// GTK's decode: an icon of those bytes, looked up and loaded afresh.
bool DecodeInGtk(GBytes* bytes)
{
    GIcon* icon = g_bytes_icon_new(bytes);
    GtkIconInfo* info =
        gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, 16, GtkIconLookupFlags{});
    g_object_unref(icon);
    if (info == nullptr)
        return false;
    GdkPixbuf* image = gtk_icon_info_load_icon(info, nullptr);
    g_object_unref(info);
    if (image == nullptr)
        return false;
    g_object_unref(image);
    return true;
}
} // namespace

TEST(ThemeImageMemoCallers, GtksDecodesOfTheThemesMarksAreServed)
{
    const ThemeImageMemoCounts before = Counts();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    GSList* group = nullptr;
    for (int i = 0; i < 8; ++i)
    {
        GtkWidget* check = gtk_check_button_new_with_label(std::to_string(i).c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), i % 2);
        gtk_box_pack_start(GTK_BOX(box), check, FALSE, FALSE, 0);
        GtkWidget* radio = gtk_radio_button_new_with_label(group, std::to_string(i).c_str());
        group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(radio));
        gtk_box_pack_start(GTK_BOX(box), radio, FALSE, FALSE, 0);
    }
    gtk_widget_show_all(window);
    EXPECT_TRUE(probe::WaitUntil([window] { return gtk_widget_get_mapped(window) != FALSE; }))
        << "the window was not mapped";
    const ThemeImageMemoCounts after = Counts();
    gtk_widget_destroy(window);
    EXPECT_GT(after.calls, before.calls) << "GTK decoded no mark";
    if (ThemeImageMemoServesHere())
    {
        EXPECT_GT(after.served, before.served) << "none of GTK's decodes of the marks was served";
        EXPECT_GT(after.entries, 0u) << "none of GTK's decodes was kept";
    }
    else
    {
        EXPECT_EQ(after.served, before.served) << "served outside the memo's releases";
        EXPECT_EQ(after.entries, 0u) << "kept outside the memo's releases";
    }
}

TEST(ThemeImageMemoCallers, TheProgramsOwnDecodesAreNotServed)
{
    GBytes* bytes = Png(0x3366ccff);
    const ThemeImageMemoCounts start = Counts();
    ASSERT_TRUE(DecodeHere(bytes));
    ASSERT_TRUE(DecodeHere(bytes));
    const ThemeImageMemoCounts own = Counts();
    EXPECT_EQ(own.calls, start.calls + 2);
    EXPECT_EQ(own.served, start.served) << "the program's own decode was served";

    ASSERT_TRUE(DecodeInGtk(bytes));
    ASSERT_TRUE(DecodeInGtk(bytes));
    const ThemeImageMemoCounts gtk = Counts();
    EXPECT_EQ(gtk.calls, own.calls + 2) << "GTK did not decode the icon through the memo";
    if (ThemeImageMemoServesHere())
        EXPECT_EQ(gtk.served, own.served + 1) << "GTK's second decode of the bytes was not served";
    else
        EXPECT_EQ(gtk.served, own.served) << "GTK's decode served outside the memo's releases";

    ASSERT_TRUE(DecodeHere(bytes));
    EXPECT_EQ(Counts().served, gtk.served) << "the program's own decode was served";
    g_bytes_unref(bytes);
}
