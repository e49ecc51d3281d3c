"""How the process tests wait and run the tools they read the program with.
Every wait ends on its condition or on its deadline, and a tool that does
not answer in time fails the test with what it was asked, never hangs it
until CTest's limit takes the diagnostics with it."""

import os
import re
import signal
import subprocess
import tempfile
import time

TOOL_DEADLINE_S = 15
DEADLINE_S = 15


def poll(read, done, deadline_s=DEADLINE_S, step_s=0.05, not_yet=()):
    """Reads until done(value) holds or the deadline passes; returns the last
    value. done may also be the value wanted. A read or a test that raises
    one of the not_yet exceptions (a bus call the busy program answers late)
    is a read with nothing yet: its value is None."""
    holds = done if callable(done) else (lambda value: value == done)
    end = time.monotonic() + deadline_s

    def attempt():
        try:
            return read()
        except not_yet:
            return None

    def satisfied(value):
        try:
            return holds(value)
        except not_yet:
            return False

    value = attempt()
    while not satisfied(value) and time.monotonic() < end:
        time.sleep(step_s)
        value = attempt()
    return value


def _foreign_notices():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "foreign_notices.txt")
    with open(path, encoding="utf-8") as rules:
        return [re.compile(line.rstrip("\n")) for line in rules
                if line.strip() and not line.startswith("#")]


FOREIGN_NOTICES = _foreign_notices()


def without_foreign_notices(text):
    """What a program said, less the lines foreign_notices.txt names: a
    library's notices of the machine, not the program's."""
    return "".join(line for line in text.splitlines(keepends=True)
                   if not any(n.fullmatch(line.rstrip("\n")) for n in FOREIGN_NOTICES))


class ToolTimeout(AssertionError):
    pass


_FAIL = object()


def run_status(*command, deadline_s=TOOL_DEADLINE_S, stdin=None, binary=False, env=None,
               on_timeout=_FAIL, what=None, check=False):
    """Runs a tool; returns (status, stdout). A tool still running at the
    deadline is killed and fails the test, saying which, what it was for
    and what it said, unless the caller takes its silence for an answer (a
    paste that has nothing yet) and says what it stands for in on_timeout.
    With check, a failing tool fails the test too."""
    doing = f"{what}: " if what else ""
    try:
        done = subprocess.run(command, input=stdin, capture_output=True, text=not binary,
                              check=False, timeout=deadline_s, env=env)
    except subprocess.TimeoutExpired as expired:
        if on_timeout is not _FAIL:
            return on_timeout
        said = expired.stderr or b""
        if isinstance(said, bytes):
            said = said.decode(errors="replace")
        raise ToolTimeout(f"{doing}{' '.join(map(str, command))} did not finish within "
                          f"{deadline_s} s{': ' + said.strip() if said.strip() else ''}") from None
    if check and done.returncode != 0:
        said = done.stderr if isinstance(done.stderr, str) else done.stderr.decode(
            errors="replace")
        raise AssertionError(f"{doing}{command[0]} failed ({done.returncode}) {said.strip()}")
    return done.returncode, done.stdout


def run_output(*command, **options):
    """What a tool printed, whatever its status (see run_status for the
    deadline)."""
    return run_status(*command, **options)[1]


def run_checked(*command, **options):
    """What a tool printed; a tool that fails or hangs fails the test, with
    what it was for (what=...)."""
    return run_status(*command, check=True, **options)[1]


def run_for_answer(*command, deadline_s=TOOL_DEADLINE_S):
    """(status, stdout bytes); (None, b"") when the tool does not answer in
    time, which to a paste means nothing yet."""
    return run_status(*command, deadline_s=deadline_s, binary=True, on_timeout=(None, b""))


def run_result(*command, **options):
    """Runs a longer job (a build, a packer) to its end within two minutes;
    returns the whole result, its output and its error output. A failure
    fails the test with what it said."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=120, **options)
    if result.returncode != 0:
        raise AssertionError(
            f"{' '.join(map(str, command))} exited with {result.returncode}\n"
            f"{result.stdout}{result.stderr}")
    return result


class Program:
    """A program the test starts and ends: its error output kept for the
    failure message, and its end waited for with a deadline."""

    def __init__(self, command, env=None, **options):
        self.command = list(command)
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(self.command, stdout=subprocess.DEVNULL,
                                        stderr=self.errors,
                                        env=None if env is None else dict(os.environ, **env),
                                        **options)

    @property
    def pid(self):
        return self.process.pid

    def alive(self):
        return self.process.poll() is None

    def stderr(self):
        if self.errors.closed:
            return self.said
        # The program writes through the same open file: a read that moved
        # the file's offset would have it write over what it said before.
        fd = self.errors.fileno()
        return os.pread(fd, os.fstat(fd).st_size, 0).decode(errors="replace")

    def wait_for_end(self, deadline_s):
        """The exit status, or None if it is still running at the deadline."""
        try:
            return self.process.wait(timeout=deadline_s)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, deadline_s=10):
        """Asks the program to end, then makes it; returns its exit status.
        What it said stays readable."""
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            if self.wait_for_end(deadline_s) is None:
                self.process.kill()
                self.process.wait()
        if not self.errors.closed:
            self.said = self.stderr()
            self.errors.close()
        return self.process.returncode
