#!/bin/sh
# Installs what is missing, then builds Drenlow with warnings as errors and
# runs the whole test suite twice: a plain build (with the valgrind leak
# check) and one with AddressSanitizer and UBSan (suppressions in
# tests/quality/*.supp). Every window test starts a private virtual X display
# of its own, so this works alike with or without a display, and leaves a
# desktop's screen, keyboard and clipboard alone.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

run_suite() {
    (cd "$1" && ctest --output-on-failure --parallel "$(nproc)")
}

status=0
"$here/scripts/build.sh" "$here/build-test" -DDRENLOW_WERROR=ON
run_suite "$here/build-test" || status=1
"$here/scripts/build.sh" "$here/build-test-asan" -DDRENLOW_WERROR=ON -DDRENLOW_SANITIZE=ON \
    -DDRENLOW_BUILD_BENCHMARKS=OFF
run_suite "$here/build-test-asan" || status=1
exit "$status"
