#!/bin/sh
# Runs one command on a GNOME desktop of its own, nested in a private Xvfb
# (with-xvfb.sh): GNOME Shell with a private session bus, a private system
# bus (a second dbus-daemon, where the shell finds none of the machine's
# services) and settings (dconf) in a folder of its own.
#   with-gnome.sh wayland COMMAND...  gnome-shell --nested --wayland on a
#       1280 × 1024 output, without Xwayland; the command gets
#       WAYLAND_DISPLAY and GDK_BACKEND=wayland, and DISPLAY still names the
#       Xvfb, where the shell's own window has the keyboard and takes real X
#       input (xdotool), which it passes on.
#   with-gnome.sh x11 COMMAND...      gnome-shell --x11 --replace on the Xvfb,
#       and gsd-xsettings, which hands the desktop's settings to X programs.
# Either way the shell has left the overview it opens with, and answers
# org.gnome.Shell.Eval (a small extension of its own turns that on), so the
# command can ask it where it put a window. The command runs on the
# desktop's session bus, with its XDG folders; DRENLOW_GNOME_SHELL_LOG names
# the shell's log. Everything started here is ended on the way out, a hung
# process too.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DRENLOW_GNOME_INNER:-}" ]; then
    DRENLOW_GNOME_INNER=1 exec "$here/with-xvfb.sh" "$0" "$@"
fi
session=${1:-}
case "$session" in
    wayland | x11) shift ;;
    *) echo "with-gnome: the first argument is wayland or x11, not '$session'" >&2; exit 2 ;;
esac

# GNOME Shell 49 runs nested only through its development kit, and 50 has
# no X11 session at all (Debian testing): where the shell lacks the mode,
# there is no such desktop to run on here, which the test reports as
# skipped (77), not as a failure.
case "$session" in
    wayland) mode=--nested ;;
    x11) mode=--x11 ;;
esac
if ! gnome-shell --help 2>&1 | grep -q -e "^ *$mode "; then
    echo "with-gnome: $(gnome-shell --version 2>&1) has no $mode mode; the test is skipped" >&2
    exit 77
fi

work=$(mktemp -d)
chmod 700 "$work"
mkdir -m 700 "$work/runtime"
mkdir "$work/config" "$work/data" "$work/cache"
log="$work/gnome-shell.log"
: >"$log"

# Every process started below, and what they started, whatever became of
# its parent: asked to end, then made to once a deadline passes.
descendants() {
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}
cleanup() {
    status=$?
    trap - EXIT
    started=$(descendants $$)
    # shellcheck disable=SC2086
    [ -z "$started" ] || kill $started 2>/dev/null || true
    tries=0
    while [ -n "$started" ] && [ "$tries" -lt 100 ]; do
        left=""
        for pid in $started; do
            ! kill -0 "$pid" 2>/dev/null || left="$left $pid"
        done
        started=$left
        [ -z "$started" ] || sleep 0.05
        tries=$((tries + 1))
    done
    # shellcheck disable=SC2086
    [ -z "$started" ] || kill -KILL $started 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "with-gnome: $1" >&2
    [ ! -s "$log" ] || { echo "with-gnome: the shell's log ends:" >&2; tail -n 40 "$log" >&2; }
    exit 1
}

# Until the condition holds; 1 once a deadline (in seconds) passes, 2 once
# the process named has died. The deadline is on the clock since boot,
# which no setting of the time of day moves.
uptime_s() {
    cut -d. -f1 /proc/uptime
}
wait_for() {
    end=$(($(uptime_s) + $1))
    pid=$2
    shift 2
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || return 2
        [ "$(uptime_s)" -le "$end" ] || return 1
        sleep 0.1
    done
}
# What became of a process a wait_for gave up on.
why() {
    if [ "$1" -eq 2 ]; then
        wait "$3" && echo "it exited" || echo "it exited with status $?"
    else
        echo "not within $2 s"
    fi
}

export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache"
export GSETTINGS_BACKEND=dconf
unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS WAYLAND_DISPLAY

# The buses, each printing its address once it listens.
cat >"$work/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/runtime/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
start_bus() {
    mkfifo "$work/$1.address"
    dbus-daemon --nofork --print-address=3 "$2" 3>"$work/$1.address" >>"$log" 2>&1 &
    address=$(timeout 30 head -n 1 "$work/$1.address" || true)
    [ -n "$address" ] || fail "the $1 bus did not start within 30 s"
}
start_bus system "--config-file=$work/system.conf"
export DBUS_SYSTEM_BUS_ADDRESS="$address"
start_bus session --session
export DBUS_SESSION_BUS_ADDRESS="$address"

# The extension that turns on the shell's Eval, in the form this release
# loads; enabled with the settings below.
major=$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
[ -n "$major" ] || fail "gnome-shell says no version: $(gnome-shell --version 2>&1)"
uuid=eval-for-tests@drenlow.example.org
extension="$work/data/gnome-shell/extensions/$uuid"
mkdir -p "$extension"
if [ "$major" -ge 45 ]; then
    cp "$here/gnome-shell-eval/extension.js" "$extension/extension.js"
else
    cp "$here/gnome-shell-eval/extension-legacy.js" "$extension/extension.js"
fi
cat >"$extension/metadata.json" <<JSON
{"uuid": "$uuid", "name": "Eval for tests", "description": "Turns on org.gnome.Shell.Eval",
 "shell-version": ["$major"]}
JSON
# No screen blanking or lock, no animations to wait out: the desktop as
# the tests need it, which a person could set the same.
for setting in "org.gnome.shell enabled-extensions ['$uuid']" \
               "org.gnome.desktop.session idle-delay 0" \
               "org.gnome.desktop.screensaver lock-enabled false" \
               "org.gnome.desktop.interface enable-animations false"; do
    # shellcheck disable=SC2086
    timeout 30 gsettings set $setting >>"$log" 2>&1 || fail "gsettings set $setting failed"
done

# No Xwayland: the program is a Wayland client here, and shells started at
# once would race for the same X display number.
if [ "$session" = wayland ]; then
    socket=drenlow-gnome
    MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x1024 \
        gnome-shell --nested --wayland --no-x11 --wayland-display="$socket" >>"$log" 2>&1 &
else
    gnome-shell --x11 --replace >>"$log" 2>&1 &
fi
shell_pid=$!

# What the shell says to an Eval of this JavaScript, as gdbus prints it.
shell_eval() {
    timeout 10 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" 2>/dev/null
}
started_up() {
    [ "$(shell_eval 'Main.layoutManager._startingUp')" = "(true, 'false')" ]
}
wait_for 60 "$shell_pid" started_up || {
    status=$?
    fail "GNOME Shell did not start up with its Eval on: $(why $status 60 "$shell_pid")"
}

if [ "$session" = wayland ]; then
    # The shell opens its socket before it starts up.
    [ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "GNOME Shell opened no Wayland display $socket"
    # The shell's window on the Xvfb, which gets the keys.
    shown=$(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \"gnome-shell\".*/\1/p" | head -n 1)
    [ -n "$shown" ] || fail "GNOME Shell's window is not on the Xvfb"
    timeout 10 xdotool windowfocus --sync "$shown" || fail "GNOME Shell's window took no focus"
fi

# The overview it opens with, left as a person leaves it.
overview_hidden() {
    [ "$(shell_eval 'Main.overview.visible')" = "(true, 'false')" ]
}
tries=0
until overview_hidden; do
    tries=$((tries + 1))
    [ "$tries" -le 20 ] || fail "Escape did not leave the overview"
    timeout 10 xdotool key Escape || fail "xdotool could not press Escape"
    wait_for 2 "$shell_pid" overview_hidden || true
done

if [ "$session" = x11 ]; then
    /usr/libexec/gsd-xsettings >>"$log" 2>&1 &
    xsettings_pid=$!
    serving() {
        timeout 10 gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner org.gnome.SettingsDaemon.XSettings 2>/dev/null |
            grep -q true
    }
    wait_for 30 "$xsettings_pid" serving || {
        status=$?
        fail "gsd-xsettings did not take its name on the bus: $(why $status 30 "$xsettings_pid")"
    }
    export GDK_BACKEND=x11
else
    export WAYLAND_DISPLAY=$socket
    export GDK_BACKEND=wayland
fi
export DRENLOW_GNOME_SHELL_LOG="$log"

# In the background, so that a signal to this script is handled at once;
# the command keeps this script's input.
exec 3<&0
"$@" <&3 3<&- &
exec 3<&-
command_pid=$!
status=0
wait "$command_pid" || status=$?
exit "$status"
