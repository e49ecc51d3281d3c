"""Changes of the desktop's font size, text scale, font family and theme,
one after the other, while the real Drenlow is open with its source dialog
shown, then back to where they started: after each change every control
must be where, as large and in the font it is in a window started fresh with
the same settings, and GTK must print no warning. Once back at the start,
the keyboard going to the desktop and back lays out no more of the window
than it did before the first change (X11). The same for a change of the
font under a theme the program is started with (GTK_THEME). With the source
dialog scrolled down, a change leaves the line the reader had at the top of
the view there, and the caret where it was, also under a theme that pads the
view and through two changes one right after the other. Under a theme that
never stops restyling, a change leaves the program no busier than before.

Usage: font_change_test.py <x11|wayland|kwin_wayland> <Drenlow>
  x11      XSETTINGS from xsettingsd, which this script starts and signals
           (run inside with-xvfb.sh)
  wayland  GTK reads the settings from GSettings, here dconf on the private
           session bus, written with the gsettings tool (run inside
           with-weston.sh)
  kwin_wayland  the same under KDE Plasma's compositor, from Plasma's own
           settings for GTK programs (Breeze, "Noto Sans, 10"), which
           Plasma hands to GTK on Wayland through GSettings too (run inside
           with-kwin-wayland.sh)
  gnome_x11, gnome_wayland
           GNOME's own settings (org.gnome.desktop.interface), written with
           the gsettings tool as GNOME's Settings writes them, which
           gsd-xsettings hands to X programs and GTK reads itself on
           Wayland (run inside with-gnome.sh x11 or wayland)
Needs a private D-Bus session (dbus-run-session), on which the accessibility
bus and dconf start on demand, Debian's python3-pyatspi and xdotool.
With DRENLOW_TEST_FONT_DIRS (folders, ':' between) fontconfig sees the
fonts of those folders alone, as on a machine with no more installed.
"""

import functools
import os
import shutil
import sys
import tempfile
import time
import unittest
import warnings

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessible_tree import centre_of, descendants, find_app  # noqa: E402
from drive import focus_and_press, focus_kwin, focus_weston, pointer_to, xdotool  # noqa: E402
import waits  # noqa: E402
from waits import Program, run_checked  # noqa: E402
from xsettings import XSettings  # noqa: E402

# pyatspi calls the older names of the AT-SPI library's own functions.
warnings.filterwarnings("ignore", category=DeprecationWarning)

SETUP, PROGRAM = sys.argv[1], sys.argv[2]
X11 = SETUP in ("x11", "gnome_x11")
KWIN_WAYLAND = SETUP == "kwin_wayland"
# GNOME Shell, started by with-gnome.sh with its own settings.
GNOME = SETUP in ("gnome_x11", "gnome_wayland")
START_DEADLINE_S = 20
CHANGE_DEADLINE_S = 30
# How long the running window may take to lay out again after a change:
# well within a second here; with a dozen desktop tests at once on 15
# processors GNOME's settings daemon alone once took over 10 s to reach it.
SETTLE_DEADLINE_S = 30
DIALOG_TITLE = "Source code of Drenlow"
SHOW_LABEL = "Show source code"

# A theme of the person's own whose CSS sizes the controls' text itself, on
# top of the default theme.
OWN_THEME = "DrenlowLargeControls"
OWN_THEME_CSS = ('@import url("resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained.css");\n'
                 "button, checkbutton, entry { font-size: 14pt; }\n")
# (name, font, text scale, theme). The first is where the running window
# starts; the changes follow one another in this order.
STARTING = ("start", "Sans 10", 1.0, "Adwaita")
# The scale comes first: a change of the resolution alone, with the same
# font, is the one after which GTK's own font metrics lag.
CHANGES = [
    ("text scale", "Sans 10", 1.25, "Adwaita"),
    ("larger font", "Sans 13", 1.0, "Adwaita"),
    ("font family", "DejaVu Serif 12", 1.0, "Adwaita"),
    # At the size before it: what is made from the default font follows a
    # new face too, not only a new size.
    ("font family alone", "Sans 12", 1.0, "Adwaita"),
    ("own theme", "Sans 10", 1.0, OWN_THEME),
]
# (name, font, text scale, theme): the changes made while the source dialog
# is scrolled down, one after the other, from the start.
SCROLLED_CHANGES = [
    ("larger font", "Sans 13", 1.0, "Adwaita"),
    ("back at the start",) + STARTING[1:],
]
# How far the reader goes down before the changes: wheel clicks on X11,
# Page Down on Wayland (where the pointer cannot be put on the window), and
# the least line the view's top must then reach.
WHEEL_CLICKS = 40
PAGE_DOWNS = 8
SCROLLED_TO_LINE = 60
# A theme that never stops restyling: every check box's label goes on
# changing its colour, frame after frame.
RESTLESS_THEME = "DrenlowRestless"
RESTLESS_THEME_CSS = ('@import url("resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained.css");\n'
                      "@keyframes drenlow-restless { from { color: #202020; } "
                      "to { color: #404040; } }\n"
                      "checkbutton label { animation: drenlow-restless 1s linear infinite; }\n")
RESTLESS_CHANGE = ("larger font under a restless theme", "Sans 13", 1.0, "Adwaita")
# A theme that pads the source's text view at its top, which the view's
# scroll counts with its lines.
PADDED_THEME = "DrenlowPaddedText"
PADDED_THEME_CSS = ('@import url("resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained.css");\n'
                    "textview { padding-top: 40px; }\n")
# Two changes that come one right after the other, the second while the
# first is still being followed.
BACK_TO_BACK_CHANGES = [
    ("larger font", "Sans 13", 1.0, "Adwaita"),
    ("font family", "DejaVu Serif 12", 1.0, "Adwaita"),
]
# Once a change is laid out the program works no more over this span, the
# measure's own span, than twice what it did before the change and this
# many clock ticks; and the most a change may take to get there. Measuring
# every control at every frame takes the whole processor.
QUIET_SPAN_S = 1
QUIET_TICKS = 10
QUIET_DEADLINE_S = 30
# Under GTK_THEME, which the settings' theme does not override.
THEMED_CHANGE = ("larger font under GTK_THEME", "Sans 13", 1.0, "Adwaita")


def under_plasma(change):
    """The same change from Plasma's settings: its font (its form, "Family,
    size") and its theme where the change keeps the default one."""
    name, font, scale, theme = change
    if font.startswith("Sans "):
        font = os.environ["DRENLOW_DESKTOP_FONT"].split(",")[0] + ", " + font.split()[-1]
    if theme == "Adwaita":
        theme = os.environ["DRENLOW_DESKTOP_GTK_THEME"]
    return name, font, scale, theme


if KWIN_WAYLAND:
    STARTING = under_plasma(STARTING)
    CHANGES = [under_plasma(change) for change in CHANGES]
    SCROLLED_CHANGES = [under_plasma(change) for change in SCROLLED_CHANGES]
    THEMED_CHANGE = under_plasma(THEMED_CHANGE)
# Printed by GLib for a GTK critical or warning.
COMPLAINTS = ("-CRITICAL **", "-WARNING **")
# Where GTK's accessibles say a widget that is not drawn lies.
HIDDEN = -2 ** 31
# Trips of the keyboard to the desktop and back, at the start and after the
# changes.
FOCUS_TRIPS = 3
# How long one focus change may take to reach the bus on a busy machine.
FOCUS_DEADLINE_S = 10
# After the last trip: the measure's own span, in which a window laid out
# again on a focus change says so, not a wait for anything.
RELAYOUT_SPAN_S = 1

work = None
x_settings = None
# What every program started here runs with beyond the settings: GTK_THEME
# for the themed case.
program_env = {}


# A bus call the busy program answers late (AT-SPI gives up on it within a
# second) is a read that has nothing yet.
poll = functools.partial(waits.poll, not_yet=(GLib.GError,))


def settings_env():
    # The person's own theme is found in their data folder.
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), **program_env)
    if os.environ.get("DRENLOW_TEST_FONT_DIRS"):
        env["FONTCONFIG_FILE"] = os.path.join(work, "fonts.conf")
    if X11 or GNOME:
        return env
    return dict(env, GSETTINGS_BACKEND="dconf", XDG_CONFIG_HOME=os.path.join(work, "config"))


def write_own_theme():
    for name, text in ((OWN_THEME, OWN_THEME_CSS), (RESTLESS_THEME, RESTLESS_THEME_CSS),
                       (PADDED_THEME, PADDED_THEME_CSS)):
        folder = os.path.join(work, "data", "themes", name, "gtk-3.0")
        os.makedirs(folder)
        with open(os.path.join(folder, "gtk.css"), "w", encoding="utf-8") as css:
            css.write(text)


def write_font_config(dirs):
    """A fontconfig setup that sees only these folders, with a cache of its
    own and the system's usual rules."""
    with open(os.path.join(work, "fonts.conf"), "w", encoding="utf-8") as conf:
        conf.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                   "<fontconfig>\n")
        for folder in dirs:
            conf.write(f"  <dir>{folder}</dir>\n")
        conf.write(f"  <cachedir>{os.path.join(work, 'fontconfig-cache')}</cachedir>\n"
                   "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                   "</fontconfig>\n")


# ---- the desktop's settings, written the way its settings daemons do ----

def apply_settings(font, scale, theme):
    global x_settings
    if SETUP == "x11":
        if x_settings is None:
            x_settings = XSettings(work)
        x_settings.apply([f'Net/ThemeName "{theme}"', f'Gtk/FontName "{font}"',
                          f"Xft/DPI {round(96 * 1024 * scale)}"])
        return
    env = settings_env()
    for key, value in (("font-name", font), ("text-scaling-factor", str(scale)),
                       ("gtk-theme", theme)):
        run_checked("gsettings", "set", "org.gnome.desktop.interface", key, value,
                    what=f"setting {key} to {value}", env=env, deadline_s=CHANGE_DEADLINE_S)
    if SETUP == "gnome_x11":
        wait_for_xsettings(font, scale, theme)


def wait_for_xsettings(font, scale, theme):
    """Until gsd-xsettings has handed the settings to X programs, as GTK in
    this process then has them."""
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk
    settings = Gtk.Settings.get_default()
    context = GLib.MainContext.default()

    def taken():
        while context.iteration(False):
            pass
        return (settings.props.gtk_font_name, settings.props.gtk_xft_dpi,
                settings.props.gtk_theme_name)
    wanted = (font, round(96 * 1024 * scale), theme)
    got = poll(taken, wanted, CHANGE_DEADLINE_S)
    if got != wanted:
        raise AssertionError(f"gsd-xsettings handed X programs {got}, not {wanted}")


# ---- the program and what a screen reader finds in it ----

class Drenlow(Program):
    def __init__(self):
        super().__init__([PROGRAM], env=settings_env())
        self.app = poll(self._find_app, lambda app: app is not None and self.frame(app),
                        START_DEADLINE_S, 0.1)
        if self.app is None or not self.alive():
            raise AssertionError(f"{PROGRAM} did not come up ({self.stderr()})")
        note(f"{PROGRAM} is up")

    def _find_app(self):
        return find_app(self.process.pid)

    def _windows(self, app=None):
        windows = []
        for window in (app or self.app):
            try:
                if window is not None:
                    windows.append((window.name, window))
            except Exception:  # A window that is going away.
                continue
        return windows

    def frame(self, app=None):
        frames = [w for name, w in self._windows(app) if name != DIALOG_TITLE]
        # The controls reach the bus a little after the window itself.
        if len(frames) != 1 or not any(b.name == SHOW_LABEL for b in
                                       descendants(frames[0], pyatspi.ROLE_PUSH_BUTTON)):
            return None
        return frames[0]

    def dialog(self):
        dialogs = [w for name, w in self._windows() if name == DIALOG_TITLE]
        return dialogs[0] if dialogs else None

    def open_dialog(self):
        """A real click on X11, a real key on the focused button on Wayland
        and under GNOME, whose shell may still be placing a window it has
        just shown (a click aimed then found the button not drawn yet): an
        action over AT-SPI would run the dialog inside the accessibility
        bridge's call, which then answers nothing more until it closes."""
        button = [b for b in descendants(self.frame(), pyatspi.ROLE_PUSH_BUTTON)
                  if b.name == SHOW_LABEL][0]
        if X11 and not GNOME:
            pointer_to(*centre_of(button))
            xdotool("click", "1", what="clicking the show button")
        else:
            focus_and_press(button, "Return", deadline_s=START_DEADLINE_S)
        dialog = poll(self.dialog, lambda d: d is not None and
                      descendants(d, pyatspi.ROLE_TEXT), START_DEADLINE_S)
        if dialog is None:
            raise AssertionError("the source dialog did not open")
        note("the dialog is open")

    def close_dialog(self):
        """Escape, a real key, as a person closes it."""
        text = descendants(self.dialog(), pyatspi.ROLE_TEXT)[0]
        if X11 and not GNOME:
            # With no window manager the keyboard goes where the pointer is.
            pointer_to(*centre_of(text))
            xdotool("key", "Escape", what="pressing Escape in the dialog")
        else:
            focus_and_press(text, "Escape", deadline_s=START_DEADLINE_S)
        if poll(self.dialog, lambda d: d is None, START_DEADLINE_S) is not None:
            raise AssertionError("the source dialog did not close on Escape")

    def complaints(self):
        return [line for line in waits.without_foreign_notices(self.stderr()).splitlines()
                if any(mark in line for mark in COMPLAINTS)]

    def stop(self):
        super().stop(CHANGE_DEADLINE_S)



def take_events(done, deadline_s):
    """Takes the accessibility bus's events as they come until done() holds
    or the deadline passes; whether it holds."""
    context = GLib.MainContext.default()

    def pumped():
        while context.iteration(False):
            pass
        return done()
    return poll(pumped, bool, deadline_s, step_s=0.02)


def laid_out_on_focus_changes(program):
    """Clicks the first field unless it has the focus (a click moves its
    caret, which the layout holds), then moves the pointer, and with it the
    keyboard (bare X has no window manager), off the window onto the desktop
    and back FOCUS_TRIPS times, as a person going to another window and
    back. Each change restyles every widget for the window's backdrop state,
    which changes no size; GTK lays out the focused field anew on each of
    its restyles, which tells when the window has taken the change. What the
    screen reader is told was given a new allocation meanwhile, as role and
    name, with the count."""
    frame = program.frame()
    e = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if e.x <= 0:
        raise AssertionError(f"the window at {e.x}, {e.y} leaves no desktop on its left")
    # The window's own background, in its bottom left corner, and the
    # desktop half-way to the screen's left edge.
    inside = (e.x + 2, e.y + e.height - 3)
    outside = (e.x // 2, e.y + e.height // 2)
    field = descendants(frame, pyatspi.ROLE_TEXT)[0]
    if not field.getState().contains(pyatspi.STATE_FOCUSED):
        pointer_to(*centre_of(field))
        xdotool("click", "1", what="clicking the first field")
    if not poll(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), bool,
                FOCUS_DEADLINE_S):
        raise AssertionError(f"a click on {field.name!r} gave it no focus")
    focused = (field.getRoleName(), field.name)

    def active():
        return frame.getState().contains(pyatspi.STATE_ACTIVE)

    allocated = {}
    focus = []

    def heard(event):
        try:
            source = (event.source.getRoleName(), event.source.name)
        except Exception:  # An accessible that is going away.
            return
        if event.type.startswith("object:bounds-changed"):
            allocated[source] = allocated.get(source, 0) + 1
        elif source[0] == "frame":
            focus.append(event.detail1)

    def go(where, to_be_active, what):
        pointer_to(*where)
        if not take_events(lambda: active() == to_be_active, FOCUS_DEADLINE_S):
            raise AssertionError(f"{what}: with the pointer at {where} the window is "
                                 f"{'still not' if to_be_active else 'still'} active")

    # The program tells the bus only what someone listens for, from when it
    # hears of the listener, in the order asked: once a focus change is
    # heard, so are the allocations.
    pyatspi.Registry.registerEventListener(heard, "object:bounds-changed")
    pyatspi.Registry.registerEventListener(heard, "object:state-changed:active")
    try:
        end = time.monotonic() + FOCUS_DEADLINE_S
        while not focus:
            if time.monotonic() > end:
                raise AssertionError("the bus tells of none of the window's focus changes")
            go(outside, False, "before the trips")
            go(inside, True, "before the trips")
            take_events(lambda: bool(focus), 0)
        for trip in range(FOCUS_TRIPS):
            for where, to_be_active in ((outside, False), (inside, True)):
                laid_out = allocated.get(focused, 0)
                go(where, to_be_active, f"trip {trip + 1}")
                if not take_events(lambda: allocated.get(focused, 0) > laid_out,
                                   FOCUS_DEADLINE_S):
                    raise AssertionError(f"trip {trip + 1}: the focused {focused} was not "
                                         "laid out anew once the window was "
                                         f"{'' if to_be_active else 'no longer '}active")
        take_events(lambda: False, RELAYOUT_SPAN_S)
    finally:
        pyatspi.Registry.deregisterEventListener(heard, "object:bounds-changed")
        pyatspi.Registry.deregisterEventListener(heard, "object:state-changed:active")
    return allocated


def cpu_ticks(program, span_s):
    """The processor time the program takes over span_s, in clock ticks."""
    def sample():
        with open(f"/proc/{program.pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    before = sample()
    time.sleep(span_s)  # The measure's own span, not a wait.
    return sample() - before


def font_of(accessible):
    """The font a text shows in, as GTK tells a screen reader, and where its
    caret is: a change of font leaves the caret where it was."""
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    attributes = text.getDefaultAttributeSet()
    return attributes.get("family-name"), attributes.get("size"), text.caretOffset


T0 = time.monotonic()


def note(what):
    print(f"{time.monotonic() - T0:6.2f} s  {what}", file=sys.stderr, flush=True)


def layout(window):
    """Each accessible of the window that is drawn, in order: role, name,
    place and size on the window, and font. GTK restyles what is hidden
    only once it is shown (the title bar's empty subtitle on Wayland)."""
    if window is None:
        return None
    rows = []
    try:
        for accessible in descendants(window):
            e = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            if e.x == HIDDEN:
                continue
            rows.append((accessible.getRoleName(), accessible.name,
                         (e.x, e.y, e.width, e.height), font_of(accessible)))
    except Exception:  # The window is being laid out or going away.
        return None
    return rows


def differences(seen, wanted):
    if seen is None:
        return ["the window could not be read"]
    if len(seen) != len(wanted):
        return [f"{len(seen)} accessibles instead of {len(wanted)}"]
    return [f"{w[0]} {w[1][:30]!r}: {s[2:]} instead of {w[2:]}"
            for s, w in zip(seen, wanted) if s != w]


# The size GTK gives a widget it has not allocated yet.
UNALLOCATED = (1, 1)


def settled_layout(read):
    """The layout once shown and laid out: every widget drawn has been
    allocated, and two readings a moment apart agree (a loaded machine
    may leave a window a while between its size and its allocations)."""
    last = [None]

    def reading():
        rows, before = read(), last[0]
        last[0] = rows
        allocated = rows is not None and all(row[2][2:] != UNALLOCATED for row in rows)
        return rows, allocated and rows == before
    # A bus call answered with an error reads as nothing yet (None).
    got = poll(reading, lambda r: r is not None and r[1], START_DEADLINE_S, step_s=0.1)
    return got[0] if got is not None else None


def fresh_layouts(font, scale, theme):
    """The main window and the dialog of a program started with the settings."""
    apply_settings(font, scale, theme)
    program = Drenlow()
    try:
        main = settled_layout(lambda: layout(program.frame()))
        program.open_dialog()
        dialog = settled_layout(lambda: layout(program.dialog()))
        complaints = program.complaints()
    finally:
        program.stop()
    return main, dialog, complaints


def source_text(dialog):
    return descendants(dialog, pyatspi.ROLE_TEXT)[0]


def text_view(dialog):
    """The source text's font, the farthest its view scrolls down and what
    the view shows: the line at its top, the character there and where the
    caret is. The character is the one a screen reader finds at the top left
    corner of the text; the line is counted in the text itself."""
    if dialog is None:
        return None
    try:
        text = source_text(dialog)
        bars = [b for b in descendants(dialog, pyatspi.ROLE_SCROLL_BAR)
                if b.getState().contains(pyatspi.STATE_VERTICAL)]
        e = text.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        reader = text.queryText()
        top = reader.getOffsetAtPoint(e.x, e.y, pyatspi.WINDOW_COORDS)
        font = font_of(text)[:2]
        first = reader.getCharacterExtents(0, pyatspi.WINDOW_COORDS)
        return {"font": font, "farthest": bars[0].queryValue().maximumValue,
                "line": reader.getText(0, top).count("\n"), "top": top,
                "caret": reader.caretOffset,
                "lines": reader.getText(0, -1).count("\n") + 1, "line_height": first[3],
                "page": e.height}
    except Exception:  # The dialog is being laid out or going away.
        return None


def laid_out_to_the_end(view):
    """GTK lays a text's lines out in idle time after the first screenful,
    and a line not laid out yet counts no height: the view reaches as far
    as the text's lines take only once every line is (a loaded machine may
    read it before, at a screenful)."""
    return (view is not None and view["line_height"] > 0 and
            view["farthest"] + view["page"] >= view["lines"] * view["line_height"])


def scroll_down(program):
    """Goes down the source as a person reads on: the wheel over the text on
    X11, Page Down in it on Wayland and under GNOME, whose shell may still
    be placing the dialog it has just shown where the wheel would aim. The
    view once it has stopped."""
    text = source_text(program.dialog())
    if X11 and not GNOME:
        pointer_to(*centre_of(text))
        xdotool("click", "--repeat", str(WHEEL_CLICKS), "--delay", "10", "5",
                what="turning the wheel over the source")
    else:
        focus_and_press(text, *["Next"] * PAGE_DOWNS, deadline_s=START_DEADLINE_S)
    view = settled_layout(lambda: text_view(program.dialog()))
    if view is None or view["line"] < SCROLLED_TO_LINE:
        raise AssertionError(f"the source's view did not go down to line "
                             f"{SCROLLED_TO_LINE}: {view}")
    return view


def setUpModule():
    global work
    work = tempfile.mkdtemp(prefix="drenlow-fonts-")
    write_own_theme()
    if os.environ.get("DRENLOW_TEST_FONT_DIRS"):
        write_font_config(os.environ["DRENLOW_TEST_FONT_DIRS"].split(":"))
    if SETUP in ("wayland", "kwin_wayland"):
        if KWIN_WAYLAND:
            focus_kwin()
        else:
            focus_weston()
        # dconf's writer starts on the bus on demand and keeps its database
        # where it is told, never in the home of the person running this.
        os.makedirs(os.path.join(work, "config"))
        run_checked("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                    "--object-path", "/org/freedesktop/DBus", "--method",
                    "org.freedesktop.DBus.UpdateActivationEnvironment",
                    "{'XDG_CONFIG_HOME': '%s'}" % os.path.join(work, "config"),
                    what="telling the bus where dconf keeps its database",
                    deadline_s=CHANGE_DEADLINE_S)


def tearDownModule():
    if x_settings is not None:
        x_settings.stop()
    if work is not None:
        shutil.rmtree(work, ignore_errors=True)


class FontChangeTest(unittest.TestCase):
    def setUp(self):
        program_env.clear()

    def assertSameLayout(self, seen, wanted, what):
        found = differences(seen, wanted)
        if found:
            self.fail(f"{what}: {len(found)} differences\n" + "\n".join(found))

    def assertNoComplaints(self, program, what):
        complaints = program.complaints()
        self.assertEqual(len(complaints), 0, f"{what}, first:\n" + "\n".join(complaints[:3]))

    def follow_changes(self, changes):
        """Starts the program with the starting settings, opens its dialog
        and makes each change in turn, then goes back to the start with the
        dialog closed. After each, the window and the dialog are as in a
        program started fresh with the same settings."""
        expected = {}
        for name, font, scale, theme in changes:
            main, dialog, complaints = fresh_layouts(font, scale, theme)
            self.assertEqual(len(complaints), 0, f"a window started with {name}:\n" +
                             "\n".join(complaints[:3]))
            expected[name] = (main, dialog)

        apply_settings(*STARTING[1:])
        program = Drenlow()
        self.addCleanup(program.stop)
        started = settled_layout(lambda: layout(program.frame()))
        for name, _, _, _ in changes:
            # GTK itself follows each setting: what a fresh window shows
            # differs from the starting one.
            self.assertNotEqual(expected[name][0], started, f"{name} changes nothing")
        for (before, _, _, _), (name, _, _, _) in zip(changes, changes[1:]):
            self.assertNotEqual(expected[name], expected[before],
                                f"{name} changes nothing after {before}")
        # Weston gives the keyboard to a window on a click alone, and the
        # program has no other window to click: the focus goes on X11 only,
        # where with no window manager the keyboard follows the pointer.
        if SETUP == "x11":
            laid_out_at_start = laid_out_on_focus_changes(program)
        program.open_dialog()
        started_dialog = layout(program.dialog())

        for name, font, scale, theme in changes:
            with self.subTest(change=name):
                apply_settings(font, scale, theme)
                wanted_main, wanted_dialog = expected[name]
                seen = poll(lambda: (layout(program.frame()), layout(program.dialog())),
                            lambda s: s == (wanted_main, wanted_dialog), SETTLE_DEADLINE_S)
                self.assertSameLayout(seen[0], wanted_main, f"main window after {name}")
                self.assertSameLayout(seen[1], wanted_dialog, f"source dialog after {name}")

        # A closed dialog leaves nothing behind that a later change reaches.
        program.close_dialog()
        apply_settings(*STARTING[1:])
        seen = poll(lambda: layout(program.frame()), lambda rows: rows == started,
                    SETTLE_DEADLINE_S)
        self.assertIsNone(program.process.poll(), "the program ended after the dialog closed")
        self.assertSameLayout(seen, started, "main window back at the start")
        self.assertIsNotNone(started_dialog)
        if SETUP == "x11":
            # A change is done once the window is laid out for it: a later
            # focus change lays out no more than in the window as started.
            laid_out = laid_out_on_focus_changes(program)
            more = sorted(set(laid_out) - set(laid_out_at_start))
            self.assertEqual(more, [], f"after the changes, trips of the keyboard to the "
                             f"desktop and back lay out the window again (at the start: "
                             f"{sorted(laid_out_at_start)})")
        self.assertNoComplaints(program, "GTK complained")

    def test_each_change_in_a_row_lays_out_as_if_started_with_it(self):
        self.follow_changes(CHANGES)

    def test_a_font_change_under_a_theme_the_program_started_with(self):
        program_env["GTK_THEME"] = OWN_THEME
        self.follow_changes([THEMED_CHANGE])

    def test_a_change_under_a_theme_that_never_settles_is_done_in_time(self):
        """Under a theme that restyles at every frame, a font change lays
        the window out as a fresh one, and then the program's work falls
        back to what the theme alone costs it, as before the change."""
        self.skip_unless_every_case()
        program_env["GTK_THEME"] = RESTLESS_THEME
        name, font, scale, theme = RESTLESS_CHANGE
        wanted, _, _ = fresh_layouts(font, scale, theme)
        apply_settings(*STARTING[1:])
        program = Drenlow()
        self.addCleanup(program.stop)
        started = settled_layout(lambda: layout(program.frame()))
        self.assertNotEqual(started, wanted, f"{name} changes nothing")
        before = cpu_ticks(program, QUIET_SPAN_S)
        apply_settings(font, scale, theme)
        seen = poll(lambda: layout(program.frame()), lambda rows: rows == wanted,
                    SETTLE_DEADLINE_S)
        self.assertSameLayout(seen, wanted, f"main window after {name}")
        spans = []
        end = time.monotonic() + QUIET_DEADLINE_S
        while not spans or spans[-1] > 2 * before + QUIET_TICKS and time.monotonic() < end:
            spans.append(cpu_ticks(program, QUIET_SPAN_S))
        self.assertLessEqual(spans[-1], 2 * before + QUIET_TICKS,
                             f"after {name} the program works on: clock ticks per "
                             f"{QUIET_SPAN_S} s {spans}, {before} before the change")
        self.assertNoComplaints(program, "GTK complained")

    def test_a_scrolled_source_keeps_its_place_through_font_changes(self):
        """The source dialog scrolled down, as a person reading it: after each
        change, once the text has taken the font and the length a dialog
        opened fresh with the setting has, the same line is at the top of
        the view, from the same character, and the caret is where it was."""
        self.follow_scrolled_changes(SCROLLED_CHANGES)

    def test_a_scrolled_source_keeps_its_place_under_a_theme_that_pads_it(self):
        self.skip_unless_every_case()
        program_env["GTK_THEME"] = PADDED_THEME
        self.follow_scrolled_changes(SCROLLED_CHANGES)

    def test_a_scrolled_source_keeps_its_place_through_changes_back_to_back(self):
        """The second change comes while the first is still being followed:
        the line the reader had before the first stays at the top."""
        self.skip_unless_every_case()
        self.follow_scrolled_changes(BACK_TO_BACK_CHANGES, back_to_back=True)

    def skip_unless_every_case(self):
        # These follow the relayout's own code, which is the same on every
        # desktop; the runs of the desktops beyond X11 and weston leave them
        # out (DRENLOW_TEST_EVERY_FONT_CASE=0), as each costs a minute there.
        if os.environ.get("DRENLOW_TEST_EVERY_FONT_CASE", "1") == "0":
            self.skipTest("the relayout's own case, run under X11 and weston")

    def follow_scrolled_changes(self, changes, back_to_back=False):
        fresh = {}
        for name, font, scale, theme in changes:
            apply_settings(font, scale, theme)
            program = Drenlow()
            try:
                program.open_dialog()
                view = poll(lambda: text_view(program.dialog()), laid_out_to_the_end,
                            START_DEADLINE_S)
            finally:
                program.stop()
            self.assertTrue(laid_out_to_the_end(view),
                            f"a dialog opened with {name} was not laid out to its end: {view}")
            fresh[name] = {key: view[key] for key in ("font", "farthest")}

        apply_settings(*STARTING[1:])
        program = Drenlow()
        self.addCleanup(program.stop)
        program.open_dialog()
        before = scroll_down(program)
        note(f"the source's view is at line {before['line']}, character {before['top']}")
        steps = [changes] if back_to_back else [[change] for change in changes]
        for step in steps:
            for name, font, scale, theme in step:
                apply_settings(font, scale, theme)
            name = step[-1][0]
            with self.subTest(change=name):
                wanted = fresh[name]
                taken = poll(lambda: text_view(program.dialog()),
                             lambda v: v is not None and all(v[k] == wanted[k] for k in wanted),
                             SETTLE_DEADLINE_S)
                self.assertTrue(taken is not None and all(taken[k] == wanted[k] for k in wanted),
                                f"after {name} the source is {taken} instead of {wanted}")
                seen = settled_layout(lambda: text_view(program.dialog()))
                self.assertIsNotNone(seen, f"after {name} the source could not be read")
                self.assertEqual((seen["line"], seen["top"], seen["caret"]),
                                 (before["line"], before["top"], before["caret"]),
                                 f"after {name}, (line at the top, its first character, caret)")
        self.assertNoComplaints(program, "GTK complained")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
