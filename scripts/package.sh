#!/bin/sh
# Builds the Debian package: scripts/package.sh [out-dir] [cmake options...]
# A fresh build of the program alone, in a scratch folder, with Debian's
# hardening flags. Two runs on one commit give the same bytes, wherever and
# whenever they run (the package's time comes from the commit; see
# packaging/PackageTime.cmake).
set -eu
# cpack gives the archive's members the modes of its own scratch files; a
# fixed umask keeps the packer's out of the package, as dpkg-buildpackage does.
umask 022
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/out"}
[ $# -gt 0 ] && shift
mkdir -p "$out"
out=$(cd "$out" && pwd)
# DRENLOW_PACKAGE_BUILD names an empty folder for the build, kept afterwards;
# by default it is a temporary one, removed at the end.
if [ -n "${DRENLOW_PACKAGE_BUILD:-}" ]; then
    build=$DRENLOW_PACKAGE_BUILD
    mkdir -p "$build"
    if [ -n "$(ls -A "$build")" ]; then
        echo "package: $build is not empty; give an empty or new folder" >&2
        exit 1
    fi
    build=$(cd "$build" && pwd)
else
    build=$(mktemp -d "${TMPDIR:-/tmp}/drenlow-package.XXXXXX")
    trap 'rm -rf "$build"' EXIT
fi

# A precompiled header is an image of the compiler's memory, which GCC may
# load at another address from one build to the next; the package is built
# without one, so that only the sources and the flags decide its bytes.
# Debian's flags; its file prefix map covers the source tree, this one the
# scratch build, so neither folder's name reaches the binary.
flags() {
    (cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
}
cppflags=$(flags CPPFLAGS)
prefix_map="-ffile-prefix-map=$build=build"
cmake -S "$here" -B "$build" \
    -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags $prefix_map" \
    -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags $prefix_map" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
    -DDRENLOW_BUILD_TESTS=OFF -DDRENLOW_BUILD_BENCHMARKS=OFF \
    -DDRENLOW_PRECOMPILE=OFF \
    "$@"
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd "$build" && cpack -G DEB -B "$build/package")
for deb in "$build"/package/*.deb; do
    cp "$deb" "$out/"
    echo "package: $out/$(basename "$deb")"
done

# The addresses and the application id default to placeholders; a package
# to ship names the real ones.
placeholders=$(grep -E '^DRENLOW_[A-Z_]+:STRING=(.*example\.org|org\.example\.)' "$build/CMakeCache.txt" |
    sed 's/:STRING=/=/' || true)
if [ -n "$placeholders" ]; then
    echo "package: these settings are placeholders (example.org); give the real ones as" \
        "options after the out-dir, -D<name>=<value>:"
    printf '%s\n' "$placeholders" | sed 's/^/package:     /'
fi
