#!/bin/bash
# Shows that the test suite catches real faults: applies each deliberate
# fault of tests/breakages/ in turn to a scratch copy of the source tree,
# rebuilds that copy incrementally and runs the tests of the fault's area.
# Prints one line per fault (caught or not) and exits non-zero when a fault
# listed as catchable is not caught, a patch no longer applies, or a patched
# tree does not build. Patches apply with fuzz, so they survive edits near
# the code they break; a result marked * needed fuzz or an offset.
#
#   scripts/breakage-check.sh [scratch-dir] [name-pattern...]
#
# scratch-dir (default build-breakages in the tree) holds the copy (tree/),
# its one build directory (build/, configured once and reused), the logs and
# report.txt. Name patterns are shell globs that pick some of the faults.
# BREAKAGE_BUILD_JOBS and BREAKAGE_TEST_JOBS set the parallelism (4 and 8).
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
faults="$here/tests/breakages"
list="$faults/breakages.list"

scratch=${1:-$here/build-breakages}
[ $# -gt 0 ] && shift
mkdir -p "$scratch" || exit 2
scratch=$(cd "$scratch" && pwd)
patterns=("$@")
[ ${#patterns[@]} -eq 0 ] && patterns=("*")

tree="$scratch/tree"
build="$scratch/build"
logs="$scratch/logs"
report="$scratch/report.txt"
build_jobs=${BREAKAGE_BUILD_JOBS:-4}
test_jobs=${BREAKAGE_TEST_JOBS:-8}

# The valgrind leak check is left out: it looks for lost memory, not wrong
# behaviour, and when the program dies at start it waits out its window
# timeout.
excluded_tests='^quality_leak_check$'

# The tests of each area of the list. The clipboard's faults can show in the
# copy as the program's own tests read it (X11) as well as in what other
# programs paste on each desktop; the listing's in the copy, the dialog and
# the rebuilt program alike.
area_tests() {
    case "$1" in
        conversions) echo '^conversions_' ;;
        sync) echo '^(sync|quality)_' ;;
        desktop) echo '^((desktop|window)_|packaging_screen_reader$)' ;;
        clipboard) echo '^(clipboard_|listing_(copy|untouched|show)$)' ;;
        listing) echo '^(listing|clipboard)_' ;;
        install) echo '^packaging_(install_deps|run_script)$' ;;
        *) return 1 ;;
    esac
}

say() { printf '%s\n' "$*" >&2; }

# The files of the tree as a developer has them (tracked and new, not
# ignored), never anything inside the scratch directory.
source_files() {
    local rel=""
    case "$scratch/" in
        "$here"/*) rel=${scratch#"$here"/}/ ;;
    esac
    if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$here" ls-files -co --exclude-standard
    else
        (cd "$here" && find . -path ./.git -prune -o -path './build*' -prune -o -type f -print |
            sed 's|^\./||')
    fi | while IFS= read -r f; do
        [ -n "$rel" ] && [ "${f#"$rel"}" != "$f" ] && continue
        [ -f "$here/$f" ] && printf '%s\n' "$f"
    done
}

# Makes the scratch tree equal to the developer's tree. Only files that
# differ are copied, and a copy gets a new time stamp, so the incremental
# build sees exactly the files a patch touched or the developer changed.
refresh_tree() {
    local f
    mkdir -p "$tree"
    source_files >"$scratch/files.txt"
    while IFS= read -r f; do
        if ! cmp -s "$here/$f" "$tree/$f"; then
            mkdir -p "$(dirname "$tree/$f")"
            rm -f "$tree/$f"
            cp "$here/$f" "$tree/$f" || return 1
        fi
    done <"$scratch/files.txt"
    (cd "$tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/present.txt"
    LC_ALL=C sort "$scratch/files.txt" | LC_ALL=C comm -13 - "$scratch/present.txt" | while IFS= read -r f; do
        rm -f "$tree/$f"
    done
}

build_tree() {
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$tree" -B "$build" -DDRENLOW_WERROR=OFF -DDRENLOW_BUILD_BENCHMARKS=OFF \
            >"$logs/configure.log" 2>&1 || return 1
    fi
    cmake --build "$build" --parallel "$build_jobs" >"$1" 2>&1
}

# Runs the tests named by a regular expression; prints the failed ones.
run_tests() {
    local regex=$1 log=$2
    (cd "$build" && ctest -j"$test_jobs" -R "$regex" -E "$excluded_tests" --no-tests=error \
        --output-on-failure) >"$log" 2>&1
    local status=$?
    sed -n '/The following tests FAILED:/,$p' "$log" |
        sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' | paste -sd, -
    return $status
}

wanted() {
    local p
    for p in "${patterns[@]}"; do
        # shellcheck disable=SC2053
        [[ $1 == $p ]] && return 0
    done
    return 1
}

# The Debian release this runs on (12, 13), for the faults only one of them
# shows.
release=$(cut -d. -f1 /etc/debian_version 2>/dev/null || true)

# The faults picked, from the list, in its order.
names=() areas=() expects=() reasons=()
while read -r name area expect reason; do
    case "$name" in ''|'#'*) continue ;; esac
    wanted "$name" || continue
    # caught:13: caught on Debian 13, where the fault shows; elsewhere a
    # fault no test can see, for the reason given.
    case "$expect" in
        caught:*) [ "${expect#caught:}" = "$release" ] && expect=caught || expect=unobservable ;;
    esac
    if ! area_tests "$area" >/dev/null || { [ "$expect" != caught ] && [ "$expect" != unobservable ]; }; then
        say "breakage-check: bad line in $list: $name $area $expect"
        exit 2
    fi
    if [ ! -f "$faults/$name.patch" ]; then
        say "breakage-check: $name is listed but $name.patch is missing"
        exit 2
    fi
    names+=("$name") areas+=("$area") expects+=("$expect") reasons+=("$reason")
done <"$list"
for p in "$faults"/*.patch; do
    n=$(basename "$p" .patch)
    grep -q "^$n[[:space:]]" "$list" || say "breakage-check: $n.patch is not in the list; not run"
done
if [ ${#names[@]} -eq 0 ]; then
    say "breakage-check: no listed fault matches ${patterns[*]}"
    exit 2
fi

mkdir -p "$logs"
rm -f "$logs"/*.log

# The unbroken tree must build and pass the tests first, or a failure would
# say nothing about the fault.
say "breakage-check: building the unbroken tree in $build"
refresh_tree || { say "breakage-check: cannot copy the tree to $tree"; exit 2; }
if ! build_tree "$logs/unbroken-build.log"; then
    say "breakage-check: the unbroken tree does not build; see $logs"
    exit 2
fi
for area in $(printf '%s\n' "${areas[@]}" | sort -u); do
    say "breakage-check: running the $area tests on the unbroken tree"
    if ! failed=$(run_tests "$(area_tests "$area")" "$logs/unbroken-$area.log"); then
        say "breakage-check: the unbroken tree fails ${failed:-(no test ran)}; see $logs/unbroken-$area.log"
        exit 2
    fi
done

status=0
results=() caughtby=()
for i in "${!names[@]}"; do
    name=${names[$i]} area=${areas[$i]} expect=${expects[$i]}
    patch_file="$faults/$name.patch"
    started=$(date +%s)
    say "breakage-check: [$((i + 1))/${#names[@]}] $name"
    refresh_tree || { say "breakage-check: cannot copy the tree to $tree"; exit 2; }

    by=""
    if grep -E '^(\+\+\+|---) ' "$patch_file" | awk '{print $2}' | grep -qE '^[ab]/tests/'; then
        result="touches tests"
    elif ! patch -p1 -d "$tree" --forward --fuzz=3 --no-backup-if-mismatch --reject-file=- \
            -i "$patch_file" >"$logs/$name-patch.log" 2>&1; then
        result="does not apply"
    elif ! build_tree "$logs/$name-build.log"; then
        result="build failed"
    elif by=$(run_tests "$(area_tests "$area")" "$logs/$name-tests.log"); then
        result="not caught"
    else
        result="caught"
    fi

    case "$expect/$result" in
        caught/caught | unobservable/"not caught") ;;
        unobservable/caught) say "breakage-check: $name is caught but listed as unobservable" ;;
        *) status=1 ;;
    esac
    # A patch that needed fuzz or an offset applied to changed code: worth a look.
    if grep -qE 'with fuzz|offset' "$logs/$name-patch.log" 2>/dev/null; then
        result="$result*"
    fi
    results[$i]=$result
    say "breakage-check:     $result"
    caughtby[$i]="$by ($(($(date +%s) - started)) s)"
done

# Leave the copy unbroken for the next run.
refresh_tree

{
    printf '%-46s %-12s %-13s %-15s %s\n' fault area listed result "failed tests (time)"
    for i in "${!names[@]}"; do
        printf '%-46s %-12s %-13s %-15s %s\n' "${names[$i]}" "${areas[$i]}" "${expects[$i]}" \
            "${results[$i]}" "${caughtby[$i]}"
    done
    echo
    case " ${results[*]}" in
        *'*'*) echo "* the patch applied with fuzz or at an offset: check that it still makes its fault"
    esac
    total=${#names[@]}
    caught=0 expected_missed=0 bad=0
    for i in "${!names[@]}"; do
        results[$i]=${results[$i]%\*}
        [ "${results[$i]}" = caught ] && caught=$((caught + 1))
        if [ "${expects[$i]}" = unobservable ] && [ "${results[$i]}" = "not caught" ]; then
            expected_missed=$((expected_missed + 1))
        fi
        case "${expects[$i]}/${results[$i]}" in
            caught/caught | unobservable/caught | unobservable/"not caught") ;;
            *) bad=$((bad + 1)) ;;
        esac
    done
    echo "$total faults: $caught caught, $expected_missed not caught as listed (unobservable), $bad wrong"
    if [ "$status" -ne 0 ]; then
        echo "FAILED: a catchable fault was not caught, or a patch did not apply or build (logs in $logs)"
    fi
} | tee "$report"
exit "$status"
