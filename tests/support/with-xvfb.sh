#!/bin/sh
# Runs one test command on a private Xvfb display of its own, so tests that
# type keys, click or use the clipboard never meet each other (or the
# desktop of the person running them), whether or not a display is set.
# DRENLOW_XVFB_SCREEN sets the screen (default 1280x1024x24).
set -eu

xvfb_pid=""
command_pid=""
fifo_dir=$(mktemp -d)
# Every process the command started: those of its session (which
# stay in it when their parent has gone) and its descendants that left it.
descendants() {
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}
still_running() {
    ps -o pid=,stat= -p "$(echo "$@" | tr ' ' ',')" 2>/dev/null | awk '$2 !~ /^Z/ {print $1}'
}
# Asks them all to end, then makes the rest end: a program that ignores
# SIGTERM or is stopped (a hung one) would otherwise outlive its test.
end_processes() {
    group=$1
    pids="$(ps -o pid= --sid "$group" 2>/dev/null || true) $(descendants "$group")"
    kill -TERM $pids 2>/dev/null || true
    kill -CONT $pids 2>/dev/null || true
    tries=0
    while [ -n "$(still_running $pids)" ] && [ "$tries" -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    pids="$pids $(ps -o pid= --sid "$group" 2>/dev/null || true)"
    left=$(still_running $pids)
    [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
}
cleanup() {
    [ -z "$command_pid" ] || end_processes "$command_pid"
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$fifo_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkfifo "$fifo_dir/display"

# -displayfd lets the server pick a free display itself: no race between
# tests started in parallel. -noreset keeps the server from resetting when
# its last client leaves, which would break a client connecting just then
# (a test's second program, or the accessibility bus launcher's brief visit).
Xvfb -displayfd 3 -screen 0 "${DRENLOW_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$fifo_dir/display" >"$fifo_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
# A server that neither starts nor exits would leave the read waiting.
display_number=$(timeout 30 head -n 1 "$fifo_dir/display" || true)
[ -n "$display_number" ] || {
    echo "with-xvfb: Xvfb did not start within 30 s" >&2
    cat "$fifo_dir/xvfb.log" >&2
    exit 1
}

export DISPLAY=":$display_number"
export GDK_BACKEND=x11
export GSETTINGS_BACKEND=memory
# Tests that need the accessibility bus start their own; the rest must not
# try to reach (or spawn) one.
export NO_AT_BRIDGE="${DRENLOW_TEST_AT_BRIDGE:-1}"
unset WAYLAND_DISPLAY

# In the background, so that a signal to this script is handled at once
# rather than when the command ends; the command keeps this script's input.
# In a session and process group of its own, whose id is its process id,
# which the clean-up ends with all in it, once the command has ended too.
exec 3<&0
setsid "$@" <&3 3<&- &
exec 3<&-
command_pid=$!
status=0
wait "$command_pid" || status=$?
exit "$status"
