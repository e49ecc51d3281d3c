#!/bin/sh
# Makes docs/screenshot.png: builds Drenlow if needed, shows it on a private
# virtual X display just larger than its window, and captures the window.
# Usage: scripts/screenshot.sh [output.png]   (DRENLOW_BUILD_DIR: build folder)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/docs/screenshot.png"}
build=${DRENLOW_BUILD_DIR:-"$here/build"}

if [ -z "${DRENLOW_SCREENSHOT_INNER:-}" ]; then
    # What the build and the display need, and ImageMagick, which only this
    # script uses.
    DRENLOW_EXTRA_PACKAGES=imagemagick "$here/scripts/install-deps.sh"
    "$here/scripts/build.sh" "$build" >/dev/null
    mkdir -p "$(dirname "$out")"
    out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
    # The window opens at 720 x 640, centred: a margin of 20 pixels all round.
    DRENLOW_SCREENSHOT_INNER=1 DRENLOW_BUILD_DIR="$build" DRENLOW_XVFB_SCREEN=760x680x24 \
        exec "$here/tests/support/with-xvfb.sh" "$0" "$out"
fi

work=$(mktemp -d)
app_pid=""
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$app_pid" ] || wait "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$build/Drenlow" >"$work/drenlow.log" 2>&1 &
app_pid=$!

fail() {
    echo "screenshot: $1" >&2
    cat "$work/drenlow.log" >&2
    exit 1
}

window=""
tries=0
while [ -z "$window" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$app_pid" 2>/dev/null; then
        fail "the Drenlow window did not appear"
    fi
    sleep 0.1
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)
done

# Drawn when it shows more than a blank fill and two captures in a row are
# the same (PPM: pixels only, no dates).
import -window "$window" "ppm:$work/last.ppm"
tries=0
while :; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "the window was not drawn, or did not stop changing"
    sleep 0.1
    import -window "$window" "ppm:$work/this.ppm"
    if cmp -s "$work/last.ppm" "$work/this.ppm" &&
        [ "$(identify -format %k "$work/this.ppm")" -gt 2 ]; then
        break
    fi
    mv "$work/this.ppm" "$work/last.ppm"
done

# -strip: no capture date in the file, so the same picture gives the same bytes.
import -window "$window" -strip "$out"
echo "screenshot: wrote $out"
