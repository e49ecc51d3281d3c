#!/bin/sh
# Runs one command inside KDE Plasma's compositor: kwin_wayland with its X11
# back end, nested in a private Xvfb (with-xvfb.sh), where its output window
# takes real X input (xdotool) at the output's own coordinates, with its
# Xwayland and a session bus of its own. The command gets WAYLAND_DISPLAY
# and GDK_BACKEND=wayland; DISPLAY still names the Xvfb. It also gets:
#   DRENLOW_KWIN_BUS      the address of KWin's session bus (its scripting)
#   DRENLOW_KWIN_LOG      what KWin prints, a script's print() included
#   DRENLOW_XWAYLAND_DISPLAY  KWin's Xwayland
#   DRENLOW_DESKTOP_GTK_THEME, DRENLOW_DESKTOP_FONT  the GTK theme and font
#       Plasma sets for GTK programs (Breeze, "Noto Sans, 10")
# KWin 6 needs plasma-integration to start and qt6-svg-plugins for its
# icons; the GTK set-up needs breeze-gtk-theme and fonts-noto-core.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DRENLOW_KWIN_INNER:-}" ]; then
    DRENLOW_KWIN_INNER=1 exec "$here/with-xvfb.sh" "$0" "$@"
fi

cannot() {
    echo "with-kwin-wayland: $*" >&2
    exit 1
}

kwin=$(command -v kwin_wayland) || cannot "no kwin_wayland (Debian: kwin-wayland)"
[ -d /usr/share/themes/Breeze/gtk-3.0 ] ||
    cannot "no Breeze theme for GTK 3, which Plasma sets (Debian: breeze-gtk-theme)"
fc-list "Noto Sans:style=Regular" family | grep -qx "Noto Sans" ||
    cannot "no Noto Sans, Plasma's font (Debian: fonts-noto-core)"

runtime=$(mktemp -d)
chmod 700 "$runtime"
bus_pid=""
kwin_pid=""
# Each in a process group of its own, which holds what it starts: KWin its
# Xwayland, the bus the services it activates. A TERM that is not obeyed
# within the deadline is followed by a KILL.
end_group() {
    [ -n "$1" ] || return 0
    kill -TERM "-$1" 2>/dev/null || return 0
    tries=0
    while kill -0 "-$1" 2>/dev/null && [ "$tries" -lt 100 ]; do
        tries=$((tries + 1))
        sleep 0.05
    done
    kill -KILL "-$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    end_group "$kwin_pid"
    end_group "$bus_pid"
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Where kwin_wayland carries a file capability a process here may not take
# (in a container, or as root without it), it will not run at all; a plain
# copy, whose name still ends in kwin_wayland, runs without it.
if ! "$kwin" --version >/dev/null 2>&1; then
    cp "$kwin" "$runtime/kwin_wayland"
    kwin="$runtime/kwin_wayland"
    "$kwin" --version >/dev/null 2>&1 || cannot "neither $(command -v kwin_wayland) nor a plain copy of it runs"
fi

# KWin's configuration, caches and bus are its own, not the person's.
mkdir -p "$runtime/config" "$runtime/data" "$runtime/cache" "$runtime/state"
export XDG_RUNTIME_DIR="$runtime"
own="XDG_CONFIG_HOME=$runtime/config XDG_DATA_HOME=$runtime/data
XDG_CACHE_HOME=$runtime/cache XDG_STATE_HOME=$runtime/state"
# setsid runs as the background job itself (not a group's leader), so it
# makes the session and group in place and $! is their leader.
env $own setsid dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus" \
    >"$runtime/bus.log" 2>&1 &
bus_pid=$!
tries=0
until [ -S "$runtime/bus" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 600 ] && kill -0 "$bus_pid" 2>/dev/null ||
        cannot "KWin's session bus did not start: $(cat "$runtime/bus.log")"
    sleep 0.05
done
bus="unix:path=$runtime/bus"

# KWin starts the program it is given once its Wayland socket and its
# Xwayland are up; that one says so, with the display KWin gave it.
cat >"$runtime/ready" <<'SH'
#!/bin/sh
printf '%s\n' "$DISPLAY" >"$XDG_RUNTIME_DIR/xwayland.new" && mv "$XDG_RUNTIME_DIR/xwayland.new" "$XDG_RUNTIME_DIR/xwayland"
SH
chmod +x "$runtime/ready"
socket=drenlow-kwin
# A script's print() is a debug line of KWin's scripting.
DBUS_SESSION_BUS_ADDRESS="$bus" QT_LOGGING_RULES="kwin_scripting.debug=true" \
    env $own setsid "$kwin" --x11-display "$DISPLAY" --socket "$socket" --xwayland \
    --width 1280 --height 1024 --no-lockscreen "$runtime/ready" \
    >"$runtime/kwin.log" 2>&1 &
kwin_pid=$!
# Under a full machine KWin and its Xwayland take some seconds.
tries=0
until [ -s "$runtime/xwayland" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ] || ! kill -0 "$kwin_pid" 2>/dev/null; then
        echo "with-kwin-wayland: kwin_wayland did not start within 60 s (KWin 6 needs" \
            "plasma-integration); it said:" >&2
        tail -n 40 "$runtime/kwin.log" >&2
        exit 1
    fi
    sleep 0.05
done

export DRENLOW_XWAYLAND_DISPLAY="$(cat "$runtime/xwayland")"
export DRENLOW_KWIN_BUS="$bus" DRENLOW_KWIN_LOG="$runtime/kwin.log"
export DRENLOW_DESKTOP_GTK_THEME=Breeze DRENLOW_DESKTOP_FONT="Noto Sans, 10"
export WAYLAND_DISPLAY="$socket"
export GDK_BACKEND=wayland
"$@"
