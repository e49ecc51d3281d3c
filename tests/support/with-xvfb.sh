#!/bin/sh
# Runs one test command on a private Xvfb display of its own, so tests that
# type keys, click or use the clipboard never meet each other (or the
# desktop of the person running them), whether or not a display is set.
set -eu

xvfb_pid=""
fifo_dir=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT INT TERM
mkfifo "$fifo_dir/display"

# -displayfd lets the server pick a free display itself: no race between
# tests started in parallel. -noreset keeps the server from resetting when
# its last client leaves, which would break a client connecting just then
# (a test's second program, or the accessibility bus launcher's brief visit).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$fifo_dir/display" >"$fifo_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r display_number <"$fifo_dir/display" || {
    echo "with-xvfb: Xvfb did not start" >&2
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
"$@"
