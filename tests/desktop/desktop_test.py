"""The real Drenlow window as a desktop shows it: its size, its place, what
lies inside it, its icon and the name it goes by, and its close.

Usage: desktop_test.py <set-up> <Drenlow> <installed desktop entry> [<maximised>]
DRENLOW_DESKTOP_CHECKS picks what an unmaximised start checks (CHECKS
below): size_place_and_name (the default), idle_and_persons_size, close,
dialog_over_a_window_moved_low, dialog_opened_again or
window_manager_replaced (by DRENLOW_TEST_NEXT_WINDOW_MANAGER).
<set-up> is one of:
  bare     X11 with no window manager (run inside with-xvfb.sh)
  openbox  X11 under openbox, which this script starts (inside with-xvfb.sh)
  kwin     X11 under KWin (kwin_x11), which this script starts (inside
           with-xvfb.sh)
  wayland  a Wayland compositor (run inside with-weston.sh)
  kwin_wayland  KDE Plasma's compositor, whose own view of the windows a
           KWin script reads (run inside with-kwin-wayland.sh)
  gnome_wayland, gnome_x11
           GNOME Shell on Wayland, the program on Wayland, or on X11 with
           gsd-xsettings (run inside with-gnome.sh wayland or x11); the
           shell says where it put each window
With <maximised>, only a maximised start is checked: either a GTK module
that opens every top-level window maximised (tests/support/StartMaximised.cpp),
as a session that remembers it does, or "wm-rule", a rule of the window
manager's own that maximises every window (openbox).
Needs a private D-Bus session (dbus-run-session), on which the accessibility
bus is started on demand, and Debian's python3-pyatspi.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import json
import unittest
import warnings

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessible_tree import descendants, program_ended, wait_for_frame  # noqa: E402
from drive import pointer_location, pointer_to, weston_window, xdotool  # noqa: E402
from waits import Program, poll, run_output  # noqa: E402
import kwin_script  # noqa: E402

# pyatspi calls the older names of the AT-SPI library's own functions.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

SETUP, PROGRAM, DESKTOP_ENTRY = sys.argv[1], sys.argv[2], sys.argv[3]
MAXIMISED = sys.argv[4] if len(sys.argv) > 4 else None
WM_RULE = "wm-rule"
# With DRENLOW_TEST_NEXT_WINDOW_MANAGER (one of WINDOW_MANAGERS), the
# window_manager_replaced check has that one take over from the first.
NEXT_WM = os.environ.get("DRENLOW_TEST_NEXT_WINDOW_MANAGER")
# The window managers this script starts; a person double-clicks a title bar
# under each to maximise or restore.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "kwin": ["dbus-run-session", "--", "kwin_x11", "--replace"],
}
# The program on Wayland: weston, KWin, which draws the title bar itself, or
# GNOME Shell.
WAYLAND_SETUPS = ("wayland", "kwin_wayland", "gnome_wayland")
X11 = SETUP not in WAYLAND_SETUPS
KWIN_WAYLAND = SETUP == "kwin_wayland"
# GNOME Shell, started by with-gnome.sh: it answers where its windows are,
# on Wayland too, and closes a window on the desktop's own request.
GNOME = SETUP in ("gnome_wayland", "gnome_x11")
# Where the desktop tells where a window is on the screen and the area it
# places windows in (KWin on Wayland has its own account: kwin_entry).
PLACES_KNOWN = X11 or GNOME
# With DRENLOW_TEST_PANEL_HEIGHT (and DRENLOW_X_TOOL, tests/quality's X
# tool), a panel reserves the top of the screen (X11 only).
PANEL_HEIGHT = int(os.environ.get("DRENLOW_TEST_PANEL_HEIGHT", "0"))

# The window opens at this size, whatever its content wants.
WIDTH, HEIGHT = 720, 640
# The source dialog opens at this size, over the window.
DIALOG_TITLE = "Source code of Drenlow"
DIALOG_WIDTH, DIALOG_HEIGHT = 720, 480
# weston's output (with-weston.sh) and the height of a title bar GTK draws.
WAYLAND_OUTPUT = (1280, 1024)
WAYLAND_TITLE_BAR = 30
# How a person resizes a window on each desktop: a drag with a modifier
# held (openbox: Alt and the right button; KWin 5: Meta and the right
# button; weston: Super and the right button), here in steps.
RESIZE_DRAG = {"openbox": ("alt", 3), "kwin": ("super", 3), "wayland": ("super", 3)}
RESIZE_STEPS = [(20, 10), (40, 20), (60, 30), (80, 40)]
DOUBLE_CLICK_GAP_S = 0.6
# Where the window is moved to put its dialog's centre low, in per cent of
# the work area's height down from its top (800 px of 1024).
MOVED_LOW = 78
# Nothing happening: at most this much work over a span, for the odd late
# event; a frame clock (60 a second) or a timer goes far beyond it.
IDLE_SPAN_S = 1
IDLE_TICKS = 1
IDLE_WAKEUPS = 2
START_DEADLINE_S = 30
SETTLE_DEADLINE_S = 10
# GTK's caret blinks for gtk-cursor-blink-timeout (10 s) after the window
# gets the keyboard (KWin gives it again as it restores the window).
QUIET_DEADLINE_S = 10 + SETTLE_DEADLINE_S
EXIT_DEADLINE_S = 10

# What packaging/drenlow.svg draws, read off the drawing on its 128-unit
# canvas: a point and the colour there.
ICON_POINTS = [
    ("background", (64, 10), (0x1E, 0x26, 0x30)),
    ("set core, bottom left", (22, 106), (0x3D, 0xDC, 0x97)),
    ("clear core, top right", (106, 22), (0x5B, 0x66, 0x75)),
]
ICON_COLOUR_TOLERANCE = 8

process = None
frame = None
work = None
x_window = None
# The window managers started, in order; each later one replaced the one
# before.
wms = []
x_events = None
program_env = None
watchers = []
last_double_click = 0.0


# ---- X11, through the command-line tools a desktop user has ----

def x_numbers(text):
    return [int(n) for n in re.findall(r"-?\d+", text)]


def x_root_size():
    out = run_output("xwininfo", "-root")
    return (int(re.search(r"Width: (\d+)", out).group(1)),
            int(re.search(r"Height: (\d+)", out).group(1)))


def x_work_area():
    """The part of the screen the window manager leaves to windows (x, y,
    width, height): the screen less what panels reserve. With no window
    manager, the screen."""
    out = run_output("xprop", "-root", "_NET_WORKAREA")
    numbers = x_numbers(out.split("=", 1)[1]) if "=" in out else []
    return tuple(numbers[:4]) if len(numbers) >= 4 else (0, 0) + x_root_size()


def x_client_rect(window):
    """The program's own window on the screen: x, y, width, height."""
    out = run_output("xwininfo", "-id", str(window))
    found = [re.search(pattern, out) for pattern in
             (r"Absolute upper-left X: +(-?\d+)", r"Absolute upper-left Y: +(-?\d+)",
              r"Width: (\d+)", r"Height: (\d+)")]
    return tuple(int(m.group(1)) for m in found) if all(found) else None


def x_property(window, name, format_=None):
    command = ["xprop", "-id", str(window), "-notype"]
    if format_:
        command += ["-f", name, format_, " $0+"]
    out = run_output(*command, name)
    return None if "not found" in out or "no such atom" in out else out


def x_frame_extents(window):
    out = x_property(window, "_NET_FRAME_EXTENTS")
    numbers = x_numbers(out.split("=", 1)[1]) if out and "=" in out else []
    return tuple(numbers) if len(numbers) == 4 else None


def x_visible_rect(window=None):
    """The window as a person sees it: with a window manager the frame
    around the program's window, without one the window itself."""
    window = window or x_window
    client = x_client_rect(window)
    if client is None:
        return None
    if SETUP == "bare":
        return client
    extents = x_frame_extents(window)
    if extents is None:
        return None
    left, right, top, bottom = extents
    x, y, w, h = client
    return (x - left, y - top, w + left + right, h + top + bottom)


def x_icons():
    """_NET_WM_ICON as {(width, height): [ARGB, ...]}."""
    out = x_property(x_window, "_NET_WM_ICON", "32c")
    values = x_numbers(out[len("_NET_WM_ICON"):]) if out else []
    icons = {}
    while len(values) >= 2:
        w, h = values[0], values[1]
        icons[(w, h)] = values[2:2 + w * h]
        values = values[2 + w * h:]
    return icons


def x_shown_windows():
    return [int(w) for w in run_output("xdotool", "search", "--onlyvisible", "--pid",
                                       str(process.pid)).split()]


def x_window_named(title):
    for window in x_shown_windows():
        if run_output("xdotool", "getwindowname", str(window)).rstrip("\n") == title:
            return window
    return None


def x_root_child(window):
    """The window the desktop shows on the root: the frame a window manager
    puts around this one, or the window itself."""
    while True:
        out = run_output("xwininfo", "-id", str(window), "-tree")
        root = re.search(r"Root window id: (0x[0-9a-f]+)", out)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
        if not root or not parent:
            return None
        if parent.group(1) == root.group(1):
            return window
        window = int(parent.group(1), 16)


def x_configured(window):
    """Every place and size the X server gave this child of the root, in
    order, from the root's events recorded since before the program began."""
    with open(x_events, encoding="utf-8", errors="replace") as log:
        text = log.read()
    found = re.findall(r"ConfigureNotify event, serial \d+, synthetic NO, window 0x[0-9a-f]+,"
                       r"\s+event 0x[0-9a-f]+, window (0x[0-9a-f]+), \((-?\d+),(-?\d+)\), "
                       r"width (\d+), height (\d+)", text)
    return [tuple(int(n) for n in f[1:]) for f in found if int(f[0], 16) == window]


def x_wm_class():
    out = x_property(x_window, "WM_CLASS") or ""
    return re.findall(r'"([^"]*)"', out)


# ---- Wayland, through the protocol the program speaks ----

# libwayland's trace names an object as interface@id up to 1.22 and as
# interface#id from 1.23 (Debian 13), where a request's line also starts
# with its queue's name.
AT = "[@#]"


def wayland_log():
    return process.stderr()


def assert_trace_readable():
    """The trace is read for what Wayland tells no other client; a form it
    cannot read fails here, rather than as a window that seems never made."""
    if not wayland_toplevels():
        raise AssertionError("the program's protocol trace (WAYLAND_DEBUG) holds no xdg "
                             "toplevel in a form this test reads; it begins: "
                             f"{wayland_log()[:1500]!r}")


def wayland_toplevels():
    """The program's xdg toplevels in the order it made them, each as a dict:
    its title, the last window geometry it set (x, y, width, height on the
    surface), every size it set as its geometry, in order, and whether it
    still exists."""
    toplevels, by_surface, by_toplevel = [], {}, {}
    for line in wayland_log().splitlines():
        if " -> " not in line:
            continue
        made = re.search(rf"xdg_surface{AT}(\d+)\.get_toplevel\(new id xdg_toplevel{AT}(\d+)\)",
                         line)
        if made:
            entry = {"title": None, "geometry": None, "sizes": [], "alive": True}
            by_surface[made.group(1)] = by_toplevel[made.group(2)] = entry
            toplevels.append(entry)
            continue
        titled = re.search(rf'xdg_toplevel{AT}(\d+)\.set_title\("(.*)"\)', line)
        if titled and titled.group(1) in by_toplevel:
            by_toplevel[titled.group(1)]["title"] = titled.group(2)
            continue
        geometry = re.search(rf"xdg_surface{AT}(\d+)\.set_window_geometry\((-?\d+), (-?\d+), "
                             r"(\d+), (\d+)\)", line)
        if geometry and geometry.group(1) in by_surface:
            entry = by_surface[geometry.group(1)]
            entry["geometry"] = tuple(int(n) for n in geometry.groups()[1:])
            entry["sizes"].append(entry["geometry"][2:])
            continue
        gone = re.search(rf"xdg_(surface|toplevel){AT}(\d+)\.destroy\(\)", line)
        if gone:
            table = by_surface if gone.group(1) == "surface" else by_toplevel
            entry = table.pop(gone.group(2), None)
            if entry is not None:
                entry["alive"] = False
    return toplevels


def wayland_window_geometry(title=None):
    """The window geometry of the first toplevel, or of the living one with
    this title."""
    toplevels = wayland_toplevels()
    if title is not None:
        toplevels = [t for t in toplevels if t["alive"] and t["title"] == title]
    return toplevels[0]["geometry"] if toplevels else None


def wayland_app_ids():
    return re.findall(rf'xdg_toplevel{AT}\d+\.set_app_id\("([^"]*)"\)', wayland_log())


# ---- KWin on Wayland, as KWin itself sees the windows ----

def kwin_entry(title=None):
    """KWin's view of the main window, or of the living window with this
    title: its frame (title bar included) and its surface on the screen,
    and the area KWin places it in (kwin_script.py)."""
    if title is None:
        toplevels = wayland_toplevels()
        if not toplevels or toplevels[0]["title"] is None:
            return None
        title = toplevels[0]["title"]
    for entry in kwin_script.run_script(process.pid):
        if entry["caption"] == title and not entry["minimized"]:
            return entry
    return None


def kwin_rect(key, title=None):
    entry = kwin_entry(title)
    return entry[key] if entry else None


def kwin_maximised_size():
    """What the surface of a maximised window fills: the maximise area less
    KWin's title bar. Only the window KWin has maximised has it."""
    entry = kwin_entry()
    if entry is None:
        return None
    if entry["frame"][2:] != entry["maximizeArea"][2:]:
        return entry["maximizeArea"][2:]
    return entry["surface"][2:]


# ---- GNOME, through the shell's own account of its windows ----

def gnome_eval(script):
    """What GNOME Shell's Eval makes of this JavaScript, read as JSON."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        done, said = bus.call_sync(
            "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
            GLib.Variant("(s)", (script,)), GLib.VariantType("(bs)"),
            Gio.DBusCallFlags.NONE, SETTLE_DEADLINE_S * 1000, None).unpack()
    except GLib.GError as error:
        raise AssertionError(f"GNOME Shell did not answer its Eval: {error.message}") from None
    if not done:
        raise AssertionError(f"GNOME Shell's Eval failed ({said!r}) on: {script}")
    return json.loads(said) if said else None


def gnome_windows():
    """The program's windows as the shell has them, in the order it made
    them: title, frame on the screen (x, y, width, height: title bar
    included, shadow excluded), and whether the shell has maximised, tiled
    or made it full screen."""
    return gnome_eval(f"""
        global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_pid() === {process.pid})
            .sort((a, b) => a.get_stable_sequence() - b.get_stable_sequence())
            .map(w => {{
                const r = w.get_frame_rect();
                return {{title: w.get_title(), rect: [r.x, r.y, r.width, r.height],
                         placed: w.maximized_horizontally || w.maximized_vertically ||
                                 w.is_fullscreen() || w.get_tile_match() !== null}};
            }})""")


def gnome_window_rect(title=None):
    """The frame of the program's first window, or of the one with this
    title."""
    windows = [w for w in gnome_windows() if title is None or w["title"] == title]
    return tuple(windows[0]["rect"]) if windows else None


def gnome_work_area():
    return tuple(gnome_eval("""
        (r => [r.x, r.y, r.width, r.height])(global.workspace_manager
            .get_active_workspace().get_work_area_for_monitor(global.display
                .get_primary_monitor()))"""))


def work_area():
    """Where the desktop puts windows (x, y, width, height): the screen less
    its panels."""
    if KWIN_WAYLAND:
        return kwin_rect("area")
    return gnome_work_area() if not X11 else x_work_area()


def centred_on_work_area(size):
    x, y, w, h = work_area()
    return (x + (w - size[0]) // 2, y + (h - size[1]) // 2)


def gnome_release():
    return int(re.search(r"GNOME Shell (\d+)", run_output("gnome-shell", "--version")).group(1))


def where_gnome_opens(size):
    """Where GNOME Shell puts the first window of this size it places itself
    (a Wayland window): up to GNOME 43 as the first of a row of tiles
    across the work area, with what is left over split evenly across and a
    third of it above; in GNOME 48 centred on the work area."""
    x, y, w, h = work_area()
    if gnome_release() <= 43:
        return (x + w % (size[0] + 1) // 2, y + h % (size[1] + 1) // 3)
    return centred_on_work_area(size)


def where_gnome_opens_a_dialog(size, parent):
    """A dialog over its window, as GNOME Shell places it itself: centred
    across, with twice the room below it as above."""
    x, y, w, h = parent
    return (x + w // 2 - size[0] // 2, y + (h - size[1]) // 3)


def where_it_opens(size):
    """Where a window of this size must open: centred on the work area,
    where the program places it (X11), where GNOME puts one of that size,
    where GNOME places it."""
    return where_gnome_opens(size) if not X11 else centred_on_work_area(size)


def wayland_geometries(title=None):
    """Every window size the first toplevel, or the last one with this
    title, set as its geometry, in order."""
    toplevels = [t for t in wayland_toplevels() if title is None or t["title"] == title]
    if not toplevels:
        return []
    return toplevels[0 if title is None else -1]["sizes"]


# ---- the window's content, as a screen reader finds it ----





def core_box_count(window=None):
    return sum(1 for a in descendants(window or frame)
               if a.getRole() == pyatspi.ROLE_CHECK_BOX and re.fullmatch(r"C\d\d", a.name))


def extents(accessible):
    """On X11 on the screen; on Wayland, which has no screen coordinates, on
    the window's surface."""
    kind = pyatspi.DESKTOP_COORDS if X11 else pyatspi.WINDOW_COORDS
    e = accessible.queryComponent().getExtents(kind)
    return (e.x, e.y, e.width, e.height)


def content_rect():
    """Where the program's content may be drawn, in the coordinates of
    extents(): the program's own window on X11, the visible window on
    Wayland."""
    if X11:
        return x_client_rect(x_window)
    return wayland_window_geometry()


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def desktop_entry():
    entry = {}
    with open(DESKTOP_ENTRY, encoding="utf-8") as lines:
        for line in lines:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry.setdefault(key, value)
    return entry


def entry_id():
    return os.path.basename(DESKTOP_ENTRY)[:-len(".desktop")]


def visible_rect():
    """The window as a person sees it, title bar included, shadow excluded:
    on the screen where the desktop says where it is; under KWin on Wayland,
    which puts its own title bar round the surface and tells no Wayland
    client its size, the surface on the screen."""
    if X11:
        return x_visible_rect()
    if KWIN_WAYLAND:
        return kwin_rect("surface")
    return gnome_window_rect() if GNOME else wayland_window_geometry()


def frame_rect(title=None):
    """The whole window as the desktop shows it, its frame, where the
    desktop tells: on X11 and under KWin."""
    if KWIN_WAYLAND:
        return kwin_rect("frame", title)
    if title is None:
        return x_visible_rect()
    window = x_window_named(title)
    return x_visible_rect(window) if window else None


def kept_inside(start, span, length, centred):
    """Where a frame of this length starts that is centred at this start
    but kept inside the span, its start (the title bar) on it first."""
    return max(start, min(centred, start + span - length))


def settled(rect):
    if rect is None or rect[2:] != (WIDTH, HEIGHT):
        return False
    return not PLACES_KNOWN or rect[:2] == where_it_opens((WIDTH, HEIGHT))


def dialog_shown():
    if X11:
        return x_window_named(DIALOG_TITLE)
    return wayland_window_geometry(DIALOG_TITLE)


def dialog_rect():
    if X11:
        window = x_window_named(DIALOG_TITLE)
        return x_visible_rect(window) if window else None
    if KWIN_WAYLAND:
        return kwin_rect("surface", DIALOG_TITLE) if dialog_shown() else None
    if GNOME:
        return gnome_window_rect(DIALOG_TITLE) if dialog_shown() else None
    return wayland_window_geometry(DIALOG_TITLE)


def double_click_title_bar():
    """As a person maximises or restores a window: a double click on the
    middle of its title bar. Clicks closer to the last double click than
    the window manager's and GTK's double-click time (openbox 500 ms, GTK
    400 ms) would pair with its second click, so this one comes later, as
    xdotool's --delay spaces the two clicks of a pair."""
    global last_double_click
    gap = last_double_click + DOUBLE_CLICK_GAP_S - time.monotonic()
    if gap > 0:
        time.sleep(gap)
    if X11:
        x, y, w, _ = x_visible_rect()
        top = x_frame_extents(x_window)[2]
        aim = (x + w // 2, y + top // 2)
    elif KWIN_WAYLAND:
        # KWin's output window lies at the X screen's origin, at its scale.
        entry = kwin_entry()
        x, y, w, _ = entry["frame"]
        aim = (x + w // 2, (y + entry["surface"][1]) // 2)
        pointer_to(*aim)
    elif GNOME:
        # The shell's output fills its window on the Xvfb from the corner.
        x, y, w, _ = gnome_window_rect()
        aim = (x + w // 2, y + WAYLAND_TITLE_BAR // 2)
    else:
        # The title bar GTK draws is at the top of the visible window.
        x, y, w, _ = wayland_window_on_output()
        aim = (x + w // 2, y + WAYLAND_TITLE_BAR // 2)
        wayland_pointer_to(*aim)
        gx, gy = wayland_window_geometry()[:2]
        wayland_wait_for_pointer_at((gx + w // 2, gy + WAYLAND_TITLE_BAR // 2), "its title bar")
        aim = pointer_location()
    # The move and the clicks in one go, so that nothing comes between.
    run_output("xdotool", "mousemove", str(aim[0]), str(aim[1]),
               "click", "--repeat", "2", "--delay", "80", "1")
    aimed = pointer_location()
    last_double_click = time.monotonic()
    return aimed


def wayland_pointer_to(x, y):
    pointer_to(x, y, weston_window())


def wayland_pointer_seen():
    """How many pointer events the program's trace holds, and where on its
    surface the last one put the pointer (None once it left)."""
    events = re.findall(rf"^(?!.* -> ).*wl_pointer{AT}\d+\.(enter|motion|leave)\(([^)]*)\)",
                        wayland_log(), re.MULTILINE)
    at = None
    if events and events[-1][0] != "leave":
        args = [a.strip() for a in events[-1][1].split(",")]
        at = (round(float(args[-2])), round(float(args[-1])))
    return len(events), at


def wayland_wait_for_pointer_at(at, what):
    """Until the window has the pointer at this point of its surface, as a
    person sees the pointer over the window before clicking. For about a
    second after it starts, weston 14's desktop shell fades its output in
    under a curtain that takes the pointer, and a click then reaches no
    window."""
    seen = poll(wayland_pointer_seen, lambda s: s[1] == at, SETTLE_DEADLINE_S)
    if seen[1] != at:
        raise AssertionError(f"the window never saw the pointer on {what}, at {at} of its "
                             f"surface; it last saw it at {seen[1]}")


def wayland_window_on_output():
    """Where the visible window lies on weston's output, in the X pointer's
    terms, which Wayland tells no client. The window's trace says where on
    its surface the pointer is. weston may pass on the first X moves late,
    and then as moves from where its own pointer was, so the pointer goes
    to the output's corner first, then round the output until the window
    sees it, and then to the middle of the window, with the aim corrected
    until the window sees it there."""
    geometry = wayland_window_geometry()
    if geometry is None:
        raise AssertionError("the window has set no window geometry")
    gx, gy, gw, gh = geometry
    # weston's pointer stops at the output's edges, so two moves into its
    # corner bring it where the X pointer is.
    wayland_pointer_to(1, 1)
    wayland_pointer_to(0, 0)
    if (gw, gh) == WAYLAND_OUTPUT:
        return (0, 0) + WAYLAND_OUTPUT
    off = None
    w, h = WAYLAND_OUTPUT
    for aim in [(w // 2 + 7, h // 2 + 5), (w // 4, h // 4), (3 * w // 4, h // 4),
                (w // 4, 3 * h // 4), (3 * w // 4, 3 * h // 4), (w // 2, h // 2)]:
        before = wayland_pointer_seen()[0]
        wayland_pointer_to(*aim)
        seen = poll(wayland_pointer_seen, lambda s: s[0] > before and s[1] is not None, 1)
        if seen[1] is not None:
            off = (aim[0] - seen[1][0], aim[1] - seen[1][1])
            break
    if off is None:
        raise AssertionError("the window never saw the pointer on weston's output")
    middle = (gx + gw // 2, gy + gh // 2)
    for _ in range(3):
        aim = (off[0] + middle[0], off[1] + middle[1])
        before = wayland_pointer_seen()[0]
        wayland_pointer_to(*aim)
        seen = poll(wayland_pointer_seen, lambda s: s[0] > before and s[1] == middle,
                    SETTLE_DEADLINE_S)
        if seen[1] == middle:
            return (off[0] + gx, off[1] + gy, gw, gh)
        if seen[1] is not None:
            off = (aim[0] - seen[1][0], aim[1] - seen[1][1])
    raise AssertionError(f"the window saw the pointer at {seen[1]}, not at its middle {middle}")


def resize_as_a_person():
    """The window manager's own resize, as a person asks for it: a drag with
    its modifier held, from inside the window near its bottom-right corner,
    which grows the window by as much as the pointer moves. Returns where the
    window ends, as visible_rect() gives it (on Wayland once let go)."""
    modifier, button = RESIZE_DRAG[SETUP]
    x, y, w, h = x_visible_rect() if X11 else wayland_window_on_output()

    def move(px, py):
        if X11:
            pointer_to(px, py)
        else:
            wayland_pointer_to(px, py)

    at = (x + w - 30, y + h - 30)
    move(*at)
    run_output("xdotool", "keydown", modifier, "mousedown", str(button))
    try:
        for dx, dy in RESIZE_STEPS:
            move(at[0] + dx, at[1] + dy)
        # A window manager may take the first move past its threshold as the
        # drag's start, or the last one late: a hand's small tremor at the
        # end, until the window has followed the pointer.
        want = (w + dx, h + dy)
        got = None
        end = time.monotonic() + SETTLE_DEADLINE_S
        while time.monotonic() < end:
            got = poll(visible_rect, lambda r: r is not None and r[2:] == want, 0.5)
            if got is not None and got[2:] == want:
                break
            move(at[0] + dx + 1, at[1] + dy)
            move(at[0] + dx, at[1] + dy)
        if got is None or got[2:] != want:
            raise AssertionError(f"a drag by {dx}, {dy} left the window at {got}, "
                                 f"not {want[0]} x {want[1]}")
    finally:
        configures = None if X11 else wayland_configures()
        run_output("xdotool", "mouseup", str(button), "keyup", modifier)
    if not X11:
        got = wayland_size_once_let_go(configures, (w, h), (dx, dy))
    return got


def wayland_configures():
    """The configures the program's windows have had, in order, each as its
    xdg surface and serial."""
    return re.findall(rf"^(?!.* -> ).*xdg_surface{AT}(\d+)\.configure\((\d+)\)", wayland_log(),
                      re.MULTILINE)


def wayland_acked(configures):
    """Whether a configure has come past these, and the window has acked the
    last one."""
    now = wayland_configures()
    if len(now) <= len(configures):
        return False
    surface, serial = now[-1]
    return re.search(rf" -> xdg_surface{AT}{surface}\.ack_configure\({serial}\)",
                     wayland_log()) is not None


def wayland_size_once_let_go(configures, size, drag):
    """The size a person is left with once they let go of a drag: the one
    the window shows once it has acked the configure by which the compositor
    ends the drag, and drawn all it draws for it (nothing, if the size
    stays). weston 10 ends the drag at the size it reached; weston 14 leaves
    the size to the window (0 x 0), and GTK 3 then goes back to the size it
    saved as the drag's last step came, a step short of it, as in any GTK 3
    window. Either way it is larger than before the drag and no larger than
    the drag took it."""
    if not poll(lambda: wayland_acked(configures), bool, SETTLE_DEADLINE_S):
        raise AssertionError("the window acked no configure that ends the drag; its "
                             f"configures since: {wayland_configures()[len(configures):]}")
    # A program that never settles is the idle check's to name.
    wait_until_quiet()
    got = visible_rect()
    (w, h), (dx, dy) = size, drag
    if got is None or not (w < got[2] <= w + dx + 1 and h < got[3] <= h + dy):
        raise AssertionError(f"let go after a drag by {dx}, {dy} from {w} x {h}, the window "
                             f"is at {got}, not at a size the drag gave it")
    return got


def work_while_idle():
    """What the program does over IDLE_SPAN_S in which nothing happens: the
    CPU time it takes (clock ticks) and how often its main thread, where
    every frame and every timer runs, wakes up."""
    def sample():
        with open(f"/proc/{process.pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        with open(f"/proc/{process.pid}/task/{process.pid}/status", encoding="ascii") as status:
            wakeups = sum(int(line.split()[1]) for line in status
                          if line.split(":")[0].endswith("ctxt_switches"))
        return int(fields[11]) + int(fields[12]), wakeups

    before = sample()
    # The measure's own span, not a wait for anything.
    time.sleep(IDLE_SPAN_S)
    after = sample()
    return after[0] - before[0], after[1] - before[1]


def quiet(span):
    return span[0] <= IDLE_TICKS and span[1] <= IDLE_WAKEUPS


def wait_until_quiet():
    """Spans of IDLE_SPAN_S until one is quiet, up to QUIET_DEADLINE_S: a
    resize's last frames may still be drawn, and a caret blinks on after a
    focus change. Returns them all."""
    spans = []
    end = time.monotonic() + QUIET_DEADLINE_S
    while not spans or not quiet(spans[-1]) and time.monotonic() < end:
        spans.append(work_while_idle())
    return spans


def assert_idle(test, after):
    """Once the window has settled the program does nothing until something
    happens; a piece that works every frame or every tick is never quiet."""
    spans = wait_until_quiet()
    test.assertTrue(quiet(spans[-1]),
                    f"after {after} the program still works while nothing happens: "
                    f"(clock ticks, main-thread wake-ups) per {IDLE_SPAN_S} s: {spans}")


def maximising_rule():
    """openbox's own configuration with one rule added: every window opens
    maximised."""
    if SETUP != "openbox":
        raise AssertionError(f"no maximising rule for {SETUP}")
    with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as config:
        text = config.read()
    if "<applications>" not in text:
        raise AssertionError("openbox's configuration has no <applications> section")
    text = text.replace("<applications>", "<applications><application class=\"*\">"
                        "<maximized>yes</maximized></application>", 1)
    path = os.path.join(work, "openbox-rc.xml")
    with open(path, "w", encoding="utf-8") as config:
        config.write(text)
    return path


def wm_log():
    """What the window managers said, the last one's last."""
    said = ""
    for name in ("wm.log", "next-wm.log"):
        try:
            with open(os.path.join(work, name), encoding="utf-8", errors="replace") as log:
                said += log.read()
        except OSError:
            pass
    return said[-2000:]


def wm_check_window():
    """The window by which the running window manager announces itself."""
    out = run_output("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
    found = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(found.group(1), 16) if found else None


def start_window_manager(name=SETUP, log_name="wm.log"):
    """The window manager, and once it has taken over the display. One
    started while another runs replaces it."""
    before = wm_check_window()
    # In a process group of its own, with everything it starts: KWin has
    # its own session bus, on which it starts the services that handle its
    # shortcuts, and these go with it.
    command = list(WINDOW_MANAGERS[name])
    if "--replace" not in command:
        command.append("--replace")
    if MAXIMISED == WM_RULE and name == SETUP:
        command += ["--config-file", maximising_rule()]
    # What it says goes into a failure's message.
    with open(os.path.join(work, log_name), "w") as log:
        wms.append(subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True))
    managed = poll(wm_check_window, lambda w: w is not None and w != before, START_DEADLINE_S)
    if managed is None or managed == before:
        raise AssertionError(f"{name} did not take over the display: {wm_log()!r}")


def start_panel():
    """A dock along the top that reserves PANEL_HEIGHT pixels, as a desktop's
    panel does, in place before the window opens. It comes once the window
    manager has a work area of its own, so that it meets a manager that is
    done starting; one the manager has not counted in its work area in time
    is shown again once (seen once under openbox on a full machine), and a
    second fails the set-up, saying so."""
    if not poll(lambda: run_output("xprop", "-root", "_NET_WORKAREA"), lambda out: "=" in out,
                START_DEADLINE_S):
        raise AssertionError(f"set-up: {SETUP} gave the screen no work area within "
                             f"{START_DEADLINE_S} s")
    for attempt in (1, 2):
        panel = subprocess.Popen([os.environ["DRENLOW_X_TOOL"], "panel", str(PANEL_HEIGHT)])
        watchers.append(panel)
        area = poll(x_work_area, lambda a: a[1] == PANEL_HEIGHT, START_DEADLINE_S)
        if area[1] == PANEL_HEIGHT:
            return
        panel.terminate()
        panel.wait(EXIT_DEADLINE_S)
    raise AssertionError(f"set-up: {SETUP} did not count a {PANEL_HEIGHT}-pixel panel in its "
                         f"work area within {START_DEADLINE_S} s, twice: its work area is {area}")


def setUpModule():
    global work, program_env
    work = tempfile.mkdtemp(prefix="drenlow-desktop-")
    # One desktop font for every set-up, so the same content takes the same
    # room on each: what X11 uses when no settings daemon runs.
    settings_dir = os.path.join(work, "config", "glib-2.0", "settings")
    os.makedirs(settings_dir)
    with open(os.path.join(settings_dir, "keyfile"), "w", encoding="utf-8") as keyfile:
        if KWIN_WAYLAND:
            # Plasma's own settings for GTK programs (with-kwin-wayland.sh).
            keyfile.write("[org/gnome/desktop/interface]\n"
                          f"gtk-theme='{os.environ['DRENLOW_DESKTOP_GTK_THEME']}'\n"
                          f"font-name='{os.environ['DRENLOW_DESKTOP_FONT']}'\n")
        else:
            keyfile.write("[org/gnome/desktop/interface]\nfont-name='Sans 10'\n")
    env = dict(os.environ, GSETTINGS_BACKEND="keyfile",
               XDG_CONFIG_HOME=os.path.join(work, "config"))
    if not X11:
        env["WAYLAND_DEBUG"] = "1"
    if MAXIMISED and MAXIMISED != WM_RULE:
        env["GTK_MODULES"] = MAXIMISED
    if SETUP in WINDOW_MANAGERS:
        start_window_manager()
    if PANEL_HEIGHT:
        start_panel()
    if X11:
        # Where the desktop puts the window, from before its first map on.
        global x_events
        x_events = os.path.join(work, "root-events")
        with open(x_events, "w") as events:
            watchers.append(subprocess.Popen(
                ["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event", "property"],
                stdout=events, stderr=subprocess.DEVNULL))
        # Listening once it sees a change made after it began.
        def mark():
            run_output("xprop", "-root", "-f", "_DRENLOW_TEST_MARK", "8s", "-set",
                       "_DRENLOW_TEST_MARK", "1")
            with open(x_events, encoding="utf-8", errors="replace") as log:
                return "_DRENLOW_TEST_MARK" in log.read()
        if not poll(mark, bool, START_DEADLINE_S):
            raise AssertionError("xev does not report the root window's events")

    program_env = env
    start_program()
    # The desktop may still be placing and sizing the window.
    if not MAXIMISED:
        poll(visible_rect, settled, SETTLE_DEADLINE_S)


def start_program():
    """The program started, its window found on the accessibility bus and,
    on X11, the one X window it shows."""
    global process, frame, x_window
    process = Program([PROGRAM], env=program_env)
    frame = wait_for_frame(process.pid, lambda: program_ended(process),
                           lambda found: core_box_count(found) == 64, START_DEADLINE_S, PROGRAM)

    if not X11:
        assert_trace_readable()
    if X11:
        shown = poll(lambda: run_output("xdotool", "search", "--onlyvisible", "--pid",
                                        str(process.pid)).split(),
                     lambda ids: len(ids) == 1, START_DEADLINE_S)
        if len(shown) != 1:
            mine = run_output("xdotool", "search", "--pid", str(process.pid)).split()
            states = [run_output("xwininfo", "-id", w).split("Map State: ")[-1].split("\n")[0]
                      for w in mine]
            raise AssertionError(f"{len(shown)} shown windows instead of one (the program's: "
                                 f"{list(zip(mine, states))}); the window "
                                 f"manager said: {wm_log()!r}; the program: "
                                 f"{process.stderr()!r}; the root's children: "
                                 f"{run_output('xwininfo', '-root', '-children')[-1500:]!r}")
        x_window = int(shown[0])


def tearDownModule():
    if process is not None:
        process.stop(EXIT_DEADLINE_S)
    for watcher in watchers:
        watcher.terminate()
        watcher.wait()
    for manager in wms:
        # One that was replaced may have ended with all it started.
        try:
            os.killpg(manager.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        manager.wait()
    if work is not None:
        shutil.rmtree(work, ignore_errors=True)


def assert_content_inside(test):
    """The content's corners lie inside the window: the content area, the
    version label along the bottom, the note field at the end of each row
    and the show button."""
    area = content_rect()
    test.assertIsNotNone(area)
    everything = descendants(frame)
    panels = [a for a in everything if a.getRole() == pyatspi.ROLE_PANEL
              and any(c is not None and c.name == "HEX mask:" for c in a)]
    labels = [a for a in everything if a.getRole() == pyatspi.ROLE_LABEL
              and a.name.startswith("This is version 1. ")]
    test.assertEqual(len(panels), 1, "the content area")
    test.assertEqual(len(labels), 1, "the version label")
    rows = [("content area", panels[0]), ("version label", labels[0])]
    for core in range(7, 64, 8):
        notes = [a for a in everything if a.getRole() == pyatspi.ROLE_TEXT
                 and a.name == f"Core C{core:02d} note"]
        test.assertEqual(len(notes), 1, f"C{core:02d}")
        rows.append((f"note field of C{core:02d}", notes[0]))
    rows.append(("show button", show_button()))
    for name, accessible in rows:
        with test.subTest(name):
            test.assertTrue(inside(extents(accessible), area),
                            f"{extents(accessible)} is not inside {area}")


def show_button():
    buttons = [a for a in descendants(frame) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON
               and a.name == "Show source code"]
    if len(buttons) != 1:
        raise AssertionError(f"{len(buttons)} show buttons")
    return buttons[0]


class DesktopWindowTest(unittest.TestCase):
    def test_visible_window_is_720_by_640(self):
        rect = visible_rect()
        self.assertIsNotNone(rect, "the desktop reports no window geometry")
        self.assertEqual(rect[2:], (WIDTH, HEIGHT))

    def test_window_opens_centred_on_the_work_area(self):
        # Centred where the desktop puts windows, which is the screen where
        # no panel takes a strip of it.
        if KWIN_WAYLAND:
            # KWin's own placement (Centered, its default) centres the frame
            # on the area it places in; a half pixel goes up and left.
            entry = kwin_entry()
            ax, ay, aw, ah = entry["area"]
            fx, fy, fw, fh = entry["frame"]
            self.assertEqual((fx, fy), (ax + (aw - fw) // 2, ay + (ah - fh) // 2),
                             f"the frame {entry['frame']} in the area {entry['area']}")
            return
        if not X11:
            self.skipTest("a Wayland compositor places windows itself")
        self.assertEqual(visible_rect()[:2], centred_on_work_area((WIDTH, HEIGHT)),
                         f"the window {visible_rect()} on the work area {work_area()}")

    def test_window_opens_where_gnome_opens_a_window_of_its_size(self):
        if X11 or not GNOME:
            self.skipTest("GNOME Shell on Wayland only, which says where it put it")
        self.assertEqual(visible_rect()[:2], where_gnome_opens((WIDTH, HEIGHT)),
                         f"the window {visible_rect()} on the work area {work_area()}, "
                         f"GNOME {gnome_release()}")

    def test_every_size_the_window_commits_is_its_own(self):
        # A compositor places a window by the size of its first commit, so
        # none may come before the size the window was made with.
        if X11:
            self.skipTest("an X window manager sees no commits")
        sizes = wayland_geometries()
        self.assertTrue(sizes, "the window set no window geometry")
        self.assertEqual(sorted(set(sizes)), [(WIDTH, HEIGHT)],
                         f"the window's geometries in order: {sizes}")

    def test_kwin_puts_its_title_bar_round_the_surface_at_the_size_made(self):
        # KWin draws the title bar and tells a Wayland client no frame: the
        # surface keeps the size made, the frame is larger by KWin's own.
        if not KWIN_WAYLAND:
            self.skipTest("only KWin on Wayland draws a title bar round the surface")
        entry = kwin_entry()
        (fx, fy, fw, fh), (sx, sy, sw, sh) = entry["frame"], entry["surface"]
        self.assertEqual((sw, sh), (WIDTH, HEIGHT), "the surface")
        self.assertEqual(wayland_window_geometry(), (0, 0, WIDTH, HEIGHT),
                         "the window geometry the program sets")
        self.assertEqual(sx - fx, fx + fw - (sx + sw), "the side borders differ")
        self.assertGreater(sy - fy, sx - fx, "no title bar above the surface")
        self.assertLessEqual(fy + fh - (sy + sh), sx - fx, "the bottom border")

    def test_window_takes_its_place_before_its_size(self):
        # Centred once: from the moment the desktop shows the window at the
        # size it keeps, the window stays where it is.
        if not X11:
            self.skipTest("a Wayland compositor places windows itself")
        shown = x_root_child(x_window)
        self.assertIsNotNone(shown)
        now = x_client_rect(shown)
        places = [c[:2] for c in x_configured(shown) if c[2:] == now[2:]]
        self.assertEqual(sorted(set(places + [now[:2]])), [now[:2]],
                         f"places of the window at {now[2]} x {now[3]}")

    def test_content_lies_inside_the_window(self):
        assert_content_inside(self)

    def test_icon_is_the_applications_own(self):
        if not X11:
            self.skipTest("GTK 3 hands no icon to a Wayland compositor; the desktop "
                          "entry's Icon is found through the app id")
        icons = x_icons()
        for size in (16, 32, 48, 128):
            self.assertIn((size, size), sorted(icons), "icon sizes offered")
        for size in (64, 128):
            pixels = icons[(size, size)]
            for name, (x, y), colour in ICON_POINTS:
                with self.subTest(size=size, point=name):
                    argb = pixels[(y * size // 128) * size + x * size // 128]
                    self.assertEqual(argb >> 24, 0xFF)
                    seen = ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)
                    for got, want in zip(seen, colour):
                        self.assertLessEqual(abs(got - want), ICON_COLOUR_TOLERANCE,
                                             f"{seen} instead of {colour}")

    def test_window_goes_by_the_desktop_entrys_id(self):
        entry = desktop_entry()
        self.assertEqual(entry.get("Icon"), entry_id())
        if X11:
            self.assertEqual(entry.get("StartupWMClass"), entry_id())
            self.assertEqual(x_wm_class(), [entry_id(), entry_id()])
        else:
            self.assertEqual(wayland_app_ids(), [entry_id()])


class SourceDialogTest(unittest.TestCase):
    """The second window the program opens: seen at its own size too."""

    @classmethod
    def setUpClass(cls):
        open_dialog()

    @classmethod
    def tearDownClass(cls):
        close_dialog()

    def test_dialog_is_seen_at_720_by_480(self):
        rect = dialog_rect()
        self.assertIsNotNone(rect, "the desktop reports no geometry for the dialog")
        self.assertEqual(rect[2:], (DIALOG_WIDTH, DIALOG_HEIGHT))

    def test_every_size_the_dialog_commits_is_its_own(self):
        if X11:
            self.skipTest("an X window manager sees no commits")
        sizes = wayland_geometries(DIALOG_TITLE)
        self.assertTrue(sizes, "the dialog set no window geometry")
        self.assertEqual(sorted(set(sizes)), [(DIALOG_WIDTH, DIALOG_HEIGHT)],
                         f"the dialog's geometries in order: {sizes}")

    def test_dialog_opens_where_gnome_opens_a_dialog_of_its_size(self):
        if X11 or not GNOME:
            self.skipTest("GNOME Shell on Wayland only, which says where it put it")
        dialog, window = dialog_rect(), visible_rect()
        self.assertIsNotNone(dialog, "the desktop reports no geometry for the dialog")
        self.assertEqual(dialog[:2], where_gnome_opens_a_dialog(dialog[2:], window),
                         f"the dialog {dialog} over the window {window}")

    def test_dialog_opens_centred_on_its_window(self):
        if not X11 and not KWIN_WAYLAND:
            self.skipTest("weston places windows itself and tells nobody where")
        assert_dialog_placed(self)


def assert_dialog_placed(test):
    """The dialog's frame centred on its window's, but kept inside the work
    area with its title bar on it first. Both frames are the desktop's
    alike, so the centres agree to a pixel's rounding."""
    dialog, window, area = frame_rect(DIALOG_TITLE), frame_rect(), work_area()
    test.assertIsNotNone(dialog, "the desktop reports no geometry for the dialog")
    for axis, name in ((0, "across"), (1, "down")):
        centred = window[axis] + (window[axis + 2] - dialog[axis + 2]) / 2
        want = kept_inside(area[axis], area[axis + 2], dialog[axis + 2], centred)
        test.assertLessEqual(abs(dialog[axis] - want), 1,
                             f"the dialog {dialog} is not centred {name} on the window "
                             f"{window} inside the work area {area}")


def open_dialog(by_click=False):
    """The source dialog opened by the show button's own action, or by a
    person's click on its middle (X11), and settled."""
    button = show_button()
    aimed = None
    if by_click:
        x, y, w, h = extents(button)
        aimed = (x + w // 2, y + h // 2)
        pointer_to(*aimed)
        xdotool("click", "1")
    else:
        # Returns at once, while the dialog runs in its own loop.
        button.queryAction().doAction(0)
    if not poll(dialog_shown, bool, START_DEADLINE_S):
        how = f"a click at {aimed}" if aimed else "the button's action"
        raise AssertionError(f"the source dialog did not open on {how}")
    got = poll(dialog_rect, lambda r: r is not None and r[2:] == (DIALOG_WIDTH, DIALOG_HEIGHT),
               SETTLE_DEADLINE_S)
    # Placed, and still there once the program has done all it does.
    wait_until_quiet()
    return got


def close_dialog():
    # Escape closes the dialog; on Wayland the key goes through the
    # compositor's window, which passes it on to the dialog it focused.
    if X11:
        run_output("xdotool", "windowfocus", "--sync", str(x_window_named(DIALOG_TITLE) or 0))
    run_output("xdotool", "key", "--clearmodifiers", "Escape")
    if poll(dialog_shown, lambda shown: not shown, EXIT_DEADLINE_S):
        raise AssertionError("the source dialog is still open")


def full_size():
    """What a maximised window fills: the work area, weston's output."""
    if KWIN_WAYLAND:
        return kwin_maximised_size()
    return work_area()[2:] if PLACES_KNOWN else WAYLAND_OUTPUT


def wait_for_size(size, what):
    got = poll(visible_rect, lambda r: r is not None and r[2:] == size, SETTLE_DEADLINE_S)
    if got is None or got[2:] != size:
        raise AssertionError(f"{what}: {got} is not {size[0]} x {size[1]}")
    return got


def wait_for_rect(rect, what):
    """The window back at this place and size (on Wayland, which tells no
    client where a window is, at this size), and still there once the
    program has done all it does about it."""
    def there(r):
        return r is not None and (r == rect if PLACES_KNOWN or KWIN_WAYLAND else r[2:] == rect[2:])
    got = poll(visible_rect, there, SETTLE_DEADLINE_S)
    if there(got):
        wait_until_quiet()
        got = visible_rect()
    if not there(got):
        raise AssertionError(f"{what}: {got} instead of {rect}")
    return got


def maximise_and_restore(back_to):
    """A person's double click on the title bar, and another once the window
    fills the screen; the window must come back where it was."""
    double_click_until(lambda r: r is not None and r[2:] == full_size(), "the maximised window")
    toggle_maximised()
    return wait_for_rect(back_to, "the window restored after a maximise")


def toggle_maximised():
    """As a person maximises or restores the window: a double click on its
    title bar; under GNOME Shell, whose nested session takes no double
    click there, GNOME's own keys, Super+Up and Super+Down."""
    if not GNOME:
        return double_click_title_bar()
    placed = [w["placed"] for w in gnome_windows()][:1]
    run_output("xdotool", "key", "--clearmodifiers",
               "super+Down" if placed == [True] else "super+Up")
    return pointer_location()


def double_click_until(done, what):
    """A double click on the title bar, and the window as it then is. Under
    load the X pointer has been seen to stand a little off where xdotool
    put it by the time it clicks, below the title bar (openbox, after a
    resize and a minimise): a double click that did not land where it was
    aimed is made again, as a person would; one that landed and did nothing
    fails."""
    for _ in range(3):
        aimed = toggle_maximised()
        got = poll(visible_rect, done, SETTLE_DEADLINE_S if aimed is None else 2)
        if done(got) or aimed is None or pointer_location() == aimed:
            break
    if not done(got):
        raise AssertionError(f"{what}: {got}, after a double click at {aimed}")
    return got


def minimise_and_restore(back_to):
    """As a taskbar does: the window minimised, then activated again; it
    must come back where it was."""
    run_output("xdotool", "windowminimize", "--sync", str(x_window))
    state = poll(lambda: x_property(x_window, "WM_STATE") or "", lambda s: "Iconic" in s,
                 SETTLE_DEADLINE_S)
    if "Iconic" not in state:
        raise AssertionError(f"the window was not minimised: {state}")
    run_output("xdotool", "windowactivate", "--sync", str(x_window))
    # Shown again, not only placed: openbox draws its animation first.
    shown = poll(lambda: run_output("xwininfo", "-id", str(x_window)),
                 lambda out: "IsViewable" in out, SETTLE_DEADLINE_S)
    if "IsViewable" not in shown:
        raise AssertionError("the window was not shown again after its minimise")
    return wait_for_rect(back_to, "the window restored after a minimise")


def centre_of_work_area():
    """Where the window comes back from a maximised start: centred on the
    work area (the screen less its panels), but never starting before its
    top or left edge, so that an area smaller than the window still shows
    its title bar."""
    x, y, w, h = work_area()
    return tuple(start + max(0, min((span - size) // 2, span - size))
                 for start, span, size in ((x, w, WIDTH), (y, h, HEIGHT)))


def screen_holds_the_window():
    return all(screen >= size for screen, size in zip(full_size(), (WIDTH, HEIGHT)))


class IdleAndPersonsSizeTest(unittest.TestCase):
    """The settled window does nothing while nothing happens; a size a person
    gives it is its size from then on, through a minimise and a maximise,
    and the window is as idle at that size. The steps run in order."""

    persons_rect = None

    def test_1_idle_once_settled(self):
        assert_idle(self, "the window settled")

    def test_2_takes_the_size_a_person_gives_it(self):
        if SETUP not in RESIZE_DRAG:
            self.skipTest("with no window manager a person cannot resize the window")
        type(self).persons_rect = resize_as_a_person()

    def test_3_idle_after_a_persons_resize(self):
        if self.persons_rect is None:
            self.skipTest("the window was not resized")
        assert_idle(self, "a person's resize")

    def test_4_keeps_a_persons_size_through_maximise_and_restore(self):
        if self.persons_rect is None:
            self.skipTest("the window was not resized")
        maximise_and_restore(self.persons_rect)
        assert_idle(self, "a maximise and a restore")

    def test_5_keeps_a_persons_size_through_minimise_and_restore(self):
        if self.persons_rect is None or not X11:
            self.skipTest("weston offers a person no way back to a minimised window")
        minimise_and_restore(self.persons_rect)


# Where the program started again in the same session is checked once more:
# mutter 48 maps every window after the first that asks to open maximised
# in its own state, and maximises it only once it asks for a size.
STARTED_AGAIN = ("gnome_x11",)


class MaximisedStartTest(unittest.TestCase):
    """A window the desktop maximises as it opens is the desktop's to size
    until it is restored; then it comes back at its own size, centred, as if
    it had opened there, and from then on the desktop and the person size
    it."""

    def test_1_fills_the_screen_then_restores_to_its_own_size_and_place(self):
        self.assert_maximised_start_restored()

    def test_2_started_again_in_the_same_session_does_so_too(self):
        if SETUP not in STARTED_AGAIN:
            self.skipTest("a later start is the first one's again here")
        process.stop(EXIT_DEADLINE_S)
        start_program()
        self.assert_maximised_start_restored()

    def assert_maximised_start_restored(self):
        wait_for_size(full_size(), "the maximised window")
        toggle_maximised()
        restored = wait_for_size((WIDTH, HEIGHT), "the window restored the first time")
        # GNOME on Wayland puts it back at the work area's corner, which no
        # Wayland client can change.
        if X11:
            self.assertEqual(restored[:2], centre_of_work_area(), "the restored window's place")
        assert_idle(self, "the first restore")
        # The dialog over the restored window, as over one that opened so.
        if X11 or KWIN_WAYLAND:
            open_dialog()
            assert_dialog_placed(self)
            close_dialog()
        # The next maximise is the desktop's own, with a place to go back to.
        maximise_and_restore(restored)
        # On a screen smaller than the window, the corner a person drags is
        # off the screen.
        if SETUP in RESIZE_DRAG and screen_holds_the_window():
            persons_rect = resize_as_a_person()
            maximise_and_restore(persons_rect)
            if X11:
                minimise_and_restore(persons_rect)


class DialogOverAMovedWindowTest(unittest.TestCase):
    """The window moved low, by the desktop's own move (as a pager or a task
    bar asks for it, _NET_MOVERESIZE_WINDOW), so that a dialog centred on
    it would reach past the screen's bottom: the dialog opens inside the
    work area, title bar and all (X11)."""

    def test_dialog_over_a_window_moved_low_opens_inside_the_work_area(self):
        if not X11 or SETUP not in WINDOW_MANAGERS:
            self.skipTest("only a window manager moves a window as a desktop asks")
        area = work_area()
        x, _, w, h = frame_rect()
        # The frame's top at MOVED_LOW of the area's height: the dialog,
        # centred on the window, would reach past the bottom.
        low = area[1] + area[3] * MOVED_LOW // 100
        run_output("wmctrl", "-i", "-r", hex(x_window), "-e", f"0,{x},{low},-1,-1")
        moved = poll(frame_rect, lambda r: r is not None and r[1] == low, SETTLE_DEADLINE_S)
        self.assertEqual(moved[1] if moved else None, low, f"the window was not moved: {moved}")
        wait_until_quiet()
        open_dialog()
        try:
            dialog = frame_rect(DIALOG_TITLE)
            self.assertGreater(moved[1] + moved[3] / 2 + dialog[3] / 2, area[1] + area[3],
                               "a centred dialog would have fitted: the case tests nothing")
            assert_dialog_placed(self)
        finally:
            close_dialog()
        # The window itself stays where the desktop put it.
        self.assertEqual(frame_rect(), moved)


def assert_dialog_opens(test, under, openings=("first", "second")):
    """The source dialog opened by a person's click and closed with Escape,
    by default twice: each time at its own size, centred on the window, as
    the first window it opens after the main one and as one opened after
    another has come and gone."""
    for opening in openings:
        with test.subTest(opening=opening, under=under):
            open_dialog(by_click=True)
            try:
                rect = dialog_rect()
                test.assertIsNotNone(rect, "the desktop reports no geometry for the dialog")
                test.assertEqual(rect[2:], (DIALOG_WIDTH, DIALOG_HEIGHT),
                                 f"the dialog {rect} opened the {opening} time under {under}")
                assert_dialog_placed(test)
            finally:
                close_dialog()


class DialogOpenedAgainTest(unittest.TestCase):
    """The source dialog as a person opens it, with a click on its button,
    and again once closed (X11, where the program learns the frame of each
    window from the window manager)."""

    def test_dialog_opened_by_a_click_and_again_after_its_close(self):
        if not X11 or SETUP == "bare":
            self.skipTest("a window manager frames the dialog on X11 only")
        assert_dialog_opens(self, SETUP)


def framed_anew(old_frame):
    """The window framed again by the window manager now running: a frame
    that is not the old one round it, shown in the normal state, with the
    frame's extents on it."""
    shown = x_root_child(x_window)
    if shown in (None, x_window, old_frame):
        return False
    if "IsViewable" not in run_output("xwininfo", "-id", str(x_window)):
        return False
    return ("Normal" in (x_property(x_window, "WM_STATE") or "") and
            x_frame_extents(x_window) is not None)


class WindowManagerReplacedTest(unittest.TestCase):
    """Another window manager takes over the display while the window is up
    (NEXT_WM, started with --replace). By then the window's size may be a
    person's own, so like any X window it keeps its content, at its size,
    and the new manager's frame comes round it where the old frame began;
    the dialogs it opens from then on are the new manager's to frame, at
    their own size, centred on the window."""

    def test_window_and_its_dialog_under_the_next_window_manager(self):
        if SETUP not in WINDOW_MANAGERS or NEXT_WM not in WINDOW_MANAGERS:
            self.skipTest("one window manager replaces another on X11 only")
        # A dialog has come and gone under the first.
        assert_dialog_opens(self, SETUP, ("first",))
        before, content = frame_rect(), x_client_rect(x_window)
        old_frame = x_root_child(x_window)
        start_window_manager(NEXT_WM, "next-wm.log")
        if not poll(lambda: framed_anew(old_frame), bool, START_DEADLINE_S):
            self.fail(f"{NEXT_WM} did not frame the window within {START_DEADLINE_S} s: the "
                      f"window's frame is {x_root_child(x_window)} (it was {old_frame}), "
                      f"its state {x_property(x_window, 'WM_STATE')}; {wm_log()!r}")

        def seen_and_wanted():
            """The frame, and where the new frame round the old content
            begins and ends, by the extents the new manager has put on it."""
            left, right, top, bottom = x_frame_extents(x_window) or (0, 0, 0, 0)
            return frame_rect(), (before[0], before[1], content[2] + left + right,
                                  content[3] + top + bottom)

        got, want = poll(seen_and_wanted, lambda s: s[0] == s[1], SETTLE_DEADLINE_S)
        if got == want:
            wait_until_quiet()
            got, want = seen_and_wanted()
        self.assertEqual(got, want, f"the frame under {SETUP} was {before} round the content "
                         f"{content}; {NEXT_WM} frames it with the extents "
                         f"{x_frame_extents(x_window)}")
        self.assertEqual(x_client_rect(x_window)[2:], content[2:], "the content's size")
        assert_content_inside(self)
        assert_dialog_opens(self, NEXT_WM)
        # The next maximise is the new manager's, and brings it back there.
        maximise_and_restore(got)


class WindowCloseTest(unittest.TestCase):
    """Runs after the others: it ends the program."""

    def test_closing_through_the_desktop_ends_with_status_0(self):
        if SETUP == "bare":
            self.skipTest("with no window manager there is nobody to ask")
        if KWIN_WAYLAND:
            # KWin's own close, as its title bar's close button asks.
            self.assertTrue(kwin_script.close(process.pid, kwin_entry()["caption"]),
                            "KWin found no window to close")
        elif SETUP == "gnome_wayland":
            # The shell's own close, as a person asks it with the keys.
            run_output("xdotool", "key", "--clearmodifiers", "alt+F4")
        elif SETUP in WINDOW_MANAGERS or SETUP == "gnome_x11":
            # The window manager's own close request (_NET_CLOSE_WINDOW), as
            # its title bar's button and a task bar send it; a shortcut is a
            # session's binding, which KWin 6's minimal session lacks.
            run_output("wmctrl", "-i", "-c", hex(x_window))
        else:
            # The close button of the title bar GTK draws itself.
            buttons = [a for a in descendants(frame) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                       and a.name == "Close"]
            self.assertEqual(len(buttons), 1)
            buttons[0].queryAction().doAction(0)
        status = process.wait_for_end(EXIT_DEADLINE_S)
        if status is None:
            self.fail("the program is still running after the close")
        self.assertEqual(status, 0, process.stderr())


# The checks a run makes (DRENLOW_DESKTOP_CHECKS), each a test of its own
# in CTest, named after it; a maximised start makes its own.
CHECKS = {
    "size_place_and_name": [DesktopWindowTest, SourceDialogTest],
    "idle_and_persons_size": [IdleAndPersonsSizeTest],
    "close": [WindowCloseTest],
    "dialog_over_a_window_moved_low": [DialogOverAMovedWindowTest],
    "dialog_opened_again": [DialogOpenedAgainTest],
    "window_manager_replaced": [WindowManagerReplacedTest],
}


def load_tests(loader, standard_tests, pattern):
    classes = ([MaximisedStartTest] if MAXIMISED else
               CHECKS[os.environ.get("DRENLOW_DESKTOP_CHECKS", "size_place_and_name")])
    suite = unittest.TestSuite()
    for case in classes:
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
