#!/bin/sh
# Installs every Debian package the tree needs to build, test, fuzz and run.
# Idempotent: when everything is present it only checks and returns.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git python3 clang-format
clang libclang-rt-14-dev llvm
libgtest-dev libgmock-dev libbenchmark-dev
libpng-dev zlib1g-dev libogg-dev libvorbis-dev
sox libsox-fmt-base
qt6-base-dev libgl-dev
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

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages:$missing (run as root to install)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing
fi
echo "setup: all packages present"
