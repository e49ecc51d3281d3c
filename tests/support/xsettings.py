"""The desktop's settings on X11 as a settings daemon gives them: xsettingsd
with a file of its own, written anew for each change and reread on SIGHUP.
Each change returns once the daemon has taken it, or fails saying so."""

import os
import signal

from waits import Program, poll

DEADLINE_S = 15


class XSettings:
    def __init__(self, folder):
        self.conf = os.path.join(folder, "xsettingsd.conf")
        self.daemon = None

    def log(self):
        return self.daemon.stderr() if self.daemon else ""

    def apply(self, settings):
        """settings: the daemon's lines, e.g. 'Net/ThemeName "Adwaita"'."""
        loads = self.log().count("Loaded")
        with open(self.conf, "w", encoding="utf-8") as conf:
            conf.write("".join(f"{line}\n" for line in settings))
        if self.daemon is None:
            self.daemon = Program(["xsettingsd", "-c", self.conf])
            if "Took ownership" not in poll(self.log, lambda text: "Took ownership" in text,
                                            DEADLINE_S):
                raise AssertionError(f"xsettingsd did not start: {self.log()}")
            return
        self.daemon.process.send_signal(signal.SIGHUP)
        if poll(self.log, lambda text: text.count("Loaded") > loads,
                DEADLINE_S).count("Loaded") <= loads:
            raise AssertionError(f"xsettingsd did not reload: {self.log()}")

    def stop(self):
        if self.daemon is not None:
            self.daemon.stop(DEADLINE_S)
            self.daemon = None
