#!/bin/sh
# Installs every Debian package the tree needs to build, test, fuzz and run.
# Idempotent: when everything is present it only checks and returns.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git python3 clang-format ccache lld
clang libclang-rt-14-dev llvm
libgtest-dev libgmock-dev libbenchmark-dev
libpng-dev zlib1g-dev libogg-dev libvorbis-dev
sox libsox-fmt-base
qt6-base-dev libgl-dev qt6-translations-l10n
librtaudio-dev librtmidi-dev libasound2-dev
fonts-ipafont-gothic
xvfb xauth x11-apps imagemagick
pulseaudio pulseaudio-utils
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

# Another package manager run (an unattended upgrade, a second setup) may hold the lock for a
# while: apt-get is tried again until it gets it, for RZ_APT_LOCK_WAIT seconds at most (600),
# RZ_APT_LOCK_POLL seconds apart (5). Any other failure ends the setup at once.
apt_get() {
    limit=${RZ_APT_LOCK_WAIT:-600}
    poll=${RZ_APT_LOCK_POLL:-5}
    errors=$(mktemp) || return 1
    start=$(date +%s)
    said=""
    while :; do
        if apt-get "$@" 2>"$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return 0
        fi
        if ! grep -q -e "Could not get lock" -e "Unable to acquire the dpkg frontend lock" \
            -e "Unable to lock" "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return 1
        fi
        if [ $(($(date +%s) - start)) -ge "$limit" ]; then
            cat "$errors" >&2
            rm -f "$errors"
            echo "setup: another package manager run still holds the lock after ${limit} s" >&2
            return 1
        fi
        if [ -z "$said" ]; then
            echo "setup: waiting for another package manager run to let go of its lock (at most ${limit} s)"
            said=1
        fi
        sleep "$poll"
    done
}

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages:$missing (run as root to install)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt_get update -q
    # shellcheck disable=SC2086
    apt_get install -y -q --no-install-recommends $missing
fi
echo "setup: all packages present"
