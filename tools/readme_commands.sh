#!/bin/sh
# Runs every command of README.md's sh blocks, in order, from the top of the tree, so that a
# command the README shows cannot rot unseen: a path, a target, a test filter or an option that
# no longer exists fails here. tools/test.sh runs it last, on the trees it built; it skips
# itself. The programs with windows the README names are started by their own suites.
#
# Two kinds of change, each said as it is made: long runs are shortened (a fuzzer's time, the
# number of generated songs, a benchmark's time per case), and no display is passed on, so that
# tools/run.sh renders the demo instead of starting the composer. Then the demo's length is
# held against the length the README gives.
set -eu
cd "$(dirname "$0")/.."
unset DISPLAY WAYLAND_DISPLAY
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The fenced sh blocks, a command a line.
commands=$(awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside' README.md)
if [ -z "$commands" ]; then
    echo "readme_commands: README.md shows no sh block" >&2
    exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
ran=0
old_ifs=$IFS
IFS='
'
for line in $commands; do
    IFS=$old_ifs
    case "$line" in
    "" | "#"*) continue ;;
    tools/test.sh*) continue ;; # the command that runs this one
    esac
    shortened=$(printf '%s\n' "$line" | sed \
        -e 's/-max_total_time=[0-9]*/-max_total_time=10/' \
        -e 's/RZ_RENDER_SONGS=[0-9]*/RZ_RENDER_SONGS=3/' \
        -e 's|\(build/release/bench/[a-z_]*\)$|\1 --benchmark_min_time=0.01|')
    echo "=== $line"
    if [ "$shortened" != "$line" ]; then
        echo "    (shortened: $shortened)"
    fi
    if ! sh -c "$shortened" >"$log" 2>&1; then
        cat "$log"
        echo "readme_commands: this README command failed: $line" >&2
        exit 1
    fi
    cat "$log"
    # A test filter that matches nothing passes without running a test.
    if grep -q "Running 0 tests from 0 test suites" "$log"; then
        echo "readme_commands: this README command runs no test: $line" >&2
        exit 1
    fi
    ran=$((ran + 1))
done

# The length of the rendered demo is the one the README gives.
seconds=$(soxi -D build/demo.wav)
whole=$(printf '%.0f' "$seconds")
if ! grep -q " $whole seconds:" README.md; then
    echo "readme_commands: build/demo.wav lasts $seconds s; README.md gives another length" >&2
    exit 1
fi
echo "readme_commands: $ran commands of README.md ran; the demo lasts $whole seconds as it says"
