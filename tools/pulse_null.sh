#!/bin/sh
# Sourced by a shell that tries the programs on a real sound device (then RZ_AUDIO=pulse): a
# private PulseAudio server with a null sink in the stream's format (16-bit stereo at 44100 Hz,
# full volume), in a fresh folder of its own, recorded from with parec. The server is asked to
# leave when the shell exits (and leaves by itself after a minute without clients).
# PULSE_SERVER names it; without PulseAudio nothing is started. The tests start servers of
# their own (tests/support/pulse_sink.h). RZ_PULSE_OPTIONS, when set, adds options to the
# server's command line (the busy machine's benchmark runs it real-time, as a desktop does).
if command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1; then
    RZ_PULSE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/rz-pulse-XXXXXX")
    export PULSE_SERVER="unix:$RZ_PULSE_DIR/native"
    XDG_RUNTIME_DIR="$RZ_PULSE_DIR" HOME="$RZ_PULSE_DIR" pulseaudio -n --daemonize=yes --exit-idle-time=60 \
        --use-pid-file=no --no-cpu-limit --log-target="file:$RZ_PULSE_DIR/log" ${RZ_PULSE_OPTIONS:-} \
        -L "module-native-protocol-unix socket=$RZ_PULSE_DIR/native auth-anonymous=1" \
        -L "module-null-sink sink_name=rz_null format=s16le rate=44100 channels=2" >/dev/null 2>&1 || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        pactl info >/dev/null 2>&1 && break
        sleep 0.2
    done
    pactl set-default-sink rz_null >/dev/null 2>&1 || true
    pactl set-sink-volume rz_null 100% >/dev/null 2>&1 || true
    rz_pulse_leave() {
        pactl exit >/dev/null 2>&1 || true
        rm -rf "$RZ_PULSE_DIR"
    }
    trap rz_pulse_leave EXIT
fi
