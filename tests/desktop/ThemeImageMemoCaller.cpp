// The library whose calls the memo built for its tests serves, as the
// program's memo serves GTK's: the calls bind to the test program's
// decoders and return here.
#include "ThemeImageMemoCaller.h"

extern "C" GdkPixbuf* ThemeImageMemoCallerFromStream(GInputStream* stream,
                                                     GCancellable* cancellable, GError** error)
{
    return gdk_pixbuf_new_from_stream(stream, cancellable, error);
}

extern "C" GdkPixbuf* ThemeImageMemoCallerAtScale(GInputStream* stream, gint width, gint height,
                                                  gboolean preserveAspectRatio,
                                                  GCancellable* cancellable, GError** error)
{
    return gdk_pixbuf_new_from_stream_at_scale(stream, width, height, preserveAspectRatio,
                                               cancellable, error);
}
