"""The person's side of scripts/leak-check.sh: finds Drenlow's controls over
AT-SPI, drives them with real input (xdotool) and reads each field back
until the step has taken effect.

Usage: leak_check_steps.py <pid> <drenlow_x_tool>
Needs the program's accessibility bridge on this D-Bus session.
"""

import os
import sys
import warnings

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessible_tree import descendants, wait_for_frame  # noqa: E402
from waits import poll, run_output, run_status  # noqa: E402
from gi.repository import GLib

warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

PID, XTOOL = int(sys.argv[1]), sys.argv[2]
# Under valgrind every step is tens of times slower than natively.
START_DEADLINE_S = 240
STEP_DEADLINE_S = 120

ALL = (1 << 64) - 1


def hex_form(value):
    return f"{value:016X}"


def bin_form(value):
    return f"{value:064b}"


def step(text):
    print(f"leak-check: {text}", flush=True)


def fail(text):
    print(f"leak-check: FAILED: {text}", file=sys.stderr, flush=True)
    sys.exit(1)


def program_alive():
    # The program is our parent's child, so its id stays ours until reaped.
    try:
        os.kill(PID, 0)
    except ProcessLookupError:
        return False
    with open(f"/proc/{PID}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] != "Z"


def step_poll(read, done):
    """Reads until done(value), the deadline or the program's end. Under
    valgrind on a busy machine the program may be too slow to answer a bus
    call in time; that is "not yet" (None), not a failure."""
    def read_while_alive():
        if not program_alive():
            fail("the program has ended")
        return read()
    return poll(read_while_alive, done, STEP_DEADLINE_S, not_yet=(GLib.GError,))


def named(frame, role, name):
    found = step_poll(lambda: [a for a in descendants(frame, role) if a.name == name],
                      lambda got: got is not None and len(got) == 1)
    if found is None:
        fail(f"no answer while looking for {name!r}")
    if len(found) != 1:
        fail(f"{len(found)} controls named {name!r}")
    return found[0]


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def click(accessible, box=False):
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # A check box toggles when its indicator, at the left, is hit.
    x = extents.x + (min(extents.width // 2, 8) if box else extents.width // 2)
    y = extents.y + extents.height // 2
    keys("mousemove", "--sync", str(x), str(y), "click", "1")


def keys(*words):
    status, _ = run_status("xdotool", *words, deadline_s=STEP_DEADLINE_S)
    if status != 0:
        fail(f"xdotool {' '.join(words)} failed with status {status}")


def expect_fields(hex_field, bin_field, hex_text, bin_text, what):
    want = (hex_text, bin_text)
    got = step_poll(lambda: (text_of(hex_field), text_of(bin_field)), want)
    if got != (hex_text, bin_text):
        fail(f"{what}: the fields show {got}, expected {(hex_text, bin_text)}")


def main():
    step("waiting for the window on the accessibility bus")
    try:
        frame = wait_for_frame(
            PID, lambda: None if program_alive() else "under valgrind",
            lambda found: len(descendants(found, pyatspi.ROLE_CHECK_BOX)) == 66,
            START_DEADLINE_S, "the program")
    except AssertionError as failure:
        fail(str(failure))

    hex_field = named(frame, pyatspi.ROLE_TEXT, "HEX mask:")
    bin_field = named(frame, pyatspi.ROLE_TEXT, "BIN mask:")
    expect_fields(hex_field, bin_field, hex_form(ALL), bin_form(ALL), "at start")

    step("editing: hex field, binary field, a core box, invert")
    click(hex_field)
    keys("key", "ctrl+a", "type", "--delay", "20", "ff")
    mask = 0xFF
    expect_fields(hex_field, bin_field, "ff", bin_form(mask), "typing ff into the hex field")

    click(bin_field)
    keys("key", "End", "type", "0")
    # A 65th digit does not count; the hex field takes the normal form.
    expect_fields(hex_field, bin_field, hex_form(mask), bin_form(mask) + "0",
                  "a 65th binary digit")

    click(named(frame, pyatspi.ROLE_CHECK_BOX, "C00"), box=True)
    mask ^= 1
    expect_fields(hex_field, bin_field, hex_form(mask), bin_form(mask), "a click on C00")

    click(named(frame, pyatspi.ROLE_PUSH_BUTTON, "Invert Mask"))
    mask = ~mask & ALL
    expect_fields(hex_field, bin_field, hex_form(mask), bin_form(mask), "the invert button")

    # The Info box is modal: from here on only real input and the X server
    # are asked, never the program over the bus.
    step("copying the source listing")
    click(named(frame, pyatspi.ROLE_PUSH_BUTTON, "Copy source code to clipboard"))
    status, window = run_status(XTOOL, "wait", "Info", "120", deadline_s=130)
    if status != 0:
        fail('no "Info" box after the copy')
    window = window.strip()
    pasted = run_output("xclip", "-o", "-selection", "clipboard", deadline_s=STEP_DEADLINE_S,
                        binary=True)
    if b"class VantrelFrame" not in pasted:
        fail("the clipboard does not hold the source listing")
    keys("windowfocus", "--sync", window, "key", "Return")
    if run_status(XTOOL, "gone", window, "60", deadline_s=70)[0] != 0:
        fail('the "Info" box did not go on Return')


if __name__ == "__main__":
    main()
