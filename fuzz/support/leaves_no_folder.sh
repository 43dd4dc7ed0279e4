#!/bin/sh
# Replays a corpus with TMPDIR pointing at a fresh folder. The harness names the folder it keeps
# its files in ("<harness>: files in <folder>" on its error output): that folder must lie in
# TMPDIR and be gone once the replay has ended.
set -eu
replay=$1
corpus=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
said=$(TMPDIR=$tmp "$replay" "$corpus" 2>&1 >/dev/null)
folder=$(printf '%s\n' "$said" | sed -n 's/^[^:]*: files in //p' | head -n 1)
if [ -z "$folder" ]; then
    echo "leaves_no_folder: the harness named no folder" >&2
    exit 1
fi
case "$folder" in
"$tmp"/*) ;;
*)
    echo "leaves_no_folder: $folder is not in TMPDIR ($tmp)" >&2
    exit 1
    ;;
esac
if [ -e "$folder" ]; then
    echo "leaves_no_folder: $folder is left behind" >&2
    exit 1
fi
echo "leaves_no_folder: $folder was made in TMPDIR and removed"
