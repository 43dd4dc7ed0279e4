#!/bin/sh
# Sourced by the test script: a private PulseAudio server with a null sink in the stream's
# format (16-bit stereo at 44100 Hz, full volume) for the real-sound test, started unless one
# already answers; PULSE_SERVER is exported either way. Without PulseAudio the test skips.
if command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1; then
    RZ_PULSE_DIR=${RZ_PULSE_DIR:-/tmp/rz-pulse-$(id -u)}
    mkdir -p "$RZ_PULSE_DIR"
    export PULSE_SERVER="unix:$RZ_PULSE_DIR/native"
    if ! pactl info >/dev/null 2>&1; then
        # Leaves by itself after a minute without clients.
        XDG_RUNTIME_DIR="$RZ_PULSE_DIR" HOME="$RZ_PULSE_DIR" pulseaudio -n --daemonize=yes --exit-idle-time=60 \
            --log-target="file:$RZ_PULSE_DIR/log" \
            -L "module-native-protocol-unix socket=$RZ_PULSE_DIR/native auth-anonymous=1" \
            -L "module-null-sink sink_name=rz_null format=s16le rate=44100 channels=2" >/dev/null 2>&1 || true
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            pactl info >/dev/null 2>&1 && break
            sleep 0.2
        done
    fi
    pactl set-default-sink rz_null >/dev/null 2>&1 || true
    pactl set-sink-volume rz_null 100% >/dev/null 2>&1 || true
fi
