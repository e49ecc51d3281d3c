#!/bin/sh
# Installs what is missing, builds Drenlow and launches it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Drenlow needs a graphical display and none is set; to run it under a virtual one: xvfb-run -a $here/build/Drenlow" >&2
    exit 1
fi
exec "$here/build/Drenlow" "$@"
