#!/bin/sh
# Installs what is missing, then builds and runs every test: the format and layer checks, the
# whole suite in the release preset and again under AddressSanitizer + UndefinedBehaviorSanitizer
# (fuzz corpora replayed as tests in both), then the suites that run threads under
# ThreadSanitizer, and last every other command README.md shows. Warnings are errors. Exits
# non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
tools/check_format.sh
tools/check_layers.sh && echo "check_layers: every include points down"
# The real-sound tests start PulseAudio servers of their own (and skip without PulseAudio).
JOBS=$(nproc)
started=$(date +%s)
# A CI run (CI set, as CI services do) builds each tree once from nothing: each test binary's
# sources compile in batches of a few per translation unit, which parses the shared headers
# (GoogleTest, Qt, the rooms') once per batch instead of once per source. A build folder of
# one's own keeps one source per unit, so an edited test recompiles alone. The release tree
# still builds the benchmarks, so a change that breaks one fails CI.
CI_ARGS=""
if [ -n "${CI:-}" ]; then
    CI_ARGS="-DRZ_UNITY_TESTS=ON"
fi
# The tests labelled "waiting" spend their time on a sound server's clock, not a core: CTest
# runs them beside the others, each of which takes a "cores" slot. Most tests wait part of the
# time too (their null devices play in real time): the release tests, which together keep about
# one core busy, have two slots per core; AddressSanitizer's three per two cores; the
# ThreadSanitizer tests, bound by the processor and the most sensitive to a starved thread, one.
WAITING=4
# Each phase prints how long it took, so that the next slow one is plain to see in a CI log.
timed() {
    what=$1
    shift
    t0=$(date +%s)
    "$@"
    echo "--- $what took $(($(date +%s) - t0)) s"
}
for preset in release asan tsan; do
    echo "=== $preset ==="
    # shellcheck disable=SC2086
    cmake --preset "$preset" $CI_ARGS >/dev/null
    timed "the $preset build" cmake --build --preset "$preset" -j "$JOBS"
    case "$preset" in
    release) slots=$((JOBS * 2)) ;;
    asan) slots=$(((JOBS * 3 + 1) / 2)) ;;
    *) slots=$JOBS ;;
    esac
    spec="$PWD/build/$preset/cores.json"
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %s}]}]}\n' \
        "$slots" >"$spec"
    timed "the $preset tests" ctest --preset "$preset" -j "$((slots + WAITING))" --resource-spec-file "$spec"
done
echo "=== the README's commands ==="
timed "the README's commands" env CMAKE_BUILD_PARALLEL_LEVEL="$JOBS" tools/readme_commands.sh
echo "--- the whole run took $(($(date +%s) - started)) s"
echo "=== all tests passed ==="
