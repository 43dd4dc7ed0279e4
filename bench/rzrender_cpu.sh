#!/bin/sh
# rzrender's CPU as a whole process (perf's task-clock, from the program's start to its exit):
# the generated song rendered for one second and the empty project rendered alike, each to a
# WAV file and to /dev/null, beside a static program that does nothing (what this machine
# charges any process). The runs of the five commands interleave, so a busy machine shifts them
# all; each figure is the median of RUNS runs. Needs perf (Debian: linux-perf) and a C compiler.
#
#   bench/rzrender_cpu.sh [BUILD_DIR] [RUNS] [CORE]
#
# BUILD_DIR defaults to build/release (rzrender and rzsonggen must be built there); RUNS to 60;
# CORE, the one core everything runs on, to 0.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-60}
core=${3:-0}
render=$(pwd)/$build/tools/rzrender
songgen=$(pwd)/$build/tests/rzsonggen
for program in "$render" "$songgen"; do
    if [ ! -x "$program" ]; then
        echo "rzrender_cpu: $program is not built" >&2
        exit 2
    fi
done
command -v perf >/dev/null || { echo "rzrender_cpu: perf is not installed (linux-perf)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$songgen" song.rzkop >/dev/null
"$songgen" empty.rzkop --empty >/dev/null
printf 'int main(void) { return 0; }\n' >nothing.c
cc -O2 -static nothing.c -o nothing 2>/dev/null || cc -O2 nothing.c -o nothing

# One run of one command: its task-clock in milliseconds and its page faults.
measure() {
    taskset -c "$core" perf stat -x, -e task-clock,page-faults "$@" 2>&1 >/dev/null |
        awk -F, '$3 == "task-clock" { ms = $1 } $3 == "page-faults" { pf = $1 } END { print ms, pf }'
}

set -- "song.rzkop -o song.wav" "song.rzkop -o /dev/null" "empty.rzkop -o empty.wav" \
    "empty.rzkop -o /dev/null" ""
i=0
while [ "$i" -lt "$runs" ]; do
    n=0
    for args in "$@"; do
        n=$((n + 1))
        if [ -n "$args" ]; then
            # shellcheck disable=SC2086 # the arguments are ours and split on purpose
            measure "$render" $args --seconds 1 >>"times.$n"
        else
            measure ./nothing >>"times.$n"
        fi
    done
    i=$((i + 1))
done

echo "rzrender, one second of each project, $runs runs each on core $core (median ms, page faults):"
n=0
for args in "$@"; do
    n=$((n + 1))
    median=$(sort -n "times.$n" | awk '{ v[NR] = $1; f[NR] = $2 } END { m = int((NR + 1) / 2); printf "%7.2f ms %5d faults", v[m], f[m] }')
    echo "  $median  ${args:-a static program that does nothing}"
done
