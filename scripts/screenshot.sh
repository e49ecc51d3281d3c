#!/bin/sh
# Makes docs/screenshot.png: builds Drenlow if needed, shows it on a private
# virtual X display just larger than its window, and captures the window.
# Usage: scripts/screenshot.sh [output.png]   (DRENLOW_BUILD_DIR: build folder)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/docs/screenshot.png"}
build=${DRENLOW_BUILD_DIR:-"$here/build"}

if ! command -v import >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1 ||
    ! command -v xdotool >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y imagemagick xvfb xdotool
fi

"$here/scripts/build.sh" "$build" >/dev/null

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The window opens at 720 x 640, centred: a margin of 20 pixels all round.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 760x680x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r display_number <"$work/display"
export DISPLAY=":$display_number"
export GDK_BACKEND=x11
export GSETTINGS_BACKEND=memory
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

"$build/Drenlow" >"$work/drenlow.log" 2>&1 &
app_pid=$!

window=""
tries=0
while [ -z "$window" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$app_pid" 2>/dev/null; then
        echo "screenshot: the Drenlow window did not appear" >&2
        cat "$work/drenlow.log" >&2
        exit 1
    fi
    sleep 0.1
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)
done
# Let it finish drawing before the capture.
sleep 1

mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "screenshot: wrote $out"
