#!/bin/sh
# Runs tools/setup.sh with a package missing while another package manager run holds the lock:
# it waits for the lock and installs, within its bound; a lock that is never let go ends it with
# a message once the bound has passed; any other failure of apt-get ends it at once. apt-get,
# dpkg-query and id are stand-ins on the PATH, so nothing is installed.
#
#   sh tests/tools/setup_lock_test.sh path/to/tools/setup.sh
set -u

setup=${1:?usage: setup_lock_test.sh path/to/setup.sh}
. "$(dirname "$0")/shell_test.sh"

mkdir -p "$tmp/bin"
# Every package is installed but cmake.
cat >"$tmp/bin/dpkg-query" <<'SHIM'
#!/bin/sh
for last; do :; done
if [ "$last" = cmake ]; then echo "unknown ok not-installed"; else echo "install ok installed"; fi
SHIM
cat >"$tmp/bin/id" <<'SHIM'
#!/bin/sh
echo 0
SHIM
# Fails as apt-get does while another run holds the lock, for the first $LOCKED calls; then
# does what $THEN says. Every call is written down.
cat >"$tmp/bin/apt-get" <<'SHIM'
#!/bin/sh
echo "$*" >>"$STATE/calls"
n=$(wc -l <"$STATE/calls")
if [ "$n" -le "$LOCKED" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
case "$THEN $1" in
"broken install")
    echo "E: Unable to locate package cmake" >&2
    exit 100
    ;;
esac
exit 0
SHIM
chmod +x "$tmp/bin/"*

# Runs setup.sh with the lock held for the first n calls; answers its status, keeps its output.
run() {
    rm -rf "$tmp/state"
    mkdir -p "$tmp/state"
    STATE="$tmp/state" LOCKED=$1 THEN=$2 RZ_APT_LOCK_WAIT=$3 RZ_APT_LOCK_POLL=0.1 PATH="$tmp/bin:$PATH" \
        sh "$setup" >"$tmp/out" 2>&1
}
calls() {
    cat "$tmp/state/calls" 2>/dev/null
}

# The lock goes after three tries: setup waits, updates and installs.
if ! run 3 ok 30; then
    fail "a lock let go within the bound: setup failed"
    cat "$tmp/out"
fi
calls | grep -q "install .*cmake" || fail "cmake was not installed once the lock was free: $(calls)"
grep -qi "waiting" "$tmp/out" || fail "setup did not say that it waits for the lock"

# The lock stays: setup ends with a message once the bound has passed.
if run 100000 ok 1; then
    fail "a lock never let go: setup succeeded"
fi
grep -qi "lock" "$tmp/out" || fail "no word of the lock when setup gave up: $(cat "$tmp/out")"
calls | grep -q "install" && fail "setup installed without the lock"

# Another failure is no lock: setup ends at once, after one try.
if run 0 broken 30; then
    fail "a failing apt-get: setup succeeded"
fi
[ "$(calls | grep -c install)" -eq 1 ] || fail "a failure that is no lock was tried again: $(calls)"

finish "setup waits for the package manager's lock"
