"""Drenlow's window as a screen reader finds it over AT-SPI, for the tests
that run the real executable: its frame, found by process id, the
accessibles under any node, the focused one, and where one is on the
screen."""

import warnings

import pyatspi
from gi.repository import Atspi, GLib

from waits import poll

warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

# A program the machine keeps busy (eight tests on two processors) answers a
# bus call late; AT-SPI gives up on one after 800 ms by default and the read
# fails. A later answer is still an answer: every wait keeps its own deadline.
Atspi.set_timeout(10000, 30000)


def find_app(pid):
    """The application with this process id on the accessibility bus, or
    None."""
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # An application that is going away.
            continue
    return None


def wait_for_frame(pid, alive, ready, deadline_s, name):
    """The frame of the program with this process id once ready(frame)
    holds: its controls reach the bus a little after the window itself.
    Fails, naming the program, if alive() says it has ended first (alive
    gives the reason then, or None while it runs), or at the deadline."""
    def read():
        ended = alive()
        if ended is not None:
            raise AssertionError(f"{name} ended before its window reached the accessibility "
                                 f"bus: {ended}")
        return find_frame(pid)
    # A window laid out again as it opens (maximised by the desktop) may drop
    # an accessible while a walk is under way: that walk has read nothing
    # yet. The frame is the one found ready, not walked again.
    found_ready = []

    def ready_now(found):
        if found is None or not ready(found):
            return False
        found_ready.append(found)
        return True
    poll(read, ready_now, deadline_s, step_s=0.1, not_yet=(GLib.GError,))
    if not found_ready:
        raise AssertionError(f"{name}'s window did not reach the accessibility bus within "
                             f"{deadline_s} s")
    return found_ready[-1]


def program_ended(program):
    """For wait_for_frame: why a waits.Program is no longer running, or
    None while it runs."""
    return (None if program.alive() else
            f"status {program.process.returncode}: {program.stderr()}")


def find_frame(pid):
    """The frame of the application with this process id, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
            for child in app:
                if child is not None and child.getRole() == pyatspi.ROLE_FRAME:
                    return child
        except Exception:  # An application that is going away.
            continue
    return None


def descendants(accessible, role=None):
    """Every accessible under this one, depth first; only those of the role
    when one is given."""
    found = []
    for child in accessible:
        if child is None:
            continue
        if role is None or child.getRole() == role:
            found.append(child)
        found.extend(descendants(child, role))
    return found


def focused_in(accessible):
    """The focused accessible under this one, or None."""
    for child in accessible:
        if child is None:
            continue
        if child.getState().contains(pyatspi.STATE_FOCUSED):
            return child
        found = focused_in(child)
        if found is not None:
            return found
    return None


def centre_of(accessible):
    """Where the accessible's centre is on the screen (X11 only: a Wayland
    client does not know its place)."""
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2
