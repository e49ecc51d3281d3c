#!/bin/sh
# Installs the Debian 12 packages of one set, skipping those already present:
#   scripts/install-deps.sh [--list] [run|package|test]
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
set_name=test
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
libclang-rt-14-dev
valgrind
xvfb
locales
xauth
xdotool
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
"
# Installed without the packages they only recommend: KWin's would bring the
# whole Plasma desktop, some 800 packages, where the tests need the window
# manager alone, with its usual title bar.
test_lean_packages="
kwin-x11
kwin-style-breeze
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

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "install-deps: these packages are missing:$missing$missing_lean" >&2
    echo "install-deps: installing them needs root, and there is no sudo; as root, run:" >&2
    [ -n "$missing" ] &&
        echo "    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y$missing" >&2
    [ -n "$missing_lean" ] &&
        echo "    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing_lean" >&2
    exit 1
fi

echo "install-deps: installing$missing$missing_lean"
# sudo starts its command with a clean environment, so the front end is set
# on the far side of it.
$sudo apt-get update
# shellcheck disable=SC2086
[ -z "$missing" ] || $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
# shellcheck disable=SC2086
[ -z "$missing_lean" ] ||
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing_lean
