#!/bin/sh
# Installs what is missing, builds the release tree and runs the main job.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/tools/rzcheck
