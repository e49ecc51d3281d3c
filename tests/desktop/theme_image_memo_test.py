"""The window with and without the memo of the theme's images, pixel by
pixel: the program built as shipped and the same program built without the
memo are started in turn under the same settings, driven alike, and must
show the same window; over a soak of dialogs, message boxes and boxes the
memo must stay within what one round needs.

Usage: theme_image_memo_test.py <pixels|soak> <Drenlow> <Drenlow without the memo>
           <report module> [<scale>]
  pixels  the four themes at the scale given (GDK_SCALE), every box set,
          then cleared, then some of each; at scale 1 also a live change of
          theme under the running window
  soak    rounds of the source dialog, the copy's message box and the
          invert button, with the counts the report module prints
          (tests/desktop/ThemeImageMemoReport.cpp); needs a private D-Bus
          session for the accessibility bus
Run inside with-xvfb.sh, on a screen large enough for the window at scale 2.
Settings come from xsettingsd, which this script starts and signals.
"""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import waits  # noqa: E402
from waits import Program, poll  # noqa: E402
from xsettings import XSettings  # noqa: E402

MODE, WITH_MEMO, WITHOUT_MEMO, REPORT_MODULE = sys.argv[1:5]
SCALE = int(sys.argv[5]) if len(sys.argv) > 5 else 1
THEMES = ["Adwaita", "Adwaita-dark", "HighContrast", "HighContrastInverse"]
START_DEADLINE_S = 20
SETTLE_DEADLINE_S = 10
# A drawing is settled when this many captures in a row, this far apart,
# are the same.
SETTLED_CAPTURES = 3
SETTLE_STEP_S = 0.08
# The hex field has the focus when the window opens; what is typed there
# sets the boxes: none, then some of each.
TYPED = ["0", "C3A5"]
SOAK_ROUNDS = 20
REPORT = re.compile(r"theme image memo: (\w+) calls (\d+) served (\d+) entries (\d+) bytes (\d+)")
MAX_ENTRIES = 16

work = None
x_settings = None


def note(what):
    print(f"{time.monotonic() - T0:6.2f} s  {what}", file=sys.stderr, flush=True)


T0 = time.monotonic()


def run(*command):
    return waits.output(*command, deadline_s=SETTLE_DEADLINE_S)


# ---- the desktop's settings, as xsettingsd gives them ----

def set_theme(theme):
    global x_settings
    if x_settings is None:
        x_settings = XSettings(work)
    # A caret that blinks, or a change of state that GTK animates (the
    # theme's transitions, which run on under a busy machine's load for as
    # long as the program waits for a turn), would make two captures of one
    # window differ, or show a frame of the animation as the window settled.
    x_settings.apply([f'Net/ThemeName "{theme}"', "Net/CursorBlink 0",
                      "Gtk/EnableAnimations 0"])


# ---- the window as the X server holds it ----

def move_pointer(x, y):
    """Moves the pointer and waits until it is there (xdotool's --sync
    waits for ever when it is there already)."""
    run("xdotool", "mousemove", str(x), str(y))
    where = poll(lambda: run("xdotool", "getmouselocation"),
                 lambda out: out.startswith(f"x:{x} y:{y} "), SETTLE_DEADLINE_S)
    if not where.startswith(f"x:{x} y:{y} "):
        raise AssertionError(f"the pointer did not reach {x},{y}: {where}")


def capture(xid):
    """The window's pixels: (width, height, bytes), or None while it is not
    there to be read."""
    window = GdkX11.X11Window.foreign_new_for_display(Gdk.Display.get_default(), xid)
    if window is None:
        return None
    _, _, width, height = window.get_geometry()
    image = Gdk.pixbuf_get_from_window(window, 0, 0, width, height)
    if image is None:
        return None
    return width, height, image.get_rowstride(), image.get_n_channels(), image.get_pixels()


def settled(xid):
    """The window's pixels once they no longer change."""
    captures = []

    def read():
        captures.append(capture(xid))
        return captures[-SETTLED_CAPTURES:]

    last = poll(read, lambda c: len(c) == SETTLED_CAPTURES and c[0] is not None and
                all(x == c[0] for x in c), SETTLE_DEADLINE_S, SETTLE_STEP_S)
    if len(last) < SETTLED_CAPTURES or last[0] is None or any(x != last[0] for x in last):
        raise AssertionError(f"window 0x{xid:x} kept changing for {SETTLE_DEADLINE_S} s")
    return last[0]


def differing_pixels(a, b):
    if a[:4] != b[:4]:
        return f"sizes {a[:2]} and {b[:2]}"
    width, height, stride, channels, pa = a
    pb = b[4]
    count = 0
    left, top, right, bottom = width, height, -1, -1
    for y in range(height):
        row = y * stride
        if pa[row:row + width * channels] == pb[row:row + width * channels]:
            continue
        for x in range(width):
            at = row + x * channels
            if pa[at:at + channels] != pb[at:at + channels]:
                count += 1
                left, top, right, bottom = min(left, x), min(top, y), max(right, x), max(bottom, y)
    return f"{count} pixels, within ({left}, {top})-({right}, {bottom}),"


class Shown(Program):
    def __init__(self, path, scale=1):
        super().__init__([path], env={"GTK_MODULES": REPORT_MODULE, "GDK_SCALE": str(scale)})
        self.xid = poll(self._window, lambda w: w is not None or not self.alive(),
                        START_DEADLINE_S)
        if self.xid is None:
            raise AssertionError(f"{path} showed no window ({self.stderr()})")

    def _window(self):
        found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)).split()
        return int(found[0]) if found else None

    def origin(self):
        window = GdkX11.X11Window.foreign_new_for_display(Gdk.Display.get_default(), self.xid)
        _, x, y = window.get_origin()
        return x, y

    def point_at_corner(self):
        """The pointer on the window's empty top right corner, where it
        lights nothing up, and so gives the window the keyboard."""
        x, y = self.origin()
        width = capture(self.xid)[0]
        move_pointer(x + width - 6, y + 6)

    def type(self, text):
        run("xdotool", "key", "--clearmodifiers", "ctrl+a")
        run("xdotool", "type", "--delay", "10", text)

    def reports(self):
        return [(m.group(1),) + tuple(int(n) for n in m.groups()[1:])
                for m in REPORT.finditer(self.stderr())]

    def stop(self):
        super().stop(SETTLE_DEADLINE_S)


def drawn_states(path, live_theme=None):
    """What the window shows: at the start, after each text typed and, with
    a live theme, after the desktop's theme changes under it."""
    program = Shown(path, SCALE)
    try:
        states = [("at the start", settled(program.xid))]
        program.point_at_corner()
        for text in TYPED:
            before = states[-1][1]
            program.type(text)
            poll(lambda: capture(program.xid), lambda c: c != before, SETTLE_DEADLINE_S)
            states.append((f"after {text!r} typed", settled(program.xid)))
            if states[-1][1] == before:
                raise AssertionError(f"typing {text!r} changed nothing in the window")
        if live_theme:
            before = states[-1][1]
            set_theme(live_theme)
            poll(lambda: capture(program.xid), lambda c: c != before, SETTLE_DEADLINE_S)
            states.append((f"after the change to {live_theme}", settled(program.xid)))
            if states[-1][1] == before:
                raise AssertionError(f"the change to {live_theme} changed nothing")
        reports = program.reports()
    finally:
        program.stop()
    return states, reports


def setUpModule():
    global work
    work = tempfile.mkdtemp(prefix="drenlow-memo-")
    Gdk.init([])


def tearDownModule():
    if x_settings is not None:
        x_settings.stop()
    if work is not None:
        shutil.rmtree(work, ignore_errors=True)


class SamePixels(unittest.TestCase):
    def compare(self, starting_theme, live_theme=None):
        set_theme(starting_theme)
        seen, seen_reports = drawn_states(WITH_MEMO, live_theme)
        set_theme(starting_theme)
        wanted, wanted_reports = drawn_states(WITHOUT_MEMO, live_theme)
        note(f"{starting_theme}{' -> ' + live_theme if live_theme else ''} at scale {SCALE}: "
             f"{len(seen)} states, memo {seen_reports[-1] if seen_reports else None}")
        # The two programs are what they are named: one serves from its
        # memo, the other has none.
        self.assertTrue(seen_reports and seen_reports[-1][2] > 0,
                        f"{starting_theme}: the memo served nothing: {seen_reports}")
        self.assertEqual(wanted_reports, [], f"{starting_theme}: the program without the memo has one")
        self.assertEqual([s[0] for s in seen], [w[0] for w in wanted])
        for (what, a), (_, b) in zip(seen, wanted):
            with self.subTest(theme=starting_theme, state=what):
                if a != b:
                    self.fail(f"{starting_theme}, {what}, scale {SCALE}: "
                              f"{differing_pixels(a, b)} differ with the memo")

    def test_each_theme(self):
        for theme in THEMES:
            self.compare(theme)

    def test_live_theme_change(self):
        if SCALE != 1:
            self.skipTest("the live change is checked at scale 1")
        self.compare("Adwaita", "HighContrast")


class Soak(unittest.TestCase):
    """Real clicks on the window's buttons, found through the accessibility
    bus; the dialogs closed with the keys a person uses."""

    def test_entries_stay_bounded(self):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
        import pyatspi  # noqa: F401
        from accessible_tree import centre_of, descendants, find_app

        set_theme("Adwaita")
        program = Shown(WITH_MEMO)
        self.addCleanup(program.stop)

        def buttons():
            app = find_app(program.process.pid)
            found = {}
            for window in app or []:
                for button in descendants(window, pyatspi.ROLE_PUSH_BUTTON):
                    found[button.name] = centre_of(button)
            return found

        places = poll(buttons, lambda b: {"Invert Mask", "Show source code",
                                          "Copy source code to clipboard"} <= set(b),
                      START_DEADLINE_S, 0.1)
        self.assertIn("Show source code", places, "the window's buttons never reached the bus")
        started = program.reports()
        self.assertTrue(started, "the report module printed nothing")
        note(f"at the first map: {started[0]}")

        def click(name):
            move_pointer(*places[name])
            run("xdotool", "click", "1")

        def shown(title):
            found = run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$")
            return [int(w) for w in found.split()]

        def close(title, key):
            windows = poll(lambda: shown(title), bool, START_DEADLINE_S)
            self.assertTrue(windows, f"{title!r} did not open")
            geometry = run("xdotool", "getwindowgeometry", str(windows[0]))
            x, y = (int(n) for n in re.search(r"Position: (\d+),(\d+)", geometry).groups())
            # With no window manager the keyboard goes where the pointer is.
            move_pointer(x + 20, y + 20)
            run("xdotool", "key", key)
            self.assertFalse(poll(lambda: shown(title), lambda w: not w, START_DEADLINE_S),
                             f"{title!r} did not close on {key}")

        after_round = []
        for round_ in range(SOAK_ROUNDS):
            click("Invert Mask")
            click("Show source code")
            close("Source code of Drenlow", "Escape")
            click("Copy source code to clipboard")
            close("Info", "Return")
            reports = poll(program.reports,
                           lambda r: r and r[-1][0] == "unmap" and
                           len([x for x in r if x[0] == "unmap"]) >= 2 * (round_ + 1),
                           START_DEADLINE_S)
            after_round.append(reports[-1])
        note(f"after round 1: {after_round[0]}; after round {SOAK_ROUNDS}: {after_round[-1]}")
        first = after_round[0]
        for n, report in enumerate(after_round, 1):
            # What one round needs, as the first showed, is all the memo holds.
            self.assertLessEqual(report[3], first[3], f"entries grew by round {n}: {report}")
            self.assertLessEqual(report[4], first[4], f"kept bytes grew by round {n}: {report}")
            self.assertLessEqual(report[3], MAX_ENTRIES)
        self.assertGreater(after_round[-1][2], first[2], "the later rounds were not served")


if __name__ == "__main__":
    suite = SamePixels if MODE == "pixels" else Soak
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(suite))
    sys.exit(0 if result.wasSuccessful() else 1)
