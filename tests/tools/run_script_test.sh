#!/bin/sh
# Runs tools/run.sh in a stand-in tree: cmake, the composer, rzrender and soxi are stand-ins
# that write down how they were called. With a display it builds the composer alone and starts
# it on the demo song; without one it builds rzrender alone and renders the demo with a real
# fade-out (the song going on under it); the rest of the tree is left to tools/test.sh.
#
#   sh tests/tools/run_script_test.sh path/to/tools/run.sh
set -u

script=${1:?usage: run_script_test.sh path/to/run.sh}
. "$(dirname "$0")/shell_test.sh"

mkdir -p "$tmp/tree/tools" "$tmp/tree/build/release/tools" "$tmp/tree/build/release/composer" "$tmp/bin"
cp "$script" "$tmp/tree/tools/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$tmp/tree/tools/setup.sh"
for tool in cmake soxi build/release/tools/rzrender build/release/composer/rzkalidor; do
    case "$tool" in
    */*) at="$tmp/tree/$tool" ;;
    *) at="$tmp/bin/$tool" ;;
    esac
    name=$(basename "$tool")
    cat >"$at" <<SHIM
#!/bin/sh
echo "$name \$*" >>"$tmp/calls"
[ "$name" = soxi ] && echo 34.000000
exit 0
SHIM
done
chmod +x "$tmp/tree/tools/"*.sh "$tmp/bin/"* "$tmp/tree/build/release/tools/rzrender" \
    "$tmp/tree/build/release/composer/rzkalidor"

run() {
    rm -f "$tmp/calls"
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$tmp/bin:$PATH" "$@" sh "$tmp/tree/tools/run.sh" >"$tmp/out" 2>&1
}
builds() {
    grep "^cmake --build" "$tmp/calls" 2>/dev/null
}

# Without a display: rzrender alone, then the demo with the song going on under its fade-out.
run || fail "without a display: run.sh failed: $(cat "$tmp/out")"
[ "$(builds | wc -l)" -eq 1 ] || fail "without a display: not one build: $(builds)"
builds | grep -q -- "--target rzrender$" || fail "without a display: the build is not rzrender alone: $(builds)"
grep -q "^rzrender resources/demo/demo.rzkop -o build/demo.wav --loop --fade-out 2$" "$tmp/calls" ||
    fail "the demo is not rendered with a fade-out the song goes on under: $(cat "$tmp/calls")"
grep -q "34 seconds" "$tmp/out" || fail "run.sh does not say how long the render is: $(cat "$tmp/out")"
grep -q "^rzkalidor" "$tmp/calls" && fail "without a display the composer started"

# With one: the composer alone, started on the demo.
run DISPLAY=:99 || fail "with a display: run.sh failed: $(cat "$tmp/out")"
[ "$(builds | wc -l)" -eq 1 ] || fail "with a display: not one build: $(builds)"
builds | grep -q -- "--target rzkalidor$" || fail "with a display: the build is not the composer alone: $(builds)"
grep -q "^rzkalidor resources/demo/demo.rzkop$" "$tmp/calls" || fail "the composer did not start on the demo"
grep -q "^rzrender" "$tmp/calls" && fail "with a display the demo was rendered"

finish "run.sh builds only what it runs"
