#pragma once

#include <gtk/gtk.h>

// Another piece's file, whose state has the same name as the test's own.
void KeepOtherPieceState(GtkWidget* widget, int tag);
int OtherPieceStateTag(GtkWidget* widget);
