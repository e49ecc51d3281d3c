#!/bin/sh
# Runs the real Drenlow under valgrind memcheck on a private X display: start,
# a few edits, a copy to the clipboard, then a window-manager close. Fails on
# any definitely-lost block whose allocation stack passes through the
# program's own code; the toolkit's own losses are listed, not counted.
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

# Always a display of its own: the keys and clicks must reach this window only.
if [ -z "${DRENLOW_LEAK_CHECK_INNER:-}" ]; then
    DRENLOW_LEAK_CHECK_INNER=1 exec "$here/tests/support/with-xvfb.sh" \
        "$0" --exe "$exe" --x-tool "$xtool"
fi

work=$(mktemp -d)
vg_pid=""
cleanup() {
    [ -z "$vg_pid" ] || kill "$vg_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

step() { echo "leak-check: $*"; }
fail() { echo "leak-check: FAILED: $*" >&2; cat "$work/valgrind.log" >&2 2>/dev/null || true; exit 1; }

valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --num-callers=60 \
    --suppressions="$here/tests/quality/valgrind.supp" \
    --xml=yes --xml-file="$work/memcheck.xml" --log-file="$work/valgrind.log" \
    "$exe" >"$work/program.log" 2>&1 &
vg_pid=$!

step "waiting for the window"
window=$("$xtool" wait 'Vantrel' 240) ||
    fail "no window within 240 s"
sleep 3

# Positions inside the 720 x 640 window, whose GTK frame has a shadow margin
# of its own around it; found from the frame's extents rather than assumed.
frame_left=$(( ($(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p') - 720) / 2 ))
frame_top=$(( ($(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p') - 640) / 2 ))
click() {
    xdotool mousemove --window "$window" $((frame_left + $1)) $((frame_top + $2)) click 1
    sleep 1
}

step "editing: hex field, binary field, a core box, invert"
click 220 18                    # hex field
xdotool key ctrl+a type --delay 50 "ff"
sleep 1
click 340 56                    # binary field
xdotool key End type --delay 50 "0"
sleep 1
click 21 172                    # C00
click 354 491                   # Invert Mask

step "copying the source listing"
click 359 566                   # Copy source code to clipboard
info=$("$xtool" wait 'Info' 120) ||
    fail "no \"Info\" box after the copy"
xclip -o -selection clipboard 2>/dev/null | grep -q 'class VantrelFrame' ||
    fail "the clipboard does not hold the source listing"
xdotool windowfocus --sync "$info" key Return
"$xtool" gone "$info" 60 || fail "the \"Info\" box did not go on Return"

step "closing through the window manager's request"
"$xtool" close "$window"
i=0
while kill -0 "$vg_pid" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 240 ] || fail "the program did not end within 240 s of the close request"
    sleep 1
done
status=0
wait "$vg_pid" || status=$?
vg_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

/usr/bin/python3 - "$work/memcheck.xml" "$here" <<'PY'
import sys
import xml.etree.ElementTree as ET

xml_file, source_root = sys.argv[1], sys.argv[2]
ours = ("VantrelFrame", "VantrelApp", "kProgramSource")


def frame_is_ours(frame):
    fn = frame.findtext("fn") or ""
    where = frame.findtext("dir") or ""
    return any(name in fn for name in ours) or where.startswith(source_root)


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
    (ours_lost if any(frame_is_ours(f) for f in frames) else toolkit_lost).append((text, frames))

print(f"leak-check: definitely lost through the program: {len(ours_lost)} record(s); "
      f"elsewhere (toolkit, GTK): {len(toolkit_lost)} record(s)")
for text, frames in toolkit_lost:
    print(f"  toolkit: {text}; top: {describe(frames[1]) if len(frames) > 1 else describe(frames[0])}")
for text, frames in ours_lost:
    print(f"LOST THROUGH THE PROGRAM: {text}")
    for f in frames:
        print(f"    {describe(f)}")
sys.exit(1 if ours_lost else 0)
PY
step "passed"
