#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Drenlow
# need, skipping those already present. Uses sudo when not run as root.
set -eu

packages="
build-essential
cmake
pkg-config
libwxgtk3.2-dev
libgtk-3-dev
googletest
libgtest-dev
libgmock-dev
libbenchmark-dev
clang
libclang-rt-14-dev
valgrind
xvfb
xauth
xdotool
xclip
x11-utils
dbus
dbus-x11
at-spi2-core
python3
python3-pyatspi
desktop-file-utils
man-db
appstream
dpkg-dev
file
"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "install-deps: every package is present"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi

echo "install-deps: installing$missing"
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
