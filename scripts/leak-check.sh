#!/bin/sh
# Runs the real Drenlow under valgrind memcheck on a private X display: start,
# a few edits, a copy to the clipboard, then a window-manager close. Fails on
# any definitely-lost block whose allocation stack passes through the
# program's own code (a frame of its executable); the toolkit's own losses
# are listed, with the library that made them, not counted.
#
#   scripts/leak-check.sh [build-dir]
#   scripts/leak-check.sh --exe PATH --x-tool PATH     (as CTest runs it)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
exe=""
xtool=""
while [ $# -gt 0 ]; do
    case $1 in
        --exe) exe=$2; shift 2 ;;
        --x-tool) xtool=$2; shift 2 ;;
        *) build=$1; shift ;;
    esac
done
exe=${exe:-"$build/Drenlow"}
xtool=${xtool:-"$build/tests/quality/drenlow_x_tool"}
for f in "$exe" "$xtool"; do
    [ -x "$f" ] || { echo "leak-check: $f is missing; build first (scripts/build.sh $build)" >&2; exit 2; }
done

# Always a display of its own, so the keys and clicks reach this window only,
# and a D-Bus session of its own, whose accessibility bus shows the controls.
if [ -z "${DRENLOW_LEAK_CHECK_INNER:-}" ]; then
    DRENLOW_LEAK_CHECK_INNER=1 DRENLOW_TEST_AT_BRIDGE=0 exec "$here/tests/support/with-xvfb.sh" \
        dbus-run-session -- "$0" --exe "$exe" --x-tool "$xtool"
fi

work=$(mktemp -d)
vg_pid=""
step_pid=""
cleanup() {
    for pid in $step_pid $vg_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    step_pid=""
    vg_pid=""
    rm -rf "$work"
}
trap cleanup EXIT
trap 'cleanup; trap - EXIT; exit 130' INT
trap 'cleanup; trap - EXIT; exit 143' TERM

step() { echo "leak-check: $*"; }
# Runs a command in the background and waits for it: a signal's trap runs at
# once during a wait, where it would wait for a foreground command to end.
run() {
    "$@" &
    step_pid=$!
    rc=0
    wait "$step_pid" || rc=$?
    step_pid=""
    return "$rc"
}
fail() { echo "leak-check: FAILED: $*" >&2; cat "$work/valgrind.log" >&2 2>/dev/null || true; exit 1; }

valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --num-callers=60 \
    --suppressions="$here/tests/quality/valgrind.supp" \
    --xml=yes --xml-file="$work/memcheck.xml" --log-file="$work/valgrind.log" \
    "$exe" >"$work/program.log" 2>&1 &
vg_pid=$!

# valgrind runs the program in its own process, so this is the program's id.
run /usr/bin/python3 "$here/tests/quality/leak_check_steps.py" "$vg_pid" "$xtool" ||
    fail "a step did not take effect"

step "closing through the window manager's request"
window=$("$xtool" wait 'Vantrel' 60) || fail "the main window is not shown"
"$xtool" close "$window"
run "$xtool" exited "$vg_pid" 240 ||
    fail "the program did not end within 240 s of the close request"
status=0
wait "$vg_pid" || status=$?
vg_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

/usr/bin/python3 - "$work/memcheck.xml" "$exe" <<'PY'
import os
import sys
import xml.etree.ElementTree as ET

xml_file, program = sys.argv[1], os.path.realpath(sys.argv[2])


def through_program(frames):
    """Whether the program's own code is on the block's allocation stack: a
    frame of its executable. A frame that names no object (code with no
    symbols, such as Rust's inside librsvg) is nobody's."""
    return any(frame.findtext("obj") and os.path.realpath(frame.findtext("obj")) == program
               for frame in frames)


def library(frames):
    """The first library outwards from the allocator, for the listing."""
    for frame in frames[1:]:
        obj = frame.findtext("obj")
        if obj and not os.path.basename(obj).startswith(("vgpreload", "libc.so", "libstdc++")):
            return os.path.basename(obj)
    return "?"


def describe(frame):
    fn = frame.findtext("fn") or frame.findtext("obj") or "?"
    src = frame.findtext("file")
    return f"{fn} ({src}:{frame.findtext('line')})" if src else fn


root = ET.parse(xml_file).getroot()
for pair in root.findall("suppcounts/pair"):
    print(f"  suppressed as the toolkit's own: {pair.findtext('name')} ({pair.findtext('count')}x)")
ours_lost, toolkit_lost = [], []
for error in root.iter("error"):
    if error.findtext("kind") != "Leak_DefinitelyLost":
        continue
    frames = error.find("stack").findall("frame")
    what = error.find("xwhat")
    text = what.findtext("text") if what is not None else error.findtext("what")
    (ours_lost if through_program(frames) else toolkit_lost).append(
        (text, library(frames), frames))

print(f"leak-check: definitely lost through the program: {len(ours_lost)} record(s); "
      f"elsewhere (toolkit, GTK): {len(toolkit_lost)} record(s)")
for text, by, frames in toolkit_lost:
    print(f"  {by}: {text}; top: {describe(frames[1]) if len(frames) > 1 else describe(frames[0])}")
for text, by, frames in ours_lost:
    print(f"LOST THROUGH THE PROGRAM: {text}")
    for f in frames:
        print(f"    {describe(f)}")
sys.exit(1 if ours_lost else 0)
PY
step "passed"
