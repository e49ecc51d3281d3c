"""The window with and without the memo of the theme's images, pixel by
pixel: the program built as shipped and the same program built without the
memo are started in turn under the same settings, driven alike, and must
show the same window; over a soak of dialogs, message boxes and boxes the
memo must stay within what one round needs.

Usage: theme_image_memo_test.py <pixels|soak|marks> <Drenlow> <Drenlow without the memo>
           <report module> [<scale>]
  pixels  the two side by side, under each of the four themes at the scale
          given (GDK_SCALE): at the start, every box cleared, then some of
          each set; at scale 1 also a live change of theme under them
  soak    rounds of the source dialog, the copy's message box and the
          invert button, with the counts the report module prints
          (tests/desktop/startup/ThemeImageMemoReport.cpp); needs a private D-Bus
          session for the accessibility bus
  marks   the two side by side under a theme made here, which gives each
          check box a mark of its own while unchecked and one shared mark
          while checked: more distinct recoloured marks in use than the
          memo holds, boxes clicked one by one, the counts asked for after
          each click; needs a private D-Bus session too
Run inside with-xvfb.sh, on a screen large enough for two windows at scale 2.
Settings come from xsettingsd, which this script starts and signals.
"""

import collections
import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from drive import pointer_to, xdotool  # noqa: E402
from waits import Program, poll, run_output  # noqa: E402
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
# Room between the two windows compared side by side.
GAP = 16
# The hex field has the focus when the window opens; what is typed there
# sets the boxes: none, then some of each.
TYPED = ["0", "C3A5"]
SOAK_ROUNDS = 20
REPORT = re.compile(r"theme image memo: (\w+) calls (\d+) served (\d+) entries (\d+) bytes (\d+)")
# Whether the memo must serve on the running release, as the report module
# says: where it must not, it serves and keeps nothing.
RELEASE = re.compile(r"theme image memo: release (serves|stands aside)")
MAX_ENTRIES = 16
# The theme made by the "marks" run, and how many places among the
# window's children its rules give a mark of their own (more than the
# window has).
MARKS_THEME = "DrenlowManyMarks"
MARKED_PLACES = 200
# Clicked in turn: each of these boxes, unchecked, shows its own mark, and
# between any two of them the last box toggles, showing the shared mark
# and its own in turn.
MARKED_BOXES = [f"C{core:02d}" for core in range(0, 40, 2)]
TOGGLED_BOX = "C63"

work = None
x_settings = None


def note(what):
    print(f"{time.monotonic() - T0:6.2f} s  {what}", file=sys.stderr, flush=True)


T0 = time.monotonic()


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
    def __init__(self, path, scale=1, env=None):
        super().__init__([path], env={"GTK_MODULES": REPORT_MODULE, "GDK_SCALE": str(scale),
                                      **(env or {})})
        self.xid = poll(self._window, lambda w: w is not None or not self.alive(),
                        START_DEADLINE_S)
        if self.xid is None:
            raise AssertionError(f"{path} showed no window ({self.stderr()})")

    def _window(self):
        found = run_output("xdotool", "search", "--onlyvisible", "--pid",
                           str(self.process.pid)).split()
        return int(found[0]) if found else None

    def move_to(self, x, y):
        run_output("xdotool", "windowmove", str(self.xid), str(x), str(y))
        if poll(self.origin, (x, y), SETTLE_DEADLINE_S) != (x, y):
            raise AssertionError(f"window 0x{self.xid:x} did not move to {x},{y}")

    def origin(self):
        window = GdkX11.X11Window.foreign_new_for_display(Gdk.Display.get_default(), self.xid)
        _, x, y = window.get_origin()
        return x, y

    def type(self, text):
        run_output("xdotool", "key", "--clearmodifiers", "ctrl+a")
        run_output("xdotool", "type", "--delay", "10", text)

    def reports(self):
        return [(m.group(1),) + tuple(int(n) for n in m.groups()[1:])
                for m in REPORT.finditer(self.stderr())]

    def ask(self):
        """The memo's counts now, as the report module prints them when
        asked (SIGUSR1), once the program has done what came before."""
        asked = sum(1 for r in self.reports() if r[0] == "asked")
        self.process.send_signal(signal.SIGUSR1)
        answers = poll(lambda: [r for r in self.reports() if r[0] == "asked"],
                       lambda r: len(r) > asked, SETTLE_DEADLINE_S)
        if len(answers) <= asked:
            raise AssertionError(f"the report module did not answer SIGUSR1: {self.stderr()}")
        return answers[-1]

    def serves_here(self):
        said = RELEASE.search(self.stderr())
        if said is None:
            raise AssertionError(f"the report module did not say what the release asks: "
                                 f"{self.stderr()}")
        return said.group(1) == "serves"

    def stop(self):
        super().stop(SETTLE_DEADLINE_S)


def park_pointer():
    """The pointer on the screen's far corner, outside both windows, where
    it lights nothing up."""
    screen = Gdk.Screen.get_default()
    pointer_to(screen.get_width() - 1, screen.get_height() - 1)


def give_keyboard(xid):
    """The keyboard to this window, or to none of the program's with the
    root window. Without a window manager GTK takes the keyboard for each
    window it shows, so the one shown last would have it; the two must be
    alike when compared."""
    run_output("xdotool", "windowfocus", str(xid))
    if poll(lambda: run_output("xdotool", "getwindowfocus", "-f").strip(), str(xid),
            SETTLE_DEADLINE_S) != str(xid):
        raise AssertionError(f"window 0x{xid:x} did not get the keyboard")


def root_xid():
    return GdkX11.X11Window.get_xid(Gdk.get_default_root_window())


def agreed(programs, before, what):
    """Both windows' pixels once they show the same, no longer change and
    differ from before (None: anything). On a busy machine either program
    may be a turn behind, so this waits for the two to agree, and fails
    saying how they differ when they never do."""
    # Only the last few pairs count; a window's capture is megabytes.
    pairs = collections.deque(maxlen=SETTLED_CAPTURES)

    def read():
        pairs.append(tuple(capture(p.xid) for p in programs))
        return list(pairs)

    def done(last):
        return (len(last) == SETTLED_CAPTURES and last[0][0] is not None and
                all(pair == (last[0][0], last[0][0]) for pair in last) and
                last[0][0] != before)

    last = poll(read, done, SETTLE_DEADLINE_S, SETTLE_STEP_S)
    if done(last):
        return last[0][0]
    mine, plain = last[-1]
    if mine is None or plain is None:
        raise AssertionError(f"{what}: a window could not be read")
    if mine == plain == before:
        raise AssertionError(f"{what}: the windows did not change")
    raise AssertionError(f"{what}, scale {SCALE}: {differing_pixels(mine, plain)} "
                         f"differ with the memo")


def compared_states(live_theme=None):
    """What the window shows with and without the memo, side by side: at
    the start, after each text typed into both and, with a live theme,
    after the desktop's theme changes under them. Returns each state's
    name, the memo's reports and whether the release has it serve."""
    programs = []
    park_pointer()
    try:
        programs.append(Shown(WITH_MEMO, SCALE))
        programs.append(Shown(WITHOUT_MEMO, SCALE))
        width = capture(programs[0].xid)[0]
        programs[0].move_to(0, 0)
        programs[1].move_to(width + GAP, 0)
        # Each field opens with its text selected, and the second to open
        # took the X selection from the first, whose selection went with it:
        # the caret goes to the end in both.
        for program in programs:
            give_keyboard(program.xid)
            run_output("xdotool", "key", "--clearmodifiers", "End")
        give_keyboard(root_xid())
        states = [("at the start", agreed(programs, None, "at the start"))]
        for text in TYPED:
            for program in programs:
                give_keyboard(program.xid)
                program.type(text)
            give_keyboard(root_xid())
            what = f"after {text!r} typed"
            states.append((what, agreed(programs, states[-1][1], what)))
        if live_theme:
            set_theme(live_theme)
            what = f"after the change to {live_theme}"
            states.append((what, agreed(programs, states[-1][1], what)))
        reports = [p.reports() for p in programs]
        serves = programs[0].serves_here()
    finally:
        for program in programs:
            program.stop()
    return [what for what, _ in states], reports, serves


def make_marks_theme():
    """A GTK theme of the test's own, in a data folder for the programs to
    look in (XDG_DATA_HOME): a check box's mark is one shared mark while
    checked and, while unchecked, a mark of its own, picked by the box's
    place among the window's children. Each is a symbolic image, which GTK
    recolours. Returns the data folder."""
    data = os.path.join(work, "data")
    folder = os.path.join(data, "themes", MARKS_THEME, "gtk-3.0")
    os.makedirs(os.path.join(folder, "marks"))

    def write(name, text):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write(text)

    svg = '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">{}</svg>\n'
    write("marks/shared-symbolic.svg",
          svg.format('<path d="M 1 8 L 6 13 L 15 2 L 13 1 L 6 10 L 3 6 Z"/>'))
    rules = ["window { background-color: #f6f5f4; color: #2e3436; }",
             'check { min-width: 16px; min-height: 16px; '
             '-gtk-icon-source: -gtk-recolor(url("marks/shared-symbolic.svg")); }']
    for place in range(1, MARKED_PLACES + 1):
        # All as long, each drawn elsewhere than the ones next to it.
        write(f"marks/own-{place}-symbolic.svg",
              svg.format(f'<!--{place:03d}--><rect x="{place % 10}" y="{place // 10 % 10}" '
                         f'width="6" height="6"/>'))
        rules.append(f"checkbutton:nth-child({place}) check:not(:checked) {{ -gtk-icon-source: "
                     f'-gtk-recolor(url("marks/own-{place}-symbolic.svg")); }}')
    write("gtk.css", "\n".join(rules) + "\n")
    return data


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
        try:
            states, (seen_reports, wanted_reports), serves = compared_states(live_theme)
        except AssertionError as failure:
            self.fail(f"{starting_theme}: {failure}")
        note(f"{starting_theme}{' -> ' + live_theme if live_theme else ''} at scale {SCALE}: "
             f"{len(states)} states the same, memo {seen_reports[-1] if seen_reports else None}")
        # The two programs are what they are named: one serves from its
        # memo, or stands aside where the release asks it to, the other has
        # none.
        self.assertTrue(seen_reports, f"{starting_theme}: the memo reported nothing")
        if serves:
            self.assertGreater(seen_reports[-1][2], 0,
                               f"{starting_theme}: the memo served nothing: {seen_reports}")
        else:
            self.assertEqual([r[2:4] for r in seen_reports], [(0, 0)] * len(seen_reports),
                             f"{starting_theme}: served or kept outside the memo's releases")
        self.assertEqual(wanted_reports, [], f"{starting_theme}: the program without the memo has one")

    def test_each_theme(self):
        for theme in THEMES:
            with self.subTest(theme=theme):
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
            pointer_to(*places[name])
            run_output("xdotool", "click", "1")

        def shown(title):
            found = run_output("xdotool", "search", "--onlyvisible", "--name",
                               f"^{re.escape(title)}$")
            return [int(w) for w in found.split()]

        def close(title, key):
            windows = poll(lambda: shown(title), bool, START_DEADLINE_S)
            self.assertTrue(windows, f"{title!r} did not open")
            geometry = run_output("xdotool", "getwindowgeometry", str(windows[0]))
            x, y = (int(n) for n in re.search(r"Position: (\d+),(\d+)", geometry).groups())
            # With no window manager the keyboard goes where the pointer is.
            pointer_to(x + 20, y + 20)
            run_output("xdotool", "key", key)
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
        if program.serves_here():
            self.assertGreater(after_round[-1][2], first[2], "the later rounds were not served")
        else:
            self.assertEqual([r[2:4] for r in after_round], [(0, 0)] * SOAK_ROUNDS,
                             "served or kept outside the memo's releases")


class ManyMarks(unittest.TestCase):
    """Under a theme with more distinct recoloured marks in use than the
    memo holds, the marks shown again and again are served each time, and
    drawn as gdk-pixbuf decodes them: as the program without the memo
    draws them. Real clicks on the boxes, found through the accessibility
    bus; no window has the keyboard, so neither is restyled as it gains or
    loses it, and a click restyles the box clicked alone."""

    def test_a_mark_used_again_and_again_stays_served(self):
        import pyatspi  # noqa: F401
        from accessible_tree import centre_of, descendants, program_ended, wait_for_frame

        data = make_marks_theme()
        set_theme(MARKS_THEME)
        park_pointer()
        programs = []
        self.addCleanup(lambda: [program.stop() for program in programs])
        for path in (WITH_MEMO, WITHOUT_MEMO):
            programs.append(Shown(path, env={"XDG_DATA_HOME": data}))
        width = capture(programs[0].xid)[0]
        programs[0].move_to(0, 0)
        programs[1].move_to(width + GAP, 0)
        # As in compared_states: the caret to the end in both fields.
        for program in programs:
            give_keyboard(program.xid)
            xdotool("key", "--clearmodifiers", "End")
        give_keyboard(root_xid())
        places = []
        for program in programs:
            frame = wait_for_frame(
                program.pid, lambda: program_ended(program),
                lambda f: {TOGGLED_BOX, *MARKED_BOXES} <= {
                    b.name for b in descendants(f, pyatspi.ROLE_CHECK_BOX)},
                START_DEADLINE_S, program.command[0])
            places.append({box.name: centre_of(box)
                           for box in descendants(frame, pyatspi.ROLE_CHECK_BOX)})
        mine = programs[0]
        serves = mine.serves_here()
        shown = agreed(programs, None, "at the start")
        last = mine.ask()
        note(f"at the start under {MARKS_THEME}: {last}")

        # The model: every core box starts checked, showing the shared mark.
        # Each marked box, unchecked, shows its own for the first time since
        # more than the memo holds were shown; the toggled box shows the
        # shared mark and its own in turn, one other mark between them, and
        # from its second toggle on every image it shows was shown one or
        # two clicks before.
        # By the end each marked box shows its own, the others the shared one.
        marks_in_use = len(set(MARKED_BOXES)) + 1
        self.assertGreater(marks_in_use, MAX_ENTRIES,
                           "the clicks would not show more marks than the memo holds")
        steps = [step for box in MARKED_BOXES for step in (box, TOGGLED_BOX)]
        toggles = 0
        # Each click's decodes and how many were served, for the log.
        seen = []
        for n, box in enumerate(steps, 1):
            for program, place in zip(programs, places):
                pointer_to(*place[box])
                xdotool("click", "1")
            park_pointer()
            what = f"click {n}, on {box}"
            shown = agreed(programs, shown, what)
            now = mine.ask()
            calls, served = now[1] - last[1], now[2] - last[2]
            last = now
            seen.append(f"{box} {served}/{calls}")
            if not serves:
                self.assertEqual((served, now[3]), (0, 0),
                                 f"{what}: served or kept outside the memo's releases: {now}")
                continue
            self.assertGreater(calls, 0, f"{what}: GTK decoded no mark")
            if box == TOGGLED_BOX:
                toggles += 1
                if toggles > 1:
                    self.assertEqual(served, calls,
                                     f"{what}: {calls - served} of {calls} decodes of marks "
                                     f"shown one or two clicks before were not served "
                                     f"(entries {now[3]})")
            else:
                self.assertLess(served, calls,
                                f"{what}: all {calls} decodes served, its mark kept though "
                                f"more than the memo holds came since")
        note(f"after {len(steps)} clicks: {last}; served/decoded by click: {', '.join(seen)}")


if __name__ == "__main__":
    suite = {"pixels": SamePixels, "soak": Soak, "marks": ManyMarks}[MODE]
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(suite))
    sys.exit(0 if result.wasSuccessful() else 1)
