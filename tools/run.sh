#!/bin/sh
# Installs what is missing and builds what it runs, nothing more (tools/test.sh builds the rest):
# with a display, the composer and its data, started on the demo song; without one, rzrender,
# which renders the demo song to a WAV file the way the composer's WAV build renders songs: the
# song, then a fade-out of two seconds over its beginning as it comes round again. Says which it
# did.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    cmake --build --preset release -j "$(nproc)" --target rzkalidor
    echo "Starting the composer on the demo song (resources/demo/demo.rzkop)."
    exec build/release/composer/rzkalidor resources/demo/demo.rzkop
fi
cmake --build --preset release -j "$(nproc)" --target rzrender
build/release/tools/rzrender resources/demo/demo.rzkop -o build/demo.wav --loop --fade-out 2
seconds=$(printf '%.0f' "$(soxi -D build/demo.wav)")
echo "No display: the demo song is rendered to $(pwd)/build/demo.wav (16-bit stereo, 44100 Hz, $seconds seconds)."
