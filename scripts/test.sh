#!/bin/sh
# Installs what is missing, then builds Drenlow with warnings as errors and
# runs the whole test suite twice: a plain build (with the valgrind leak
# check) and one with AddressSanitizer and UBSan (suppressions in
# tests/quality/*.supp), which leaves out the tests labelled plain_only: those
# whose subject the sanitizers do not instrument. Every window test starts a
# private virtual X display of its own, so this works alike with or without
# a display, and leaves a desktop's screen, keyboard and clipboard alone.
# DRENLOW_TEST_JOBS: tests at once (default four per processor, as a window
# test spends most of its time waiting for the window, and 16 at most). The
# tests and the benchmarks are asked for outright, so a missing library stops
# the build rather than leaving them out.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
# The tests' Python modules leave no compiled copies in the source tree.
export PYTHONDONTWRITEBYTECODE=1

# Beyond 16 at once the window tests only crowd each other's X servers,
# compositors and buses, and the slowest of them then run out of time.
jobs=$(($(nproc) * 4))
[ "$jobs" -le 16 ] || jobs=16
jobs=${DRENLOW_TEST_JOBS:-$jobs}
run_suite() {
    dir=$1
    shift
    (cd "$dir" && ctest --output-on-failure --parallel "$jobs" "$@")
}

# Each stage says how long it took, so a slow one shows in the CI log.
stage() {
    name=$1
    shift
    start=$(date +%s)
    stage_status=0
    "$@" || stage_status=$?
    echo "test.sh: $name took $(($(date +%s) - start)) s (status $stage_status)"
    return "$stage_status"
}

stage "install" "$here/scripts/install-deps.sh" test
status=0
stage "plain build" "$here/scripts/build.sh" "$here/build-test" -DDRENLOW_WERROR=ON \
    -DDRENLOW_BUILD_TESTS=ON -DDRENLOW_BUILD_BENCHMARKS=ON
stage "plain suite" run_suite "$here/build-test" || status=1
stage "sanitizer build" "$here/scripts/build.sh" "$here/build-test-asan" -DDRENLOW_WERROR=ON \
    -DDRENLOW_SANITIZE=ON -DDRENLOW_BUILD_TESTS=ON -DDRENLOW_BUILD_BENCHMARKS=OFF
stage "sanitizer suite" run_suite "$here/build-test-asan" -LE plain_only || status=1
exit "$status"
