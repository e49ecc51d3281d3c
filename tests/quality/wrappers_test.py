"""The private-display wrappers end every process their command started,
those that ignore SIGTERM or are stopped too: when the command ends and
leaves them behind, and when the wrapper is told to end (as CTest ends a
test past its time) while the command hangs.

Usage: wrappers_test.py <with-xvfb.sh> <with-weston.sh>
"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waits import poll  # noqa: E402

WRAPPERS = {"xvfb": sys.argv[1], "weston": sys.argv[2]}
DEADLINE_S = 30
# What the command leaves: a child that ignores SIGTERM and one that is
# stopped, each writing its process id into the folder given; with "hang"
# the command itself then ignores SIGTERM and never ends.
COMMAND = r"""
trap '' TERM
sleep 600 & echo $! > "$1/deaf"
sh -c 'kill -STOP $$; exec sleep 600' & echo $! > "$1/stopped"
echo $$ > "$1/command"
[ "$2" = hang ] && while :; do sleep 1; done
exit 0
"""


def running(pid):
    """Whether the process is there and not a zombie."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class WrapperEndsEveryProcess(unittest.TestCase):
    def start(self, wrapper, how):
        work = tempfile.mkdtemp(prefix="drenlow-wrapper-")
        self.addCleanup(subprocess.run, ["rm", "-rf", work], check=False)
        wrapper = subprocess.Popen([WRAPPERS[wrapper], "sh", "-c", COMMAND, "command", work, how],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        self.addCleanup(wrapper.stderr.close)
        self.addCleanup(lambda: wrapper.poll() is None and wrapper.kill())
        names = ("deaf", "stopped", "command")

        def pid(name):
            with open(os.path.join(work, name), encoding="ascii") as written:
                return int(written.read())

        def pids():
            try:
                return {name: pid(name) for name in names}
            except (OSError, ValueError):
                return None
        started = poll(pids, lambda found: found is not None, DEADLINE_S)
        if started is None:
            raise AssertionError(f"the command did not start under {wrapper.args[0]}: "
                                 f"{wrapper.stderr.read().decode(errors='replace')}")
        # Whatever the test's end, none of them outlives it.
        for pid in started.values():
            self.addCleanup(lambda p=pid: running(p) and os.kill(p, signal.SIGKILL))
        return wrapper, started

    def assertAllEnded(self, started, what):
        left = poll(lambda: [n for n, pid in started.items() if running(pid)], [], DEADLINE_S)
        self.assertEqual(left, [], f"{what}: still running")

    def check(self, wrapper):
        with self.subTest(wrapper=wrapper, command="leaves nothing"):
            for status in (0, 3):
                done = subprocess.run([WRAPPERS[wrapper], "sh", "-c", f"exit {status}"],
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=DEADLINE_S, check=False)
                self.assertEqual(done.returncode, status, done.stderr.decode(errors="replace"))
        with self.subTest(wrapper=wrapper, command="ends"):
            process, started = self.start(wrapper, "end")
            try:
                status = process.wait(DEADLINE_S)
            except subprocess.TimeoutExpired:
                self.fail(f"{wrapper}: the wrapper did not end with its command")
            self.assertEqual(status, 0)
            self.assertAllEnded(started, f"{wrapper}, once the command ended")
        with self.subTest(wrapper=wrapper, command="hangs"):
            process, started = self.start(wrapper, "hang")
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(DEADLINE_S)
            except subprocess.TimeoutExpired:
                self.fail(f"{wrapper}: the wrapper did not end when told to")
            self.assertAllEnded(started, f"{wrapper}, told to end while its command hung")

    def test_with_xvfb(self):
        self.check("xvfb")

    def test_with_weston(self):
        self.check("weston")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
