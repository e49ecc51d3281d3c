#pragma once

// The releases in which the memo must serve: those where GTK 3.24 is
// measured to decode the theme's marks again for every check box (132
// decodes up to the window's first map) and the memo's images to equal
// gdk-pixbuf's, GTK 3.24.38 and 3.24.49 with gdk-pixbuf 2.42.10 and 2.42.12
// (Debian 12 and 13). On any other it must stand aside: every decode goes to
// gdk-pixbuf and nothing is kept. GTK 3.24.52 with gdk-pixbuf 2.44.8 (Debian
// testing) decodes each mark once, 3 decodes to the first map.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

inline bool ThemeImageMemoServesHere()
{
    const unsigned gtkMicro = gtk_get_micro_version();
    return gtk_get_major_version() == 3 && gtk_get_minor_version() == 24 && gtkMicro >= 38 &&
           gtkMicro <= 49 && gdk_pixbuf_major_version == 2 && gdk_pixbuf_minor_version == 42 &&
           gdk_pixbuf_micro_version >= 10 && gdk_pixbuf_micro_version <= 12;
}
