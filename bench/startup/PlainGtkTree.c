/* The main window's widget tree built with GTK 3 alone: the same labels,
 * entries (same sizes and character limits), check buttons and buttons in
 * the same boxes and an 8 x 8 grid, in a 720 x 640 window. The floor for
 * this window on this toolkit. */
#include <gtk/gtk.h>

#include <stdio.h>

static GtkWidget* Entry(const char* text, int width, int maxLength)
{
    GtkWidget* entry = gtk_entry_new();
    /* As wx does: the requested width, not a width in characters. */
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    gtk_widget_set_size_request(entry, width, -1);
    if (maxLength > 0)
        gtk_entry_set_max_length(GTK_ENTRY(entry), maxLength);
    gtk_entry_set_text(GTK_ENTRY(entry), text);
    return entry;
}

static GtkWidget* Row(void)
{
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    g_object_set(row, "margin", 5, NULL);
    return row;
}

static void AddLabelled(GtkWidget* row, GtkWidget* label, int rightGap)
{
    gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_end(label, rightGap);
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
}

static void AddField(GtkWidget* row, GtkWidget* entry)
{
    gtk_widget_set_margin_end(entry, 10);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
}

static GtkWidget* MapRow(const char* boxLabel, const char* label)
{
    GtkWidget* row = Row();
    GtkWidget* enable = gtk_check_button_new_with_label(boxLabel);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(enable), TRUE);
    AddLabelled(row, enable, 8);
    AddLabelled(row, gtk_label_new(label), 5);
    AddField(row, Entry("FFFFFFFFFFFFFFFF", 300, 0));
    return row;
}

static gboolean Quit(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    gtk_main_quit();
    return FALSE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Plain GTK tree");
    gtk_window_set_default_size(GTK_WINDOW(window), 720, 640);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "delete-event", G_CALLBACK(Quit), NULL);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);

    GtkWidget* hexRow = Row();
    AddLabelled(hexRow, gtk_label_new("HEX mask:"), 5);
    AddField(hexRow, Entry("FFFFFFFFFFFFFFFF", 300, 0));
    gtk_box_pack_start(GTK_BOX(top), hexRow, FALSE, FALSE, 0);

    GtkWidget* binRow = Row();
    AddLabelled(binRow, gtk_label_new("BIN mask:"), 5);
    AddField(binRow,
             Entry("1111111111111111111111111111111111111111111111111111111111111111", 540, 0));
    gtk_box_pack_start(GTK_BOX(top), binRow, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(top), MapRow("Enable map 1", "Availability map #1 (hex):"),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), MapRow("Enable map 2", "Availability map #2 (hex):"),
                       FALSE, FALSE, 0);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_row_homogeneous(GTK_GRID(grid), TRUE);
    gtk_grid_set_column_homogeneous(GTK_GRID(grid), TRUE);
    g_object_set(grid, "margin", 8, NULL);
    for (int i = 0; i < 64; ++i)
    {
        char label[16]; // room for any int, which the sanitizers' -O1 cannot bound
        snprintf(label, sizeof label, "C%02d", i);
        GtkWidget* cell = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        g_object_set(cell, "margin", 2, NULL);
        GtkWidget* box = gtk_check_button_new_with_label(label);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), TRUE);
        gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
        gtk_box_pack_start(GTK_BOX(cell), box, FALSE, FALSE, 0);
        GtkWidget* extra = Entry("", 35, 3);
        gtk_widget_set_valign(extra, GTK_ALIGN_CENTER);
        gtk_widget_set_margin_start(extra, 4);
        gtk_box_pack_start(GTK_BOX(cell), extra, FALSE, FALSE, 0);
        gtk_grid_attach(GTK_GRID(grid), cell, i % 8, i / 8, 1, 1);
    }
    gtk_box_pack_start(GTK_BOX(top), grid, TRUE, TRUE, 0);

    GtkWidget* buttonRow = Row();
    GtkWidget* invert = gtk_button_new_with_label("Invert Mask");
    gtk_widget_set_margin_end(invert, 10);
    gtk_widget_set_halign(invert, GTK_ALIGN_CENTER);
    gtk_box_set_center_widget(GTK_BOX(buttonRow), invert);
    gtk_box_pack_start(GTK_BOX(top), buttonRow, FALSE, FALSE, 0);

    GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_set(bottom, "margin", 5, NULL);
    GtkWidget* version = gtk_label_new(
        "This is version 1. Actual release is available in https://example.org "
        "chat room: #drenlow:example.org");
    /* One point smaller than the theme's font, as the program's label. */
    PangoContext* context = gtk_widget_get_pango_context(version);
    PangoFontDescription* font =
        pango_font_description_copy(pango_context_get_font_description(context));
    pango_font_description_set_size(font, pango_font_description_get_size(font) - PANGO_SCALE);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_desc_new(font));
    gtk_label_set_attributes(GTK_LABEL(version), attributes);
    pango_attr_list_unref(attributes);
    pango_font_description_free(font);
    g_object_set(version, "margin", 8, NULL);
    gtk_widget_set_halign(version, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(bottom), version, FALSE, FALSE, 0);
    GtkWidget* copy = gtk_button_new_with_label("Copy source code to clipboard");
    gtk_widget_set_halign(copy, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_bottom(copy, 6);
    gtk_box_pack_start(GTK_BOX(bottom), copy, FALSE, FALSE, 0);
    GtkWidget* show = gtk_button_new_with_label("Show source code");
    gtk_widget_set_halign(show, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_bottom(show, 12);
    gtk_box_pack_start(GTK_BOX(bottom), show, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), bottom, FALSE, FALSE, 0);

    gtk_container_add(GTK_CONTAINER(window), top);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
