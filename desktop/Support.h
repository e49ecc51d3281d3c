#pragma once

// What the desktop layer's files share, and the program never reaches: what
// several pieces ask of the desktop, the pieces a top-level window gets
// (put together by desktop/TopLevelWindow.cpp), and the primary guard the
// clipboard starts.
#ifdef DRENLOW_WITH_GTK

#include <wx/toplevel.h>

#include <gtk/gtk.h>

// Whether the program runs on a Wayland compositor (false on X11, Xwayland
// included).
bool OnWayland(GdkDisplay* display);

// Whether the desktop has maximised the window, made it full screen or tiled
// it, so that its size and place are the desktop's, which no piece corrects.
bool PlacedByDesktop(GdkWindow* surface);

#ifdef GDK_WINDOWING_X11
// The frame the window manager puts around the window, as it last said
// (_NET_FRAME_EXTENTS); false before it has said.
bool ReadFrameExtents(GdkWindow* surface, wxTopLevelWindowGTK::DecorSize& extents);
#endif

// desktop/WaylandShadowSize.cpp
void KeepVisibleSizeOnWayland(wxTopLevelWindow* window);
// desktop/WaylandMaximisedStart.cpp: on Wayland, a window that opened
// maximised comes back at the size it was made with.
void RestoreMaximisedStartOnWayland(wxTopLevelWindow* window);
// desktop/X11Placement.cpp: on X11, a window is seen at the size it was made
// with, a frame opens centred and comes back so from a maximised start.
void PlaceOnX11(wxTopLevelWindow* window);
// desktop/OneLineLabels.cpp: the window's static texts, each one line, stay
// one line however narrow the window makes them.
void KeepLabelsOnOneLine(wxWindow* window);

// desktop/PrimaryClaimGuard.cpp: on a Wayland compositor without a primary
// selection protocol, GDK 3 lets a PRIMARY claim empty the clipboard.
// True on such a display.
bool PrimaryClaimsEmptyTheClipboard();
// While it guards, message boxes do not claim PRIMARY as they open, and
// putBack runs after each click or key that leaves text selected in a
// watched field or text view, once GTK's claim for it is over. Starting
// twice changes nothing.
void StartGuardingTheClipboard(void (*putBack)());
// Undoes all of it: the setting and a put-back still to come.
void StopGuardingTheClipboard();
bool GuardingTheClipboard();

#endif
