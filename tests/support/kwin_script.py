"""KWin's own view of the windows, inside with-kwin-wayland.sh: a script run
in KWin through its scripting interface on KWin's bus prints what KWin
knows of a program's windows (their frames with KWin's title bar, their
surfaces and the area KWin places them in) into KWin's log, where it is
read back. The same script serves KWin 5.27 and 6."""

import itertools
import json
import os
import tempfile

from waits import poll, run_output

DEADLINE_S = 15
_runs = itertools.count()

# Window lists and property names differ between KWin 5 and 6: windowList
# and clientGeometry are KWin 6's; KWin 5 has clientList and the surface's
# bufferGeometry, which under a server-side title bar is the client area.
_SCRIPT = """
var mark = %(mark)s;
var pid = %(pid)d;
var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
function rect(r) { return [r.x, r.y, r.width, r.height]; }
var found = [];
for (var i = 0; i < all.length; i++) {
    var w = all[i];
    if (w.pid !== pid) continue;
    var area = workspace.clientArea(KWin.PlacementArea, w);
    var maxArea = workspace.clientArea(KWin.MaximizeArea, w);
    var entry = {caption: w.caption, frame: rect(w.frameGeometry),
                 surface: rect(w.clientGeometry || w.bufferGeometry),
                 area: rect(area), maximizeArea: rect(maxArea),
                 transient: !!w.transient, minimized: !!w.minimized};
    %(act)s
    found.push(entry);
}
print(mark + JSON.stringify(found));
"""

_CLOSE = "if (w.caption === %s) { w.closeWindow(); entry.closed = true; }"


def _bus(*arguments):
    return run_output("dbus-send", f"--bus={os.environ['DRENLOW_KWIN_BUS']}", "--print-reply",
                      "--dest=org.kde.KWin", *arguments, deadline_s=DEADLINE_S)


def run_script(pid, act=""):
    """Runs the script once and returns its list of the program's windows,
    each a dict: caption, frame and surface (x, y, width, height on the
    screen), area (where KWin places it), maximizeArea, transient,
    minimized."""
    mark = f"DRENLOW-KWIN-{os.getpid()}-{next(_runs)}:"
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
        script.write(_SCRIPT % {"mark": json.dumps(mark), "pid": pid, "act": act})
    try:
        said = _bus("/Scripting", "org.kde.kwin.Scripting.loadScript",
                    f"string:{script.name}", f"string:{mark}")
        if "int32" not in said:
            raise AssertionError(f"KWin did not load a script: {said!r}")
        _bus("/Scripting", "org.kde.kwin.Scripting.start")
        line = poll(lambda: _printed(mark), lambda found: found is not None, DEADLINE_S)
        if line is None:
            raise AssertionError(f"KWin's script printed nothing into {os.environ['DRENLOW_KWIN_LOG']}"
                                 f" within {DEADLINE_S} s")
    finally:
        _bus("/Scripting", "org.kde.kwin.Scripting.unloadScript", f"string:{mark}")
        os.unlink(script.name)
    return [dict(entry, frame=tuple(round(n) for n in entry["frame"]),
                 surface=tuple(round(n) for n in entry["surface"]),
                 area=tuple(round(n) for n in entry["area"]),
                 maximizeArea=tuple(round(n) for n in entry["maximizeArea"]))
            for entry in json.loads(line)]


def _printed(mark):
    """The script's line, once KWin has written all of it."""
    with open(os.environ["DRENLOW_KWIN_LOG"], encoding="utf-8", errors="replace") as log:
        for line in log:
            if mark in line and line.endswith("\n"):
                return line.split(mark, 1)[1].strip()
    return None


def window(pid, caption_start):
    """The program's window whose title begins so, or None."""
    for entry in run_script(pid):
        if entry["caption"].startswith(caption_start):
            return entry
    return None


def close(pid, caption):
    """KWin's own close of the window with this title, as its title bar's
    close button asks the program; whether there was one."""
    found = run_script(pid, _CLOSE % json.dumps(caption))
    return any(entry.get("closed") for entry in found)
