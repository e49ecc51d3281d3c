#pragma once

// The memo's decoders as a library calls them (tests/desktop/CMakeLists.txt).
#include <gdk-pixbuf/gdk-pixbuf.h>

extern "C" GdkPixbuf* ThemeImageMemoCallerFromStream(GInputStream* stream,
                                                     GCancellable* cancellable, GError** error);
extern "C" GdkPixbuf* ThemeImageMemoCallerAtScale(GInputStream* stream, gint width, gint height,
                                                  gboolean preserveAspectRatio,
                                                  GCancellable* cancellable, GError** error);
