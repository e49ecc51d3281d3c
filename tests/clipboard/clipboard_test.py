"""Copies the listing in the real Drenlow and pastes it as other programs do.

Usage: clipboard_test.py <case> <Drenlow> <listing> <ClipboardTool> [<Drenlow>]
  x11, wayland        one copy, then every type the clipboard offers is
                      served: text as the listing, and on Wayland the
                      copy's token (the same checks on each desktop), also
                      after a selection in a field and in the source
                      dialog's text (Ctrl+A), and once the dialog closed,
                      on Wayland for each of three openings of the dialog
  wayland_mouse       the same, with the field's text and a line of the
                      dialog's selected by drags with the mouse, the
                      dialog opened once (inside with-weston.sh, kiosk
                      shell)
  kwin_wayland        the same as wayland under KDE Plasma's compositor
                      (inside with-kwin-wayland.sh)
  manager, no_manager what the clipboard holds once Drenlow has exited (X11)
  gnome_x11, gnome_wayland
                      the x11 and wayland cases under GNOME Shell (inside
                      with-gnome.sh x11 or wayland), the source dialog
                      opened once
  gnome_x11_after_exit, gnome_wayland_after_exit
                      what GNOME Shell's own clipboard keeps once Drenlow
                      has exited: the listing, for X programs and Wayland
                      programs alike
  refused             a copy weston refuses while another program's copy is
                      announced, then the next copy (inside with-weston.sh
                      with Xwayland)
  held                a copy weston refuses while another program holds the
                      clipboard with the copy's token type and answers its
                      read-back at once, then never (inside with-weston.sh)
  rebuilt             the programs built from the listing with its header's
                      command line and with GTK's flags added, the second
                      <Drenlow> (inside with-weston.sh with Xwayland)
Needs a private D-Bus session (the accessibility bus starts on it), the
display of the case, Debian's python3-pyatspi, xdotool, xclip and wl-paste.
"""

import fcntl
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessible_tree import descendants, find_app, focused_in  # noqa: E402
from drive import (focus_and_press, focus_control, focus_kwin, focus_weston,  # noqa: E402
                   pointer_to, weston_window, window_of, x11_click, xdotool)
import kwin_script  # noqa: E402
from waits import Program, poll, run_for_answer  # noqa: E402

# pyatspi calls the older names of the AT-SPI library's own functions.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

CASE, PROGRAM, LISTING_PATH, TOOL = sys.argv[1:5]
# The rebuilt case's second program: the listing built with GTK's flags.
PROGRAM_WITH_GTK = sys.argv[5] if len(sys.argv) > 5 else None
COPY_LABEL = "Copy source code to clipboard"
SHOW_LABEL = "Show source code"
DIALOG_TITLE = "Source code of Drenlow"
COPIED = "Source code copied to clipboard."
FAILED = "Failed to set clipboard data."
START_DEADLINE_S = 30
DEADLINE_S = 15
# GTK waits up to ten seconds for a clipboard manager's answer at exit; with
# none running it must not wait at all.
EXIT_WITHOUT_MANAGER_DEADLINE_S = 8

with open(LISTING_PATH, "rb") as listing_file:
    LISTING = listing_file.read()
# On Wayland each copy also carries a token of its own, "<pid>-<n>", under a
# private type that is no text type, by which the program knows its copy in
# the compositor's selection.
COPY_TOKEN_TYPE = f"application/x-{os.environ['DRENLOW_APP_ID']}-copy"


class Drenlow(Program):
    """The real executable, started as a person starts it."""

    def __init__(self, environment=None, program=PROGRAM):
        super().__init__([program], env=environment or {})
        self.program = program
        self.app = poll(self._find_app, lambda app: app is not None and self._copy_button(app),
                        START_DEADLINE_S, 0.2)
        if self.app is None or not self.alive():
            raise AssertionError(f"{program} did not come up on the accessibility bus "
                                 f"({self.stderr()})")

    def _find_app(self):
        return find_app(self.process.pid)

    @staticmethod
    def _copy_button(app):
        buttons = [b for b in descendants(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == COPY_LABEL]
        return buttons[0] if buttons else None

    def copy_button(self):
        """The copy button, once the bus lists it: right after a message box
        has closed, a busy program's window has been seen to list it a moment
        later (Debian testing)."""
        button = poll(lambda: self._copy_button(self.app), lambda found: found is not None)
        if button is None:
            raise AssertionError(f"the window lists no button {COPY_LABEL!r}")
        return button

    def _only(self, role, name, kind):
        """The one control of this role and name; a missing or a second one
        fails the test."""
        found = [a for a in descendants(self.app, role) if a.name == name]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} {kind} {name!r}")
        return found[0]

    def button(self, label):
        return self._only(pyatspi.ROLE_PUSH_BUTTON, label, "buttons are labelled")

    def source_dialog(self):
        """The source dialog's window, or None while there is none."""
        for window in self.app:
            try:
                if window is not None and window.name == DIALOG_TITLE:
                    return window
            except Exception:  # A window that is going away.
                continue
        return None

    def source_text(self):
        """The source dialog's text, once the dialog is up."""
        dialog = poll(self.source_dialog, lambda window: window is not None)
        if dialog is None:
            raise AssertionError("the source dialog did not come up")
        texts = poll(lambda: [t for t in descendants(dialog, pyatspi.ROLE_TEXT)
                              if t.name == "Source code"], bool)
        if len(texts) != 1:
            raise AssertionError(f"the source dialog holds {len(texts)} source texts")
        return texts[0]

    def field(self, name):
        return self._only(pyatspi.ROLE_TEXT, name, "fields are named")

    def message_boxes(self):
        """The message boxes on the screen, each as the texts it shows."""
        boxes = []
        for window in self.app:
            try:
                if window is not None and window.getRole() == pyatspi.ROLE_ALERT:
                    boxes.append((window, [label.name for label in
                                           descendants(window, pyatspi.ROLE_LABEL)]))
            except Exception:  # A box that is going away.
                continue
        return boxes

    def wait_for_one_box(self):
        boxes = poll(self.message_boxes, lambda boxes: len(boxes) > 0)
        if len(boxes) != 1:
            focus = [focused_in(window) for window in self.app if window is not None]
            raise AssertionError(f"{len(boxes)} message boxes came up; focus on "
                                 f"{[f.name for f in focus if f is not None]}")
        return boxes[0]


def wayland_box_has_keyboard(box):
    """weston serves a paste only from the newest offer it made, and makes
    one each time the keyboard moves: a paste while the box is taking the
    keyboard gets nothing, whoever asks."""
    if not poll(lambda: box.getState().contains(pyatspi.STATE_ACTIVE) and focused_in(box), bool):
        raise AssertionError("the message box never got the keyboard")


def x11_select_all(_drenlow, field):
    """A double click on the field, which selects its one word."""
    x11_click(field, repeat=2)


def wayland_select_all(_drenlow, field):
    focus_and_press(field, "ctrl+a")


# Selecting in the source dialog's text: each returns the characters it
# selects, as (first, past the last).
def x11_select_in_dialog(_drenlow, text):
    """A click in the text, then Ctrl+A."""
    x11_click(text)
    xdotool("key", "ctrl+a")
    return 0, text.queryText().characterCount


def wayland_select_in_dialog(_drenlow, text):
    focus_and_press(text, "ctrl+a")
    return 0, text.queryText().characterCount


def wayland_drag_in_dialog(drenlow, text):
    """A drag across the start of the listing's second line, the first that
    has any characters: a dozen of them, which lie inside the dialog at any
    size weston's kiosk shell gives it (its full output, or its own 720 px
    when it shows as the parent's dialog)."""
    second_line = LISTING.decode().split("\n")[1]
    wanted = (1, 1 + min(len(second_line), 12))
    wayland_drag_select(drenlow, text, *wanted, full_screen=False)
    return wanted


# weston's output (with-weston.sh).
OUTPUT_SIZE = (1280, 1024)


# An object is interface@id in libwayland's trace up to 1.22, interface#id
# from 1.23 (Debian 13).
POINTER_EVENT = re.compile(r"wl_pointer[@#][0-9]+\.(enter|motion|leave)\(([^)]*)\)")


class PointerAsTheWindowSeesIt:
    """Where the program's Wayland connection says the pointer is, read from
    its protocol trace (WAYLAND_DEBUG=client on its standard error): the
    compositor reports the pointer in the coordinates of the window's
    surface, which are AT-SPI's window coordinates once the window is full
    screen and has no shadow."""

    def __init__(self, drenlow):
        # A file description of its own: reading it leaves where the program
        # writes as it is.
        self.trace = open(f"/proc/self/fd/{drenlow.errors.fileno()}", "rb")
        self.pending = b""
        self.events = 0
        self.at = None

    def close(self):
        self.trace.close()

    def read(self):
        """Reads the trace written so far; returns the pointer events seen."""
        self.pending += self.trace.read()
        lines = self.pending.split(b"\n")
        self.pending = lines.pop()
        for line in lines:
            found = POINTER_EVENT.search(line.decode(errors="replace"))
            if found is None:
                continue
            self.events += 1
            args = [a.strip() for a in found.group(2).split(",")]
            if found.group(1) == "leave":
                self.at = None
            else:
                self.at = (round(float(args[-2])), round(float(args[-1])))
        return self.events


def window_origin(output, pointer):
    """Where the window on top at the output's centre stands on the output,
    as [x, y], by where it sees the pointer put there. Two moves, so that at
    least the last one moves the pointer."""
    centre = (OUTPUT_SIZE[0] // 2, OUTPUT_SIZE[1] // 2)
    seen_before = pointer.read()
    for x in (centre[0] - 1, centre[0]):
        before = pointer.read()
        xdotool("mousemove", "--window", output, "--sync", str(x), str(centre[1]))
        poll(pointer.read, lambda events: events > before, 1)
    if pointer.events == seen_before or pointer.at is None:
        raise AssertionError("no window of the program saw the pointer at the output's centre")
    return [centre[0] - pointer.at[0], centre[1] - pointer.at[1]]


def wayland_drag_select(drenlow, field, first_at=0, past_at=None, full_screen=True):
    """A drag with the mouse across the text's characters from first_at up
    to past_at (by default the field's whole text, which then must stand on
    one line): pressed on the first, moved, released on the last. Wayland
    tells no client where a window is, but the kiosk shell shows a window
    full screen at the output's origin, and one with a parent (the source
    dialog) centred on the output, over its parent: the output's centre is
    on the window either way, and where the window sees the pointer there
    tells where it stands. Even so a point in weston's X window is not always that point in
    the window: weston's pointer can stand off from the X pointer by a fixed
    amount (seen under load: its first X move after start-up not passed on,
    the later ones passed on as moves by the same amounts). So the pointer
    goes to the two ends of the text first, each aim corrected by how far
    off the window saw the last one, until the window sees it at both
    exactly; the click and the drag then aim the same way."""
    if full_screen:
        frame = window_of(field).queryComponent()
        size = poll(lambda: tuple(frame.getExtents(pyatspi.WINDOW_COORDS)[2:]),
                    lambda got: got == OUTPUT_SIZE)
        if size != OUTPUT_SIZE:
            raise AssertionError(f"the window is {size[0]} x {size[1]}, not full screen")
    text = field.queryText()
    count = text.characterCount
    if past_at is None:
        past_at = count
    first = text.getCharacterExtents(first_at, pyatspi.WINDOW_COORDS)
    last = text.getCharacterExtents(past_at - 1, pyatspi.WINDOW_COORDS)
    # The outer quarters of a character put the cursor on its near side.
    y = first[1] + first[3] // 2
    start = first[0] + first[2] // 4
    end = last[0] + last[2] - last[2] // 4
    output = weston_window()
    pointer = PointerAsTheWindowSeesIt(drenlow)
    try:
        off = window_origin(output, pointer)
    except BaseException:
        pointer.close()
        raise

    def point(x):
        aim = (min(max(x + off[0], 0), OUTPUT_SIZE[0] - 1),
               min(max(y + off[1], 0), OUTPUT_SIZE[1] - 1))
        return ["mousemove", "--window", output, "--sync", str(aim[0]), str(aim[1])]

    try:
        hits = 0
        seen = None
        deadline = time.monotonic() + DEADLINE_S
        while hits < 2 and time.monotonic() < deadline:
            # Ends at the start, so that the click's move to the end moves
            # (xdotool waits for a move to where the pointer is already).
            for x in (end, start):
                before = pointer.read()
                xdotool(*point(x))
                # No event comes while the pointer is on no surface of the
                # program; the next aim tries again.
                poll(pointer.read, lambda events: events > before, 1)
                seen = pointer.at if pointer.events > before else None
                if seen == (x, y):
                    hits += 1
                    continue
                hits = 0
                if seen is not None:
                    off[0] += x - seen[0]
                    off[1] += y - seen[1]
        if hits < 2:
            raise AssertionError(f"aimed at {(start, y)} and {(end, y)} in the window, the "
                                 f"pointer was last seen at {seen} there")
    finally:
        pointer.close()

    def selection():
        return text.getSelection(0) if text.getNSelections() else None

    wanted = (first_at, past_at)
    # Under load a drag has been seen to select nothing at all (fresh Debian
    # 12, with other suites running): one that selected nothing is made
    # again, as a person would; one that selected something else fails.
    for attempt in (1, 2):
        # The field may hold its text selected since it took the focus, and
        # a press inside a selection drags the selected text instead: a
        # click at the end first leaves only the cursor there.
        xdotool(*point(end), "click", "1")
        if poll(selection, lambda bounds: bounds is None) is not None:
            raise AssertionError(f"a click left {selection()} of {count} characters selected")
        # The button comes up once the text shows the selection the drag
        # makes: a release that overtakes the moves under load would make it
        # a click.
        xdotool(*point(start), "mousedown", "1", *point((start + end) // 2), *point(end))
        dragged = poll(selection, lambda bounds: bounds == wanted)
        xdotool("mouseup", "1")
        if dragged == wanted and poll(selection, lambda bounds: bounds == wanted) == wanted:
            return
        if selection() is not None or attempt == 2:
            raise AssertionError(f"the drag selected {selection()} where {wanted} of {count} "
                                 f"characters was aimed at (attempt {attempt})")


def x11_titles(pid):
    """The titles of the program's windows on the screen."""
    status, out = run_for_answer("xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                 "--name", ".")
    titles = []
    for window in out.split() if status == 0 else []:
        _, name = run_for_answer("xdotool", "getwindowname", window)
        titles.append(name.decode().strip())
    return titles


def x11_caption(drenlow, _texts):
    return "Info" in poll(lambda: x11_titles(drenlow.process.pid), lambda titles: "Info" in titles)


def wayland_caption(drenlow, texts):
    # The box draws its own title bar on Wayland.
    return "Info" in texts


def kwin_caption(drenlow, _texts):
    # KWin draws the box's title bar, and knows its title.
    titles = poll(lambda: [w["caption"] for w in kwin_script.run_script(drenlow.process.pid)],
                  lambda titles: "Info" in titles)
    return titles is not None and "Info" in titles


def ok_button(box):
    buttons = descendants(box, pyatspi.ROLE_PUSH_BUTTON)
    if len(buttons) != 1:
        raise AssertionError(f"the message box has {len(buttons)} buttons")
    return buttons[0]


def close_box(test, drenlow, box, what="the message box", press=focus_and_press):
    """Closes the box by its one button, as a person does, and waits until
    it is gone."""
    press(ok_button(box))
    test.assertEqual(poll(drenlow.message_boxes, lambda boxes: not boxes), [],
                     f"{what} did not close")


def assert_says_failed(test, texts, what="the box"):
    test.assertIn(FAILED, texts, f"{what} says {texts}")
    test.assertIn("Error", texts, f"{what} is not captioned Error")
    test.assertNotIn(COPIED, texts)


def x11_types():
    status, out = run_for_answer("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o")
    return out.decode().split() if status == 0 else []


def x11_fetch(kind):
    return run_for_answer("xclip", "-selection", "clipboard", "-t", kind, "-o")


def wayland_types():
    status, out = run_for_answer("wl-paste", "--list-types")
    return out.decode().split("\n")[:-1] if status == 0 else []


def wayland_fetch(kind):
    # -n: wl-paste adds no line feed of its own.
    return run_for_answer("wl-paste", "-n", "-t", kind)


def x11_multiple(kinds):
    """What one MULTIPLE request (ICCCM 2.6.2) gets for each of the kinds."""
    with tempfile.TemporaryDirectory() as parts:
        status, out = run_for_answer(TOOL, "multiple", parts, *kinds)
        if status != 0:
            return {kind: None for kind in kinds}
        answers = {}
        for i, line in enumerate(out.decode().splitlines()):
            name, verdict = line.split()[:2]
            if verdict == "served":
                with open(os.path.join(parts, str(i)), "rb") as part:
                    answers[name] = part.read()
            else:
                answers[name] = None
        return answers


def check_x11_protocol_target(test, kind, offered):
    """The targets ICCCM and the freedesktop clipboard-manager protocol have
    an owner list besides its data, each checked by its own rule."""
    if kind == "MULTIPLE":
        data_kinds = [k for k in offered if k not in X11_PROTOCOL_TARGETS]
        answers = x11_multiple(data_kinds)
        for data_kind in data_kinds:
            test.assertEqual(answers.get(data_kind), LISTING, f"MULTIPLE: {data_kind}")
        return
    status, out = x11_fetch(kind)
    test.assertEqual(status, 0, f"{kind} is listed but refused")
    if kind == "TARGETS":
        test.assertEqual(sorted(out.decode().split()), sorted(offered))
    elif kind == "TIMESTAMP":
        test.assertRegex(out.decode(), r"^[0-9]+\n?$")
    elif kind == "SAVE_TARGETS":
        # The owner only says it takes part; the answer carries no data.
        test.assertEqual(out, b"")


X11_PROTOCOL_TARGETS = ("TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS")
# Text types that name no encoding or a legacy one: a paste in them may get
# the listing's characters beyond ASCII wrong, so only UTF-8 is offered.
LEGACY_TEXT_TYPES = ("STRING", "TEXT", "COMPOUND_TEXT", "text/plain")

def pipe_capacity():
    read_end, write_end = os.pipe()
    try:
        return fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)
    finally:
        os.close(read_end)
        os.close(write_end)


# The desktops, each with what it needs before the program starts, how a
# person presses a button or a key on a control, reads a box's caption and
# selects a field's text and the source dialog's there, how another program lists and fetches what the clipboard offers, the
# type that must be among them, the types that describe the selection
# rather than carry it, whether the copy's token is offered, and how often
# the source dialog opens. On weston, where a selection would empty the
# clipboard but for the program putting the copy back, it opens three
# times: each opening is a dialog made afresh, where a closed one stood or
# elsewhere.
SETUPS = {
    "x11": dict(prepare=lambda: None, press=x11_click,
                key=lambda _accessible, key: xdotool("key", key), captioned_info=x11_caption,
                select_all=x11_select_all, select_in_dialog=x11_select_in_dialog, types=x11_types, fetch=x11_fetch, required="UTF8_STRING",
                protocol=X11_PROTOCOL_TARGETS, token=False, dialog_openings=1,
                box_up=lambda _box: None),
    "wayland": dict(prepare=focus_weston, press=focus_and_press, key=focus_and_press, captioned_info=wayland_caption,
                    select_all=wayland_select_all, select_in_dialog=wayland_select_in_dialog,
                    types=wayland_types, fetch=wayland_fetch,
                    required="text/plain;charset=utf-8", protocol=(), token=True,
                    dialog_openings=3, box_up=wayland_box_has_keyboard),
}
# GNOME Shell, whose window on the Xvfb with-gnome.sh has given the
# keyboard, has a primary selection: the dialog opens once. Another
# program's read of the copy's token through GNOME Shell gets no bytes
# (GNOME 43 and 48), where the program's own read gets them: the token is
# listed, and only the program reads it.
# On X11 GNOME Shell may still be placing a window a click would aim at as
# it opens: buttons and the dialog's text get the keyboard's ways, as on
# Wayland.
SETUPS["gnome_x11"] = dict(SETUPS["x11"], press=focus_and_press,
                           select_in_dialog=wayland_select_in_dialog)
SETUPS["gnome_wayland"] = dict(SETUPS["wayland"], prepare=lambda: None, dialog_openings=1,
                               token_read_elsewhere=False)
# KWin offers a primary selection too, so a selection never touches the
# clipboard there; the dialog opens once. There as under GNOME the token
# reaches other programs empty: GDK 3 keeps one list of the types it serves
# for every selection, and a PRIMARY claim (a field's, the message box's)
# puts PRIMARY's in its place, the text's types but not the token
# (gdk/wayland/gdkselection-wayland.c; GTK 3.24.38 and 3.24.49).
SETUPS["kwin_wayland"] = dict(SETUPS["wayland"], prepare=focus_kwin, captioned_info=kwin_caption,
                              dialog_openings=1, token_read_elsewhere=False)
# weston 10's kiosk shell gives no window the keyboard once the source
# dialog has closed, so a key presses Show only once there; the keyboard
# case opens the dialog again.
SETUPS["wayland_mouse"] = dict(SETUPS["wayland"], select_all=wayland_drag_select,
                               select_in_dialog=wayland_drag_in_dialog, dialog_openings=1,
                               environment={"WAYLAND_DEBUG": "client"})


class CopyOnTheDesktop(unittest.TestCase):
    """The copy, as the desktop's other programs then see the clipboard."""

    def setUp(self):
        self.setup = SETUPS[CASE]
        self.setup["prepare"]()
        self.drenlow = Drenlow(self.setup.get("environment"))
        self.addCleanup(self.drenlow.stop)

    def check_offered(self, when):
        offered = self.setup["types"]()
        self.assertIn(self.setup["required"], offered, f"{when}, offered: {offered}")
        self.assertEqual([kind for kind in offered if kind in LEGACY_TEXT_TYPES], [],
                         f"{when}, offered: {offered}")
        self.assertEqual(COPY_TOKEN_TYPE in offered, self.setup["token"],
                         f"{when}, offered: {offered}")
        for kind in offered:
            with self.subTest(when=when, kind=kind):
                if kind in self.setup["protocol"]:
                    check_x11_protocol_target(self, kind, offered)
                    continue
                if kind == COPY_TOKEN_TYPE and not self.setup.get("token_read_elsewhere", True):
                    continue
                if kind == COPY_TOKEN_TYPE:
                    status, data = self.setup["fetch"](kind)
                    self.assertEqual(status, 0, f"{kind} is offered but refused")
                    self.assertRegex(data.decode(errors="replace"),
                                     rf"^{self.drenlow.process.pid}-[1-9][0-9]*$", kind)
                    continue
                status, data = self.setup["fetch"](kind)
                self.assertEqual(status, 0, f"{kind} is offered but refused")
                self.assertEqual(len(data), len(LISTING), kind)
                self.assertTrue(data == LISTING, f"{kind} differs from the listing")

    def test_every_offered_type_is_served_and_text_is_the_listing_byte_for_byte(self):
        # The program serves its own reads of the clipboard on Wayland; a
        # text longer than a pipe holds once hung the copy there, so the
        # listing copied must be longer.
        self.assertGreater(len(LISTING), pipe_capacity(),
                           "the listing no longer outgrows a pipe; copy a longer text here")
        self.setup["press"](self.drenlow.copy_button())
        box, texts = self.drenlow.wait_for_one_box()
        self.assertIn(COPIED, texts, f"the box says {texts}")
        self.assertTrue(self.setup["captioned_info"](self.drenlow, texts), "not captioned Info")
        self.setup["box_up"](box)
        self.check_offered("while the box is up")

        close_box(self, self.drenlow, box, press=self.setup["press"])

        # Selecting text elsewhere in the program is no copy: the clipboard
        # must still hold the listing.
        field = self.drenlow.field("HEX mask:")
        self.setup["select_all"](self.drenlow, field)
        self.assertTrue(poll(lambda: field.queryText().getNSelections() > 0, bool),
                        "the field's text was not selected")
        # Where the compositor has no primary selection, the program offers
        # the listing afresh once the selection has been made; a paste in
        # that instant may find nothing, so wait for it to be back.
        required = self.setup["required"]
        self.assertEqual(poll(lambda: self.setup["fetch"](required),
                              lambda got: got == (0, LISTING))[1], LISTING,
                         "the clipboard did not hold the listing after a selection")
        self.check_offered("after a selection in a field")

        # So is a selection in the source dialog's text, and the dialog's
        # closing takes nothing with it, each time it opens. After the first
        # opening the paste waits for the dialog to close: on weston 10 the
        # keyboard comes back from a paste only a second later.
        for opening in range(1, self.setup["dialog_openings"] + 1):
            self.select_in_source_dialog_then_close_it(f"opening {opening} of the source dialog",
                                                       paste_while_open=opening == 1)

    def select_in_source_dialog_then_close_it(self, opening, paste_while_open):
        required = self.setup["required"]
        self.setup["press"](self.drenlow.button(SHOW_LABEL))
        text = self.drenlow.source_text()
        wanted = self.setup["select_in_dialog"](self.drenlow, text)
        selected = poll(lambda: text.queryText().getSelection(0)
                        if text.queryText().getNSelections() else None,
                        lambda bounds: bounds == wanted)
        self.assertEqual(selected, wanted, f"{opening}: the dialog's text was not selected as "
                         f"aimed")
        if paste_while_open:
            self.assertEqual(poll(lambda: self.setup["fetch"](required),
                                  lambda got: got == (0, LISTING))[1], LISTING,
                             f"{opening}: the clipboard did not hold the listing after a "
                             f"selection in the source dialog")
            self.check_offered(f"{opening}, after a selection in the source dialog")
        # A paste on Wayland may have taken the keyboard from the dialog.
        self.setup["key"](text, "Escape")
        self.assertIsNone(poll(self.drenlow.source_dialog, lambda window: window is None),
                          f"{opening}: the source dialog did not close on Escape")
        self.assertEqual(poll(lambda: self.setup["fetch"](required),
                              lambda got: got == (0, LISTING))[1], LISTING,
                         f"{opening}: the clipboard did not hold the listing once the source "
                         f"dialog closed")
        self.check_offered(f"{opening}, once the source dialog closed")


def unread_from_compositor(pid):
    """Bytes the compositor has sent the process that it has not read yet:
    the receive queue of its socket whose other end is weston's."""
    status, out = run_for_answer("ss", "-x", "-n", "-p")
    if status != 0:
        raise AssertionError("ss failed")
    rows = []
    owner = {}
    for line in out.decode().splitlines()[1:]:
        fields = line.split()
        if len(fields) < 8:
            continue
        rows.append((int(fields[2]), fields[5], fields[7], " ".join(fields[8:])))
        owner[fields[5]] = " ".join(fields[8:])
    for unread, _inode, peer, users in rows:
        if f"pid={pid}," in users and '"weston"' in owner.get(peer, ""):
            return unread
    raise AssertionError("no connection to weston")


class XProgramCopy:
    """A copy by an X program through weston's Xwayland (inside
    with-weston.sh with Xwayland)."""

    OTHER = b"what an X program copied"

    def weston_log(self):
        with open(os.environ["DRENLOW_WESTON_LOG"], encoding="utf-8", errors="replace") as log:
            return log.read()

    def x_copy(self):
        """An X program's copy through Xwayland, which weston has taken once
        it has served it to its own clipboard keeper."""
        served_before = self.weston_log().count("transfer complete")
        copier = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL,
                                  env=dict(os.environ,
                                           DISPLAY=os.environ["DRENLOW_XWAYLAND_DISPLAY"]))
        self.addCleanup(copier.wait, DEADLINE_S)
        self.addCleanup(copier.terminate)
        copier.stdin.write(self.OTHER)
        copier.stdin.close()
        self.assertTrue(poll(lambda: self.weston_log().count("transfer complete") > served_before,
                             bool), "weston did not take the X program's copy")


class RefusedCopy(XProgramCopy, unittest.TestCase):
    """A copy weston refuses, while another program's copy is announced to
    Drenlow: the person is told it failed, and the other copy stays.

    weston takes a selection only with an input serial newer than that of
    the selection it holds. Drenlow is held still while the key that
    presses Copy waits for it, and an X program copies through Xwayland,
    which weston takes at once with a fresh serial and announces to Drenlow,
    the focused client. Drenlow then reads the key and the announcement
    together, and its copy carries the key's older serial."""

    # Each a fresh refusal arranged, should weston have taken Drenlow's copy
    # all the same: none was needed in 150 runs eight at a time on Debian 12,
    # 13 and testing once the key and the pointer were settled first.
    ATTEMPTS = 5
    UTF8 = "text/plain;charset=utf-8"

    def setUp(self):
        focus_weston()
        self.drenlow = Drenlow({"WAYLAND_DEBUG": "client"})
        self.addCleanup(self.drenlow.stop)
        self.addCleanup(self.resume)

    def resume(self):
        if self.drenlow.process.poll() is None:
            os.kill(self.drenlow.process.pid, signal.SIGCONT)

    def key_waits_for_drenlow(self, *words):
        """A key's press or release, once weston has sent it to the stopped
        Drenlow."""
        pid = self.drenlow.process.pid
        unread = unread_from_compositor(pid)
        xdotool(*words)
        self.assertTrue(poll(lambda: unread_from_compositor(pid) > unread, bool),
                        f"weston did not pass {' '.join(words)} on")

    def pointer_on_drenlow(self):
        """The pointer on Drenlow's window, once the window has been told
        so. A pointer's entry carries a serial like a key, which GTK's copy
        takes too: one weston 14 sent while Drenlow was stopped, behind the X
        program's copy, made the copy newer than the other copy (its desktop
        shell fades the output in at start under a curtain that takes the
        pointer, then hands the pointer on). The output's centre lies on the
        window wherever the shell has put it."""
        pointer = PointerAsTheWindowSeesIt(self.drenlow)

        def seen():
            pointer.read()
            return pointer.at
        output = weston_window()
        at = None
        deadline = time.monotonic() + DEADLINE_S
        try:
            # weston 10 passes the first X moves after its start on late or
            # not at all: the pointer goes to the corner and back until the
            # window sees it.
            while at is None and time.monotonic() < deadline:
                for x, y in ((1, 1), (OUTPUT_SIZE[0] // 2, OUTPUT_SIZE[1] // 2)):
                    pointer_to(x, y, output)
                at = poll(seen, lambda where: where is not None, 1)
        finally:
            pointer.close()
        if at is None:
            raise AssertionError("Drenlow's window never saw the pointer at the output's centre")

    def copy_behind_the_other_programs(self):
        """Presses Copy while Drenlow is stopped, the X program copies, and
        Drenlow goes on; returns the box that comes and what the clipboard
        then holds. GTK presses a button on the key's release, and its copy
        carries the newest key serial it has read: the release too waits in
        Drenlow's queue before the X program copies, so that no release
        weston passes on late is newer than the other copy. With the key
        pressed and let go at once, weston 16 took one copy in twenty under
        load."""
        pid = self.drenlow.process.pid
        focus_control(self.drenlow.copy_button())
        os.kill(pid, signal.SIGSTOP)
        # weston passes no repeats of a key held down on.
        self.key_waits_for_drenlow("keydown", "Return")
        self.key_waits_for_drenlow("keyup", "Return")
        self.x_copy()
        os.kill(pid, signal.SIGCONT)
        box = self.drenlow.wait_for_one_box()
        # weston's bridge to X answers one transfer at a time, and one
        # asked for while another is in flight reads as nothing.
        held = poll(lambda: wayland_fetch(self.UTF8),
                    lambda got: got in ((0, self.OTHER), (0, LISTING)))
        return box, held

    def test_refused_copy_says_it_failed_leaves_the_other_copy_and_the_next_copy_works(self):
        self.pointer_on_drenlow()
        # What the clipboard holds, read from the compositor, says whether
        # the refusal was arranged, before the box is asked what it says: a
        # copy weston took is rightly told copied.
        for attempt in range(1, self.ATTEMPTS + 1):
            (box, texts), held = self.copy_behind_the_other_programs()
            if held != (0, LISTING):
                break
            print(f"attempt {attempt}: weston took the copy made behind the X program's "
                  f"(the box says {texts}); arranging the refusal again", file=sys.stderr)
            close_box(self, self.drenlow, box, "the message box of a copy weston took")
        else:
            self.fail(f"weston took every one of {self.ATTEMPTS} copies made behind an X "
                      f"program's newer copy: the refusal could not be arranged")
        self.assertEqual(held, (0, self.OTHER),
                         f"neither the other program's copy nor the listing is on the "
                         f"clipboard: {held}")
        assert_says_failed(self, texts)
        close_box(self, self.drenlow, box)

        # The next Copy comes with a key newer than the other program's
        # copy, which weston takes: the refusal left nothing behind that
        # keeps it from working.
        focus_and_press(self.drenlow.copy_button())
        box, texts = self.drenlow.wait_for_one_box()
        self.assertIn(COPIED, texts, f"the second copy's box says {texts}")
        self.assertIn("Info", texts, "the second copy's box is not captioned Info")
        self.assertEqual(poll(lambda: wayland_fetch(self.UTF8),
                              lambda got: got == (0, LISTING))[1], LISTING,
                         "the second copy did not put the listing on the clipboard")
        close_box(self, self.drenlow, box, "the second copy's message box")


def main_thread_wakeups(pid):
    """How often the program's main thread, where every frame and every
    wait runs, has gone to sleep and woken up so far (not how often a busy
    machine has taken the processor from it)."""
    with open(f"/proc/{pid}/task/{pid}/status", encoding="ascii") as status:
        return sum(int(line.split()[1]) for line in status
                   if line.split(":")[0] == "voluntary_ctxt_switches")


class HeldCopy(unittest.TestCase):
    """A copy weston refuses while another program holds the clipboard with
    a type of the copy's token among its own (ClipboardHolder, at
    DRENLOW_CLIPBOARD_HOLDER), which answers the read-back at once, then
    never: each time the person is told the copy failed, promptly, and while
    the program waits for the answer its window answers the screen reader
    and its main thread sleeps."""

    # The most a waiting main thread may wake over SPAN_S: the screen
    # reader's calls and the odd frame. A wait that looks every millisecond
    # wakes a thousand times a second.
    SPAN_S = 0.5
    WAKEUPS = 100
    # A copy whose read-back is answered is told sooner than one that
    # waits for an answer that never comes, by at least this.
    SOONER_S = 1.0

    def setUp(self):
        focus_weston()
        self.holder = subprocess.Popen([os.environ["DRENLOW_CLIPBOARD_HOLDER"], COPY_TOKEN_TYPE],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(self.stop_holder)
        self.said = b""
        self.tell_holder("take")
        self.assertEqual(self.holder_says("owned"), "owned", "the holder did not take the clipboard")
        self.drenlow = Drenlow()
        self.addCleanup(self.drenlow.stop)

    def stop_holder(self):
        self.holder.kill()
        self.holder.wait(timeout=DEADLINE_S)

    def tell_holder(self, line):
        self.holder.stdin.write(line.encode() + b"\n")
        self.holder.stdin.flush()

    def holder_says(self, wanted):
        """The holder's next line that starts with wanted, or "" if none
        comes in time."""
        end = time.monotonic() + DEADLINE_S
        while True:
            while b"\n" in self.said:
                line, self.said = self.said.split(b"\n", 1)
                if line.decode().startswith(wanted):
                    return line.decode()
            ready, _, _ = select.select([self.holder.stdout], [], [],
                                        max(0, end - time.monotonic()))
            more = os.read(self.holder.stdout.fileno(), 4096) if ready else b""
            if not more:
                return ""
            self.said += more

    def copy_while_held(self, answer):
        """Presses Copy; returns the seconds from the holder being asked for
        the token to the box, which must say the copy failed."""
        pid = self.drenlow.process.pid
        if answer:
            self.tell_holder("answer")
        button = self.drenlow.copy_button()
        focus_and_press(button)
        self.assertEqual(self.holder_says(f"asked {COPY_TOKEN_TYPE}"), f"asked {COPY_TOKEN_TYPE}",
                         "the program did not read its copy's token back")
        asked = time.monotonic()
        if not answer:
            # While the read waits the main thread sleeps, and the window
            # answers a screen reader.
            woken = main_thread_wakeups(pid)
            time.sleep(self.SPAN_S)  # The measure's own span, not a wait.
            woken = main_thread_wakeups(pid) - woken
            self.assertLessEqual(woken, self.WAKEUPS,
                                 f"the waiting program woke {woken} times in {self.SPAN_S} s")
            self.assertEqual(button.name, COPY_LABEL)
        box, texts = self.drenlow.wait_for_one_box()
        told = time.monotonic() - asked
        assert_says_failed(self, texts)
        close_box(self, self.drenlow, box)
        return told

    def test_a_held_clipboard_that_answers_or_never_answers_the_copy_is_told_failed_promptly(self):
        answered = self.copy_while_held(answer=True)
        never = self.copy_while_held(answer=False)
        print(f"told after {answered:.2f} s when answered, {never:.2f} s when never",
              file=sys.stderr)
        self.assertLess(answered + self.SOONER_S, never,
                        f"an answered read-back was told after {answered:.2f} s, one never "
                        f"answered after {never:.2f} s")


class RebuiltCopy(XProgramCopy, unittest.TestCase):
    """The copy of the program built from its own listing, on Wayland: built
    with the command line of the listing's header alone, it has no way to
    prove a copy there, so it says the copy failed and leaves the clipboard
    as it was, copy after copy; built with GTK's flags added, it copies as
    the program does."""

    UTF8 = "text/plain;charset=utf-8"

    def setUp(self):
        focus_weston()

    def start(self, program):
        drenlow = Drenlow(program=program)
        self.addCleanup(drenlow.stop)
        return drenlow

    def copy(self, drenlow):
        """Presses Copy; returns the texts of the box that comes, once it is
        closed again."""
        focus_and_press(drenlow.copy_button())
        box, texts = drenlow.wait_for_one_box()
        close_box(self, drenlow, box)
        return texts

    def test_built_with_its_own_command_line_it_says_the_copy_failed_with_gtk_flags_it_copies(self):
        # One X program's copy for both: weston's Xwayland bridge has been
        # seen looping on a second one once a Wayland client that held the
        # clipboard had gone.
        self.x_copy()
        drenlow = self.start(PROGRAM)
        for attempt in ("first", "second"):
            texts = self.copy(drenlow)
            assert_says_failed(self, texts, f"the {attempt} copy's box")
            self.assertEqual(wayland_fetch(self.UTF8), (0, self.OTHER),
                             f"the {attempt} copy took the other program's copy away")
        drenlow.stop()

        drenlow = self.start(PROGRAM_WITH_GTK)
        for attempt in ("first", "second"):
            texts = self.copy(drenlow)
            self.assertIn(COPIED, texts, f"built with GTK's flags, the {attempt} copy's box says "
                          f"{texts}")
            self.assertEqual(poll(lambda: wayland_fetch(self.UTF8),
                                  lambda got: got == (0, LISTING))[1], LISTING,
                             f"built with GTK's flags, the {attempt} copy did not put the "
                             f"listing on the clipboard")
            # Only the desktop layer's copy carries a token.
            self.assertIn(COPY_TOKEN_TYPE, wayland_types(),
                          f"built with GTK's flags, the {attempt} copy")


def main_window_of(pid):
    status, out = run_for_answer("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                       "Vantrel")
    windows = out.split()
    if status != 0 or len(windows) != 1:
        raise AssertionError(f"{len(windows)} main windows shown")
    return windows[0].decode()


class ClipboardAfterExit(unittest.TestCase):
    """What stays on the clipboard when Drenlow closes after a copy (X11)."""

    def setUp(self):
        self.manager = None
        if CASE == "manager":
            self.manager = subprocess.Popen([TOOL, "manager"], stdout=subprocess.PIPE)
            self.addCleanup(self.stop_manager)
            self.assertEqual(self.manager_says(), "ready")
        self.drenlow = Drenlow()
        self.addCleanup(self.drenlow.stop)

    def stop_manager(self):
        self.manager.terminate()
        self.manager.wait(timeout=10)

    def manager_says(self):
        ready, _, _ = select.select([self.manager.stdout], [], [], DEADLINE_S)
        return self.manager.stdout.readline().decode().strip() if ready else ""

    def copy_then_close(self):
        x11_click(self.drenlow.copy_button())
        box, texts = self.drenlow.wait_for_one_box()
        self.assertIn(COPIED, texts)
        close_box(self, self.drenlow, box, press=x11_click)
        status, _ = run_for_answer(TOOL, "close", main_window_of(self.drenlow.process.pid))
        self.assertEqual(status, 0)

    def test_listing_outlives_the_program(self):
        self.copy_then_close()
        self.assertEqual(self.drenlow.wait_for_end(DEADLINE_S), 0, self.drenlow.stderr())
        self.assertRegex(self.manager_says(), r"^saved [1-9][0-9]*$")
        status, data = x11_fetch("UTF8_STRING")
        self.assertEqual(status, 0, "nothing on the clipboard after the exit")
        self.assertEqual(len(data), len(LISTING))
        self.assertTrue(data == LISTING, "the kept text differs from the listing")

    def test_without_a_manager_the_program_exits_at_once(self):
        self.copy_then_close()
        self.assertEqual(self.drenlow.wait_for_end(EXIT_WITHOUT_MANAGER_DEADLINE_S), 0,
                         self.drenlow.stderr())
        # Nobody kept the text, so nobody offers it.
        status, _ = x11_fetch("UTF8_STRING")
        self.assertNotEqual(status, 0)


class ClipboardKeptByTheDesktop(unittest.TestCase):
    """What GNOME Shell's own clipboard keeps when Drenlow closes after a
    copy: the listing, pasted by another program of the program's display."""

    def test_listing_outlives_the_program(self):
        setup = SETUPS[CASE.replace("_after_exit", "")]
        drenlow = Drenlow()
        self.addCleanup(drenlow.stop)
        setup["press"](drenlow.copy_button())
        box, texts = drenlow.wait_for_one_box()
        self.assertIn(COPIED, texts)
        close_box(self, drenlow, box, press=setup["press"])
        required = setup["required"]
        self.assertEqual(poll(lambda: setup["fetch"](required),
                              lambda got: got == (0, LISTING))[1], LISTING,
                         "the clipboard does not hold the listing before the exit")
        # The desktop's own close: the window manager's request on X11, the
        # shell's keys on Wayland.
        if CASE.startswith("gnome_x11"):
            # By the title, among the windows the window manager manages:
            # mutter 48 draws each frame in a window of its own, titled alike.
            self.assertEqual(run_for_answer("wmctrl", "-c", "Vantrel")[0], 0)
        else:
            xdotool("key", "--clearmodifiers", "alt+F4")
        self.assertEqual(drenlow.wait_for_end(DEADLINE_S), 0, drenlow.stderr())
        got = poll(lambda: setup["fetch"](required), lambda got: got == (0, LISTING))
        self.assertEqual(got[0], 0, "nothing on the clipboard after the exit")
        self.assertEqual(len(got[1]), len(LISTING))
        self.assertTrue(got[1] == LISTING, "the kept text differs from the listing")

if __name__ == "__main__":
    cases = {
        "x11": "CopyOnTheDesktop",
        "wayland": "CopyOnTheDesktop",
        "wayland_mouse": "CopyOnTheDesktop",
        "kwin_wayland": "CopyOnTheDesktop",
        "manager": "ClipboardAfterExit.test_listing_outlives_the_program",
        "no_manager": "ClipboardAfterExit.test_without_a_manager_the_program_exits_at_once",
        "refused": "RefusedCopy",
        "held": "HeldCopy",
        "rebuilt": "RebuiltCopy",
        "gnome_x11": "CopyOnTheDesktop",
        "gnome_wayland": "CopyOnTheDesktop",
        "gnome_x11_after_exit": "ClipboardKeptByTheDesktop",
        "gnome_wayland_after_exit": "ClipboardKeptByTheDesktop",
    }
    suite = unittest.defaultTestLoader.loadTestsFromName(cases[CASE], sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
