#!/bin/sh
# Configures and builds Drenlow: scripts/build.sh [build-dir] [cmake options...]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
[ $# -gt 0 ] && shift
cmake -S "$here" -B "$build" "$@"
cmake --build "$build" --parallel "$(nproc)"
