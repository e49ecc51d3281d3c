#pragma once

// Works around GDK 3 letting PRIMARY claims empty the clipboard on a Wayland
// compositor without a primary selection protocol (weston, for one): GDK
// keeps one list of the types it serves for all of its selections, and a
// widget's claim of PRIMARY clears it, so pastes of this program's copy get
// nothing. gdk/wayland/gdkselection-wayland.c, gdk_wayland_selection_clear_targets;
// no upstream report found; seen in GTK 3.24.38 and 3.24.49 (Debian 12 and
// 13; GTK 4 keeps its clipboards apart).
#ifdef DRENLOW_WITH_GTK
// True on such a display.
bool PrimaryClaimsEmptyTheClipboard();
// While it guards, message boxes do not claim PRIMARY as they open, and
// putBack runs after each click or key that leaves text selected in a
// watched field or text view, once GTK's claim for it is over. Starting twice changes nothing.
void StartGuardingTheClipboard(void (*putBack)());
// Undoes all of it: the setting and a put-back still to come.
void StopGuardingTheClipboard();
bool GuardingTheClipboard();
// Watches the fields and text views a window holds, each for as long as it
// lives; call it once the window's controls are made.
typedef struct _GtkWidget GtkWidget;
void WatchSelectionsIn(GtkWidget* window);
#endif
