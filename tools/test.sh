#!/bin/sh
# Installs what is missing, then builds and runs every test: the format and layer checks, the
# whole suite in the release preset and again under AddressSanitizer + UndefinedBehaviorSanitizer
# (fuzz corpora replayed as tests in both), then the suites that run threads under
# ThreadSanitizer. Warnings are errors. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
tools/check_format.sh
tools/check_layers.sh && echo "check_layers: every include points down"
# A PulseAudio server with a null sink for the real-sound test (skipped without one).
. tools/pulse_null.sh
JOBS=$(nproc)
for preset in release asan tsan; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$JOBS"
    ctest --preset "$preset" -j "$JOBS"
done
echo "=== all tests passed ==="
