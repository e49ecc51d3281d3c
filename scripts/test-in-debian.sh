#!/bin/sh
# Runs the README's test command in a fresh Debian system of the given
# release, as a new machine would: a minimal base system (debootstrap's
# minbase, with git), a copy of this clone with its uncommitted changes, and
# nothing else installed but what scripts/install-deps.sh installs there.
#   scripts/test-in-debian.sh RELEASE [COMMAND...]   default: ./scripts/test.sh
# RELEASE is a Debian codename, bookworm (12) or trixie (13), or testing,
# the next release, checked ahead of it. Needs root.
# The base system is made once and kept outside the clone, in
# DRENLOW_DEBIAN_CACHE (default /var/cache/drenlow); the package archive is
# the one this machine's own apt sources name. The system is removed
# afterwards, and this clone is left as it was. Ends with the command's
# status, or 2 when the system could not be made.
set -eu
usage="usage: test-in-debian.sh RELEASE [COMMAND...]"
[ $# -ge 1 ] || { echo "test-in-debian: $usage" >&2; exit 2; }
release=$1
shift
case $release in
    bookworm | trixie | testing) ;;
    *)
        echo "test-in-debian: $release is not a release the tests run on (bookworm, trixie, testing); $usage" >&2
        exit 2
        ;;
esac
[ $# -gt 0 ] || set -- ./scripts/test.sh
[ "$(id -u)" -eq 0 ] || { echo "test-in-debian: making a Debian system needs root" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v debootstrap >/dev/null 2>&1; then
    echo "test-in-debian: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null ||
        { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null; } ||
        { echo "test-in-debian: debootstrap could not be installed" >&2; exit 2; }
fi

# The first archive this machine's apt sources name, in either format.
mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -v -e security -e '^$' | head -n 1 || true)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]*\)\{0,1\}\([^[:space:]]*\).*/\2/p' \
    /etc/apt/sources.list 2>/dev/null | grep -v security | head -n 1 || true)
[ -n "$mirror" ] || { echo "test-in-debian: this machine's apt sources name no archive" >&2; exit 2; }

cache=${DRENLOW_DEBIAN_CACHE:-/var/cache/drenlow}
base=$cache/debian-$release-minbase.tgz
work=$(mktemp -d "${TMPDIR:-/var/tmp}/drenlow-$release.XXXXXX")
root=$work/root
mounted=""
cleanup() {
    # Whatever the tests left running inside goes first, or the mounts stay busy.
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

stage_start=$(date +%s)
if [ ! -s "$base" ]; then
    echo "test-in-debian: making the $release base system once, from $mirror"
    mkdir -p "$cache"
    # debootstrap packs by the name's ending, so the partial file ends alike.
    partial=$cache/.debian-$release-minbase.$$.tgz
    if ! debootstrap --variant=minbase --include=git,ca-certificates --make-tarball="$partial" \
        "$release" "$work/tarball" "$mirror" >"$work/make.log" 2>&1; then
        tail -n 5 "$work/make.log" >&2
        rm -f "$partial"
        exit 2
    fi
    mv "$partial" "$base"
fi
if ! debootstrap --variant=minbase --include=git,ca-certificates --unpack-tarball="$base" \
    "$release" "$root" "$mirror" >"$work/unpack.log" 2>&1; then
    tail -n 5 "$work/unpack.log" >&2
    exit 2
fi
for m in proc sys dev dev/pts; do
    mount --bind "/$m" "$root/$m"
    mounted="$root/$m $mounted"
done
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# A new machine of a stable release has its updates archive too.
if [ "$release" = testing ]; then
    printf 'deb %s %s main\n' "$mirror" "$release" >"$root/etc/apt/sources.list"
    # The archive this machine reaches may serve a testing whose Release file
    # has expired (a mirror or snapshot that stands still); this throw-away
    # system takes it all the same. A user's machine is never told so.
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99drenlow-test-valid-until"
else
    printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$release" "$mirror" "$release" \
        >"$root/etc/apt/sources.list"
fi

# The clone as it is, uncommitted changes and new files included.
project=$root/root/project
git clone -q "$here" "$project"
(cd "$here" && git ls-files -z --modified --others --exclude-standard |
    tar -cf - --null --no-recursion --ignore-failed-read -T -) | tar -xf - -C "$project"
(cd "$here" && git ls-files -z --deleted) | (cd "$project" && xargs -0 -r rm -f --)
before=$(chroot "$root" sh -c 'cd /root/project && git status --porcelain')
echo "test-in-debian: the $release system took $(($(date +%s) - stage_start)) s to make"

status=0
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    ${DRENLOW_TEST_JOBS:+DRENLOW_TEST_JOBS=$DRENLOW_TEST_JOBS} \
    sh -c 'cd /root/project && exec "$@"' sh "$@" </dev/null || status=$?
after=$(chroot "$root" sh -c 'cd /root/project && git status --porcelain')
if [ "$after" != "$before" ]; then
    echo "test-in-debian: the run changed the clone in the $release system:" >&2
    echo "$after" >&2
    [ "$status" -ne 0 ] || status=1
fi
echo "test-in-debian ($release): '$*' ended with status $status"
exit "$status"
