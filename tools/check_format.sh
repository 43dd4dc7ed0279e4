#!/bin/sh
# Fails on a C++ file of the tree that .clang-format would change; names each such file.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "check_format: clang-format is missing (tools/setup.sh installs it)" >&2
    exit 2
fi
out=$(git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run --Werror 2>&1) && rc=0 || rc=$?
if [ "$rc" -ne 0 ]; then
    printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/check_format: \1 is not formatted/p' | sort -u
    echo "check_format: run clang-format -i on the files above" >&2
    exit 1
fi
echo "check_format: every file is formatted"
