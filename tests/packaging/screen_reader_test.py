"""Reads the installed Drenlow the way a screen reader does, over AT-SPI.

Usage: screen_reader_test.py <installed Drenlow> <window title>
Needs an X display, a private D-Bus session (the accessibility bus is
started on it on demand) and Debian's python3-pyatspi.
"""

import os
import sys
import unittest
import warnings

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessible_tree import descendants, program_ended, wait_for_frame  # noqa: E402
from drive import x11_click  # noqa: E402
from waits import Program, poll, run_output  # noqa: E402

# pyatspi calls the older names of the AT-SPI library's own functions.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

PROGRAM, TITLE = sys.argv[1], sys.argv[2]
ALL_ONES_HEX = "F" * 16
ALL_ONES_BIN = "1" * 64
LABELLED_FIELDS = [
    ("hex", "HEX mask:", ALL_ONES_HEX),
    ("bin", "BIN mask:", ALL_ONES_BIN),
    ("map 1", "Availability map #1 (hex):", ALL_ONES_HEX),
    ("map 2", "Availability map #2 (hex):", ALL_ONES_HEX),
]
START_DEADLINE_S = 30
CHANGE_DEADLINE_S = 10
SOURCE_DIALOG_TITLE = "Source code of Drenlow"
SOURCE_TEXT_NAME = "Source code"

process = None
frame = None


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def relation_targets(accessible, relation):
    return [r.getTarget(i) for r in accessible.getRelationSet()
            if r.getRelationType() == relation for i in range(r.getNTargets())]


def relations(accessible):
    """Every relation of the accessible, each with the role and name of its
    targets."""
    return [(r.getRelationType(),
             [(r.getTarget(i).getRole(), r.getTarget(i).name) for i in range(r.getNTargets())])
            for r in accessible.getRelationSet()]


def states(accessible):
    state = accessible.getState()
    return (state.contains(pyatspi.STATE_CHECKED), state.contains(pyatspi.STATE_ENABLED))


def core_boxes(window=None):
    return [box for box in descendants(window or frame, pyatspi.ROLE_CHECK_BOX)
            if box.name.startswith("C") and box.name[1:].isdigit()]


def field_named(name):
    fields = [f for f in descendants(frame, pyatspi.ROLE_TEXT) if f.name == name]
    if len(fields) != 1:
        raise AssertionError(f"{len(fields)} text fields are named {name!r}")
    return fields[0]


def source_dialogs():
    """The toolkit's dialog is a top-level window like the main one, so it
    is found by its title."""
    found = []
    for window in frame.parent:
        try:
            if (window is not None and window.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG)
                    and window.name == SOURCE_DIALOG_TITLE):
                found.append(window)
        except Exception:  # A dialog that is going away.
            continue
    return found


def x11_windows_titled(title):
    """The program's shown X windows with this title. The search's own name
    match also takes a window that has no WM_NAME, so each title is read."""
    windows = run_output("xdotool", "search", "--onlyvisible", "--pid", str(process.pid)).split()
    return [w for w in windows if run_output("xdotool", "getwindowname", w).rstrip("\n") == title]


def setUpModule():
    global process, frame
    process = Program([PROGRAM])
    frame = wait_for_frame(process.pid, lambda: program_ended(process),
                           lambda found: len(core_boxes(found)) == 64, START_DEADLINE_S, PROGRAM)


def tearDownModule():
    if process is not None:
        process.stop()
        sys.stderr.write(process.stderr())


class ScreenReaderTest(unittest.TestCase):
    def test_frame_is_announced_by_the_window_title(self):
        self.assertEqual(frame.name, TITLE)

    def test_core_boxes_are_announced_in_order_all_set_and_enabled(self):
        boxes = core_boxes()
        self.assertEqual([box.name for box in boxes], [f"C{i:02d}" for i in range(64)])
        for box in boxes:
            with self.subTest(box.name):
                self.assertEqual(states(box), (True, True))

    def test_text_fields_in_reading_order_are_named_by_label_or_core(self):
        fields = [(f.name, text_of(f)) for f in descendants(frame, pyatspi.ROLE_TEXT)]
        expected = ([(label, text) for _, label, text in LABELLED_FIELDS]
                    + [(f"Core C{i:02d} note", "") for i in range(64)])
        self.assertEqual(fields, expected)

    def test_each_mask_field_and_its_label_point_at_each_other(self):
        # The whole relation set of each: a field that were also the label
        # of its label would be read as its own caption.
        for case, label, _ in LABELLED_FIELDS:
            with self.subTest(case):
                field = field_named(label)
                self.assertEqual(relations(field),
                                 [(pyatspi.RELATION_LABELLED_BY, [(pyatspi.ROLE_LABEL, label)])])
                labels = relation_targets(field, pyatspi.RELATION_LABELLED_BY)
                self.assertEqual(relations(labels[0]),
                                 [(pyatspi.RELATION_LABEL_FOR, [(pyatspi.ROLE_TEXT, label)])])


class ScreenReaderUseTest(unittest.TestCase):
    """What a screen-reader user does reaches the window like a click."""

    def test_toggling_core_0_rewrites_the_mask_fields(self):
        box = core_boxes()[0]
        actions = box.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        self.assertIn("click", names)
        actions.doAction(names.index("click"))

        hex_field = field_named("HEX mask:")
        self.assertEqual(poll(lambda: text_of(hex_field), "FFFFFFFFFFFFFFFE",
                              CHANGE_DEADLINE_S), "FFFFFFFFFFFFFFFE")
        self.assertEqual(text_of(field_named("BIN mask:")), "1" * 63 + "0")
        self.assertEqual(poll(lambda: states(box), (False, True), CHANGE_DEADLINE_S),
                         (False, True))

        actions.doAction(names.index("click"))
        self.assertEqual(poll(lambda: text_of(hex_field), ALL_ONES_HEX, CHANGE_DEADLINE_S),
                         ALL_ONES_HEX)


class SourceDialogTest(unittest.TestCase):
    """The dialog a person opens with the show button, read as a screen
    reader reads it on opening."""

    def test_dialog_text_is_announced_by_name(self):
        buttons = [b for b in descendants(frame, pyatspi.ROLE_PUSH_BUTTON)
                   if b.name == "Show source code"]
        self.assertEqual(len(buttons), 1)
        x11_click(buttons[0])
        self.assertEqual(poll(lambda: len(source_dialogs()), 1, CHANGE_DEADLINE_S), 1,
                         "the source dialog did not open")
        self.addCleanup(self.close_dialog)
        dialog = source_dialogs()[0]

        texts = descendants(dialog, pyatspi.ROLE_TEXT)
        self.assertEqual([t.name for t in texts], [SOURCE_TEXT_NAME])
        # Its first line is blank, so without the name a screen reader would
        # say only what kind of control it is.
        self.assertEqual(text_of(texts[0])[:1], "\n")
        self.assertFalse(texts[0].getState().contains(pyatspi.STATE_EDITABLE))

        # The keyboard comes to the dialog as a window manager gives it; the
        # text is then what a screen reader announces.
        self.assertEqual(poll(lambda: len(x11_windows_titled(SOURCE_DIALOG_TITLE)), 1,
                              CHANGE_DEADLINE_S), 1, "the dialog's X window")
        windows = x11_windows_titled(SOURCE_DIALOG_TITLE)
        run_output("xdotool", "windowfocus", "--sync", windows[0])
        self.assertTrue(poll(lambda: texts[0].getState().contains(pyatspi.STATE_FOCUSED), True,
                             CHANGE_DEADLINE_S), "the text has no focus")

    def close_dialog(self):
        windows = x11_windows_titled(SOURCE_DIALOG_TITLE)
        if windows:
            run_output("xdotool", "windowfocus", "--sync", windows[0])
            run_output("xdotool", "key", "Escape")
        self.assertEqual(poll(lambda: len(source_dialogs()), 0, CHANGE_DEADLINE_S), 0,
                         "the source dialog is still open after Escape")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
