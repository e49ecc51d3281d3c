"""How the desktop tests drive the program as a person does: real input on
the X display with xdotool, the keyboard and the pointer put where a person
would put them first, and the compositors' own X windows that pass the input
on to their Wayland clients."""

import re

import pyatspi
from gi.repository import GLib

from accessible_tree import centre_of, focused_in
from waits import DEADLINE_S, TOOL_DEADLINE_S, poll, run_checked, run_output


def xdotool(*words, deadline_s=TOOL_DEADLINE_S, what=None):
    """Real input on the X display, with a deadline: a --sync waits forever
    for a move or a focus that never comes. A failure fails the test."""
    return run_checked("xdotool", *words, deadline_s=deadline_s, what=what or "real input")


# ---- the pointer ----

def pointer_location():
    """Where the X pointer is on the screen, or None if xdotool says no
    place."""
    now = run_output("xdotool", "getmouselocation", "--shell")
    found = [re.search(rf"^{name}=(-?\d+)$", now, re.MULTILINE) for name in ("X", "Y")]
    return tuple(int(m.group(1)) for m in found) if all(found) else None


def pointer_to(x, y, window=None, deadline_s=DEADLINE_S):
    """The X pointer to this point, of the screen or of this X window, and
    there: xdotool's --sync ends once the pointer has moved at all (and
    waits for ever for a move to where it is already)."""
    target = (x, y)
    if window is not None:
        place = run_output("xdotool", "getwindowgeometry", "--shell", window)
        found = [re.search(rf"^{name}=(-?\d+)$", place, re.MULTILINE) for name in ("X", "Y")]
        if not all(found):
            raise AssertionError(f"no place for the X window {window}: {place}")
        target = (int(found[0].group(1)) + x, int(found[1].group(1)) + y)

    def move():
        if pointer_location() != target:
            run_output("xdotool", "mousemove", "--sync", str(target[0]), str(target[1]))
        return pointer_location()

    at = poll(move, target, deadline_s)
    if at != target:
        raise AssertionError(f"the pointer is at {at}, not at {target}")


def x11_click(accessible, repeat=1):
    """A pointer click where the control is on the screen (X11: a Wayland
    client does not know its place), a double click with repeat=2. An AT-SPI
    action that opens a modal dialog would hold the program's accessibility
    connection for as long as the dialog is open."""
    pointer_to(*centre_of(accessible))
    xdotool("click", "--repeat", str(repeat), "1")


# ---- the keyboard, through the control a person would focus ----

def window_of(accessible):
    """The top-level window the control is in."""
    while accessible.parent is not None and accessible.parent.getRole() != pyatspi.ROLE_APPLICATION:
        accessible = accessible.parent
    return accessible


def focus_control(accessible, deadline_s=DEADLINE_S):
    """The keyboard focus on this control, given through AT-SPI. Keys go to
    the window the desktop has given the keyboard to, and once it has it the
    toolkit puts the focus on a control of its own choosing: only after that
    does a focus given here stay. A bus call the busy program answers late is
    a look that has nothing yet."""
    window = window_of(accessible)
    if not poll(lambda: window.getState().contains(pyatspi.STATE_ACTIVE) and focused_in(window),
                bool, deadline_s, not_yet=(GLib.GError,)):
        raise AssertionError(f"{window.name!r} never got the keyboard")
    if not accessible.queryComponent().grabFocus():
        raise AssertionError(f"{accessible.name!r} took no focus")
    if not poll(lambda: accessible.getState().contains(pyatspi.STATE_FOCUSED), bool,
                deadline_s, not_yet=(GLib.GError,)):
        raise AssertionError(f"{accessible.name!r} is not focused")


def focus_and_press(accessible, *keys, deadline_s=DEADLINE_S):
    """Focuses the control, then presses real keys (Return when none are
    named) on the X display, where the desktop hands them to the focused
    window: on Wayland weston's or KWin's own X window passes them on."""
    focus_control(accessible, deadline_s)
    keys = keys or ("Return",)
    xdotool("key", *keys, what=f"pressing {' '.join(keys)}")


# ---- the compositors' own X windows, whose inside is their output ----

def weston_window():
    """weston's own X window."""
    windows = run_output("xdotool", "search", "--class", "weston").split()
    if not windows:
        raise AssertionError("weston's X window is not there")
    return windows[0]


def focus_weston():
    """Gives weston's own X window the X keyboard for good: weston takes the
    keyboard from its clients while its window loses it, so this must come
    before any client is up."""
    xdotool("windowfocus", "--sync", weston_window(), what="focusing weston's X window")


def kwin_window():
    """KWin's own X window."""
    windows = re.findall(r'^\s*(0x[0-9a-f]+) "KDE Wayland Compositor',
                         run_checked("xwininfo", "-root", "-children",
                                     what="listing KWin's X window"),
                         re.MULTILINE)
    if not windows:
        raise AssertionError("KWin's X window is not there")
    return windows[0]


def focus_kwin():
    """Gives KWin's own X window the X keyboard, which KWin passes on to the
    window it has focused."""
    xdotool("windowfocus", "--sync", kwin_window(), what="focusing KWin's X window")
