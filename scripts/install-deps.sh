#!/bin/sh
# Installs the Debian packages of one set, skipping those already present:
#   scripts/install-deps.sh [--list] [run|package|test]
# The names that carry a version (clang's sanitizer runtime) are read from
# the package archive, so that every release gets its own without a line
# here; where the archive cannot answer, the script names what it lacks and
# installs nothing. /etc/os-release (DRENLOW_OS_RELEASE names another file,
# for this script's own test) only names the system in its messages.
# run: what building and running the program need; package: that and what
# scripts/package.sh needs; test (the default): all that and what the test
# suite and the benchmarks need. --list prints
# the set's packages, one a line, and installs nothing. Uses sudo when not
# run as root; without either, it names what is missing and how to install
# it. DRENLOW_EXTRA_PACKAGES adds names to the set (the screenshot script
# and this script's own test use it).
set -eu

usage="usage: install-deps.sh [--list] [run|package|test]"
list_only=""
set_name="test"
for word in "$@"; do
    case $word in
        --list) list_only=1 ;;
        run | package | test) set_name=$word ;;
        *)
            echo "install-deps: unknown argument $word; $usage" >&2
            exit 2
            ;;
    esac
done

os_release=${DRENLOW_OS_RELEASE:-/etc/os-release}
[ -r "$os_release" ] || os_release=/usr/lib/os-release
# Read, not sourced: the file is data, not a script of ours.
os_name=$(sed -n "/^PRETTY_NAME=/{s///;s/[\"']//g;p;q;}" "$os_release" 2>/dev/null || true)
os_name=${os_name:-this system}

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    sudo="none"
fi
updated=""
update_lists() {
    [ -z "$updated" ] || return 0
    $sudo apt-get update
    updated=1
}

# The archive's candidate version of a package, or nothing.
candidate_of() {
    LC_ALL=C apt-cache policy "$1" 2>/dev/null |
        sed -n 's/^  Candidate: //p' | grep -v '^(none)$' | head -n 1 || true
}
# clang's sanitizer runtime is packaged apart from clang, under clang's major
# version; the `clang` package of each release carries that version as its
# own (1:14.0-55.7~deb12u1 on Debian 12, 1:21.1.8-74 on testing).
clang_runtime_name() {
    version=$(candidate_of clang)
    major=$(printf '%s\n' "${version#*:}" | sed -n 's/^\([0-9][0-9]*\).*/\1/p')
    [ -z "$major" ] || echo "libclang-rt-$major-dev"
}
# KWin 6 is built on Qt 6, whose SVG image plugin (the title bar's icons) is
# a package of its own; KWin 5's Qt 5 plugin comes with KWin.
kwin_svg_plugin_name() {
    version=$(candidate_of kwin-wayland)
    major=$(printf '%s\n' "${version#*:}" | sed -n 's/^\([0-9][0-9]*\).*/\1/p')
    [ -z "$major" ] || [ "$major" -lt 6 ] || echo "qt6-svg-plugins"
}
clang_runtime=""
kwin_svg_plugin=""
if [ "$set_name" = test ]; then
    clang_runtime=$(clang_runtime_name)
    # A fresh system has not read its package lists yet.
    if [ -z "$clang_runtime" ] && [ -z "$list_only" ] && [ "$sudo" != none ]; then
        update_lists
        clang_runtime=$(clang_runtime_name)
    fi
    if [ -z "$clang_runtime" ]; then
        echo "install-deps: the package archive of $os_name has no installable clang, so the" \
            "test set's clang sanitizer runtime (libclang-rt-N-dev, N being clang's major" \
            "version) cannot be named; nothing was installed" >&2
        [ "$sudo" != none ] || [ -n "$list_only" ] ||
            echo "install-deps: if the package lists were never read, as root run: apt-get update" >&2
        exit 1
    fi
    kwin_svg_plugin=$(kwin_svg_plugin_name)
fi

# dpkg-dev (in build-essential too) reads the package history at configure
# time.
run_packages="
build-essential
dpkg-dev
cmake
pkg-config
libwxgtk3.2-dev
libgtk-3-dev
"

# cpack reads the program's dependencies with file.
package_packages="
$run_packages
file
"

test_packages="
$package_packages
libxtst-dev
googletest
libgtest-dev
libgmock-dev
libbenchmark-dev
clang
$clang_runtime
valgrind
xvfb
locales
xauth
xdotool
wmctrl
xclip
x11-utils
weston
openbox
wl-clipboard
dbus
dbus-x11
at-spi2-core
python3
python3-pyatspi
xsettingsd
gnome-themes-extra
dconf-service
dconf-gsettings-backend
gsettings-desktop-schemas
libglib2.0-bin
desktop-file-utils
man-db
appstream
binutils
lintian
git
iproute2
xwayland
fonts-dejavu-core
fonts-noto-core
dbus-daemon
procps
"
# Installed without the packages they only recommend: KWin's would bring the
# whole Plasma desktop, some 800 packages, and GNOME Shell's the whole GNOME
# session, where the tests need the window manager or the shell alone, with
# its usual title bar and, for GTK programs, Plasma's theme (Breeze, Noto
# Sans) and GNOME's settings daemon (gsd-xsettings). KWin 6 on Wayland
# starts only with Plasma's Qt integration.
test_lean_packages="
kwin-x11
kwin-style-breeze
kwin-wayland
plasma-integration
$kwin_svg_plugin
breeze-gtk-theme
gnome-shell
gnome-settings-daemon
"

lean_packages=""
case $set_name in
    run) packages="$run_packages ${DRENLOW_EXTRA_PACKAGES:-}" ;;
    package) packages="$package_packages ${DRENLOW_EXTRA_PACKAGES:-}" ;;
    test)
        packages="$test_packages ${DRENLOW_EXTRA_PACKAGES:-}"
        lean_packages=$test_lean_packages
        ;;
esac

if [ -n "$list_only" ]; then
    for p in $packages $lean_packages; do
        echo "$p"
    done
    exit 0
fi

missing_of() {
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            printf ' %s' "$p"
        fi
    done
}
# shellcheck disable=SC2086
missing=$(missing_of $packages)
# shellcheck disable=SC2086
missing_lean=$(missing_of $lean_packages)

if [ -z "$missing$missing_lean" ]; then
    echo "install-deps: every package is present"
    exit 0
fi

if [ "$sudo" = none ]; then
    echo "install-deps: these packages are missing:$missing$missing_lean" >&2
    echo "install-deps: installing them needs root, and there is no sudo; as root, run:" >&2
    [ -n "$missing" ] &&
        echo "    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y$missing" >&2
    [ -n "$missing_lean" ] &&
        echo "    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing_lean" >&2
    exit 1
fi

update_lists
# Every name is looked up before anything is installed, so that a set the
# archive cannot serve whole is not installed in part.
# shellcheck disable=SC2086
unavailable=$(LC_ALL=C apt-cache policy $missing $missing_lean 2>/dev/null | awk -v wanted="$missing $missing_lean" '
    /^[^ ].*:$/ { name = substr($0, 1, length($0) - 1); sub(/:.*/, "", name) }
    /^  Candidate:/ { if ($2 != "(none)") found[name] = 1 }
    END { n = split(wanted, w, " "); for (i = 1; i <= n; i++) if (!(w[i] in found)) printf " %s", w[i] }')
if [ -n "$unavailable" ]; then
    echo "install-deps: the package archive of $os_name has no" \
        "installable:$unavailable; nothing was installed" >&2
    exit 1
fi
echo "install-deps: installing$missing$missing_lean"
# sudo starts its command with a clean environment, so the front end is set
# on the far side of it.
# shellcheck disable=SC2086
[ -z "$missing" ] || $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
# shellcheck disable=SC2086
[ -z "$missing_lean" ] ||
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing_lean
