#!/bin/sh
# Installs what is missing, builds the release tree and renders the demo song to a WAV file
# with rzrender, the way the composer's WAV build renders songs.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
build/release/tools/rzrender resources/demo/demo.rzkop -o build/demo.wav --fade-out 2
echo "The demo song is rendered to $(pwd)/build/demo.wav (16-bit stereo, 44100 Hz)."
