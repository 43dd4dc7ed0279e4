# Sourced by the shell tests beside it: a folder of the test's own in $tmp, removed at exit;
# fail counts a failure and says it; finish ends the test, with 1 and the count when anything
# failed, else with 0 and the line given.
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "$1"
    exit 0
}
