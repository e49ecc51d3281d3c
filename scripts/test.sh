#!/bin/sh
# Installs what is missing, builds Drenlow with warnings as errors and runs
# the whole test suite, under a virtual X display when none is set.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build-test" -DDRENLOW_WERROR=ON
cd "$here/build-test"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        ctest --output-on-failure --parallel "$(nproc)"
fi
exec ctest --output-on-failure --parallel "$(nproc)"
