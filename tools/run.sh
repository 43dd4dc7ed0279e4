#!/bin/sh
# Installs what is missing and builds the release tree; then starts the composer on the demo song
# when there is a display, else renders the demo song to a WAV file with rzrender, the way the
# composer's WAV build renders songs. Says which it did.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the composer on the demo song (resources/demo/demo.rzkop)."
    exec build/release/composer/rzkalidor resources/demo/demo.rzkop
fi
build/release/tools/rzrender resources/demo/demo.rzkop -o build/demo.wav --fade-out 2
echo "No display: the demo song is rendered to $(pwd)/build/demo.wav (16-bit stereo, 44100 Hz)."
