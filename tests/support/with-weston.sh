#!/bin/sh
# Runs one command inside a private Wayland compositor: weston with its X11
# back end, nested in a private Xvfb (with-xvfb.sh), so it has a seat with a
# keyboard and a pointer, which GTK's clipboard needs. The command gets
# WAYLAND_DISPLAY and GDK_BACKEND=wayland; DISPLAY still names the Xvfb, where
# weston's own output window takes real X input (xdotool) and passes it on.
# DRENLOW_WESTON_XWAYLAND=1 adds weston's Xwayland, whose display the command
# gets as DRENLOW_XWAYLAND_DISPLAY, and weston's log as DRENLOW_WESTON_LOG.
# DRENLOW_WESTON_SHELL=kiosk runs weston's kiosk shell, which shows each
# top-level window full screen at the output's origin, so a point in a
# window is the same point in weston's X window.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DRENLOW_WESTON_INNER:-}" ]; then
    DRENLOW_WESTON_INNER=1 exec "$here/with-xvfb.sh" "$0" "$@"
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=""
# A weston that does not end when asked is made to, so the clean-up never
# waits for it; with-xvfb.sh ends whatever else the command left.
cleanup() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        tries=0
        while [ "$(ps -o stat= -p "$weston_pid" 2>/dev/null | cut -c1)" != Z ] &&
            kill -0 "$weston_pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -KILL "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export XDG_RUNTIME_DIR="$runtime"
socket=drenlow-wayland
cat >"$runtime/weston.ini" <<INI
[core]
idle-time=0
[input-method]
path=
[shell]
panel-position=none
background-color=0xff303030
INI
# The CPU renderer, so the compositor needs no GL driver.
xwayland=""
[ "${DRENLOW_WESTON_XWAYLAND:-0}" = 1 ] && xwayland=--xwayland
shell=desktop-shell.so
case "${DRENLOW_WESTON_SHELL:-desktop}" in
    desktop) ;;
    kiosk) shell=kiosk-shell.so ;;
    *) echo "with-weston: no shell ${DRENLOW_WESTON_SHELL}" >&2; exit 2 ;;
esac
weston --backend=x11-backend.so --use-pixman --shell="$shell" --socket="$socket" \
    --width=1280 --height=1024 --config="$runtime/weston.ini" $xwayland \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!

# Ready when the socket exists and a client can connect to it.
# A connection that hangs counts as none.
connects() {
    [ -S "$runtime/$socket" ] || return 1
    said=$(WAYLAND_DISPLAY=$socket timeout 5 wl-paste --list-types 2>&1) && status=0 || status=$?
    [ "$status" -ne 124 ] && ! printf '%s\n' "$said" | grep -q "Failed to connect"
}
tries=0
until connects; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "with-weston: weston did not start" >&2
        cat "$runtime/weston.log" >&2
        exit 1
    fi
    sleep 0.05
done

if [ -n "$xwayland" ]; then
    # weston names the display as it opens it; Xwayland itself starts when
    # the first X client connects.
    tries=0
    until xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
            "$runtime/weston.log") && [ -n "$xdisplay" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "with-weston: weston opened no Xwayland display" >&2
            cat "$runtime/weston.log" >&2
            exit 1
        fi
        sleep 0.05
    done
    export DRENLOW_XWAYLAND_DISPLAY="$xdisplay"
fi
export DRENLOW_WESTON_LOG="$runtime/weston.log"
export WAYLAND_DISPLAY=$socket
export GDK_BACKEND=wayland
"$@"
