"""The window icon as an X11 desktop reads it (_NET_WM_ICON), size by size
and pixel by pixel, against the installed SVG drawn independently: by a
small wx program that draws it at start-up with wx's own SVG renderer, the
way the window once did, at the sizes a desktop is offered (16 to 128 px).
The pixels must be byte-identical.

Usage: icon_test.py <Drenlow> <icon_reference> <SVG>  (inside with-xvfb.sh)
"""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waits import Program, run_output  # noqa: E402

PROGRAM, REFERENCE, SVG = sys.argv[1], sys.argv[2], sys.argv[3]
SIDES = [16, 24, 32, 48, 64, 128]
WINDOW_DEADLINE_S = 20
TOOL_DEADLINE_S = 10


def icons_of(window):
    """_NET_WM_ICON as {side: [ARGB, ...]}."""
    out = run_output("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", " $0+",
                     "_NET_WM_ICON", deadline_s=TOOL_DEADLINE_S)
    if not out.startswith("_NET_WM_ICON "):
        return {}
    values = [int(n) for n in re.findall(r"\d+", out[len("_NET_WM_ICON"):])]
    icons = {}
    while len(values) >= 2:
        w, h = values[0], values[1]
        icons[(w, h)] = values[2:2 + w * h]
        values = values[2 + w * h:]
    return icons


def shown_icons(command):
    """Starts a program and reads its window's icons once the window is up."""
    program = Program(command)
    try:
        end = time.monotonic() + WINDOW_DEADLINE_S
        while time.monotonic() < end:
            if not program.alive():
                raise AssertionError(f"{command[0]} ended with status "
                                     f"{program.process.returncode}: {program.stderr()}")
            windows = run_output("xdotool", "search", "--onlyvisible", "--pid",
                                 str(program.pid), deadline_s=TOOL_DEADLINE_S).split()
            if windows:
                icons = icons_of(windows[0])
                if icons:
                    return icons
            time.sleep(0.05)
        raise AssertionError(f"{command[0]}: no shown window with an icon within "
                             f"{WINDOW_DEADLINE_S} s")
    finally:
        program.stop()


def first_difference(got, want, side):
    for at, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return f"({at % side}, {at // side}): {g:08x} instead of {w:08x}"
    return "lengths differ"


class IconTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reference = shown_icons([REFERENCE, SVG])
        cls.window = shown_icons([PROGRAM])

    def test_reference_draws_every_size(self):
        self.assertEqual(sorted(self.reference), [(s, s) for s in SIDES])

    def test_window_offers_the_same_sizes(self):
        self.assertEqual(sorted(self.window), sorted(self.reference))

    def test_each_size_has_the_reference_pixels(self):
        for side in SIDES:
            with self.subTest(side=side):
                got = self.window.get((side, side))
                self.assertIsNotNone(got, f"no {side} px icon")
                want = self.reference[(side, side)]
                differing = sum(1 for g, w in zip(got, want) if g != w)
                self.assertTrue(got == want, f"{side} px: {differing} of {len(want)} pixels "
                                f"differ, first at {first_difference(got, want, side)}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
