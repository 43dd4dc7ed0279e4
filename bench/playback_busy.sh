#!/bin/sh
# The composer's playback on a machine whose every core is busy, as heard on a sound server: the
# demo played through a private PulseAudio null sink (tools/pulse_null.sh) while other processes
# keep every core busy, recorded from the sink's monitor, and held against rzrender's render of
# the same song. Prints the runs of exact silence inside the song (a stream buffer that came too
# late plays as zeros), how late the notes start against the render, and how often the server
# found the composer's stream empty (its log's underruns). Run by hand, never by CI:
#
#   bench/playback_busy.sh [BUILD_DIR] [SECONDS] [LOAD]
#
# BUILD_DIR defaults to build/release (composer_play_show, rzkalidor for the composer's data, and
# rzrender must be built there);
# SECONDS, how long the song plays, to 30; LOAD, how many busy processes, to twice the cores.
# The composer plays at the buffer its settings give (0.1 s unless changed). Needs pulseaudio,
# pactl and parec; stress-ng is used when installed, else `yes` processes. PLAYBACK_NICE_ONLY=1
# takes the rights to real time away from the composer, for the figures without it;
# PLAYBACK_KEEP=DIR keeps the render, the recording and the logs. The server runs as PulseAudio
# runs itself on a desktop (main thread at nice -11, sink thread real-time; the script prints
# what its threads got); PLAYBACK_SERVER_FIFO=N puts its main thread (with PLAYBACK_SERVER_ALL=1
# every thread) at SCHED_FIFO N, which tells the server's own stalls from the composer's.
# PULSE_LATENCY_MSEC, when set, is the latency the composer asks of the server instead of its
# own choice (20 gives the figures from before it asked for a stream buffer).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-30}
load=${3:-$(($(nproc) * 2))}
show=$(pwd)/$build/tests/composer_play_show
# The composer's data folders, and its log, lie beside the program the build made.
base=$(pwd)/$build/composer
render=$(pwd)/$build/tools/rzrender
song=$(pwd)/resources/demo/demo.rzkop
for program in "$show" "$render" "$base/rzkalidor"; do
    if [ ! -x "$program" ]; then
        echo "playback_busy: $program is not built" >&2
        exit 2
    fi
done
command -v parec >/dev/null || { echo "playback_busy: parec is not installed (pulseaudio-utils)" >&2; exit 2; }

work=$(mktemp -d)
busy_pids=""
rec_pid=""
finish() {
    for pid in $busy_pids $rec_pid; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}

# The server's log says when it found the stream empty.
RZ_PULSE_OPTIONS="--log-level=debug ${RZ_PULSE_OPTIONS:-}"
. tools/pulse_null.sh
# After the source, whose own trap asks the server to leave.
trap 'finish; rz_pulse_leave' EXIT
trap 'exit 2' INT TERM
pactl info >/dev/null 2>&1 || { echo "playback_busy: the private PulseAudio server did not start" >&2; exit 2; }
server_pid=$(pgrep -f -- "$RZ_PULSE_DIR/native" | head -n 1)
if [ "${PLAYBACK_SERVER_FIFO:-0}" != 0 ]; then chrt ${PLAYBACK_SERVER_ALL:+-a} -f -p "$PLAYBACK_SERVER_FIFO" "$server_pid"; fi

"$render" "$song" -o "$work/render.wav" --seconds "$seconds" >/dev/null

if command -v stress-ng >/dev/null; then
    stress-ng --cpu "$load" --timeout "$((seconds + 20))s" >/dev/null 2>&1 &
    busy_pids=$!
else
    i=0
    while [ "$i" -lt "$load" ]; do
        yes >/dev/null &
        busy_pids="$busy_pids $!"
        i=$((i + 1))
    done
fi
sleep 2

# The recorder runs at a real-time priority where it may, so that what it misses is not counted
# against the composer.
recorder=""
if chrt -f 20 true 2>/dev/null; then recorder="chrt -f 20"; fi
$recorder parec --device=rz_null.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 >"$work/heard.raw" &
rec_pid=$!
sleep 0.5
# composer_play_show presses Space 0.8 s after its window is up and closes after the time given.
# PLAYBACK_NICE_ONLY=1 plays without any right to real time or to a lower nice (setpriv and
# prlimit from util-linux): the threads then run as they did before they asked for real time.
if [ "${PLAYBACK_NICE_ONLY:-0}" = 1 ]; then
    set -- setpriv --bounding-set -sys_nice --inh-caps -sys_nice prlimit --rtprio=0:0
else
    set --
fi
RZ_BASE_DIR="$base" RZ_AUDIO=pulse QT_QPA_PLATFORM=offscreen timeout "$((seconds + 60))" "$@" "$show" "$((seconds + 3))" "$song" >"$work/show.log" 2>&1 || true
sleep 0.5
kill "$rec_pid" 2>/dev/null || true
rec_pid=""
for pid in $busy_pids; do kill "$pid" 2>/dev/null || true; done
busy_pids=""
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "server threads:"
ps -L -o tid,cls,rtprio,ni,comm -p "$server_pid" | sed 1d || true
echo "server underruns: $(grep -c 'Implicit underrun' "$RZ_PULSE_DIR/log" || true)"
# PLAYBACK_KEEP=DIR keeps the render and the recording there.
if [ -n "${PLAYBACK_KEEP:-}" ]; then
    mkdir -p "$PLAYBACK_KEEP"
    cp "$work/render.wav" "$work/heard.raw" "$work/show.log" "$PLAYBACK_KEEP/"
    cp "$RZ_PULSE_DIR/log" "$PLAYBACK_KEEP/server.log" 2>/dev/null || true
fi

python3 - "$work/render.wav" "$work/heard.raw" <<'PY'
import array
import sys
import wave

RATE = 44100
WINDOW = RATE // 200  # 5 ms

def magnitudes(samples):
    # The louder channel of each stereo frame.
    return [max(abs(samples[i]), abs(samples[i + 1])) for i in range(0, len(samples) - 1, 2)]

def peaks(mag):
    return [max(mag[i:i + WINDOW]) for i in range(0, len(mag) - WINDOW + 1, WINDOW)]

def steps(samples):
    # The largest change from one frame to the next: attacks stand out of sustained tones.
    out = [0] * (len(samples) // 2)
    for i in range(1, len(samples) // 2):
        out[i] = max(abs(samples[2 * i] - samples[2 * i - 2]), abs(samples[2 * i + 1] - samples[2 * i - 1]))
    return out

def onsets(pk):
    # A window whose steps are twice the largest of the 20 ms before it: a note or a drum starts.
    found = []
    for k in range(4, len(pk)):
        if pk[k] > 1000 and pk[k] > 2 * max(pk[k - 4:k]) and (not found or k - found[-1] > 8):
            found.append(k)
    return found

with wave.open(sys.argv[1], 'rb') as w:
    ref = array.array('h', w.readframes(w.getnframes()))
heard = array.array('h')
with open(sys.argv[2], 'rb') as f:
    data = f.read()
heard.frombytes(data[: len(data) // 4 * 4])
ref_mag, heard_mag = magnitudes(ref), magnitudes(heard)
ref_start = next((i for i, m in enumerate(ref_mag) if m), None)
heard_start = next((i for i, m in enumerate(heard_mag) if m), None)
if ref_start is None or heard_start is None:
    print('playback_busy: nothing was heard')
    sys.exit(1)
offset = heard_start - ref_start
end = min(len(heard_mag), offset + len(ref_mag))
print('heard %.1f s of the song' % ((end - heard_start) / RATE))

# Runs of exact silence inside the song where the render sounds.
gaps = []
i = heard_start
while i < end:
    if heard[2 * i] == 0 and heard[2 * i + 1] == 0:
        j = i
        while j < end and heard[2 * j] == 0 and heard[2 * j + 1] == 0:
            j += 1
        if j - i >= RATE // 1000 and max(ref_mag[i - offset:j - offset]) > 64:
            gaps.append((i - heard_start, j - i))
        i = j
    else:
        i += 1
print('gaps of exact silence: %d' % len(gaps))
for at, n in gaps:
    print('  at %.3f s, %.1f ms' % (at / RATE, n * 1000.0 / RATE))

# Each onset of the render against the first onset heard after it (the song aligned on its
# first sound), within 400 ms. The end of a gap reads as an onset too: with gaps the figures
# are a rough guide only.
ref_on = onsets(peaks(steps(ref)))
heard_on = onsets(peaks(steps(heard)))
late = []
h = 0
for k in ref_on:
    want = k + offset / WINDOW
    while h < len(heard_on) and heard_on[h] < want - 2:
        h += 1
    if h < len(heard_on) and heard_on[h] <= want + 80:
        late.append((heard_on[h] - want) * WINDOW * 1000.0 / RATE)
late.sort()
if late:
    print('onsets: %d of %d found; lateness median %.0f ms, 90%% %.0f ms, most %.0f ms'
          % (len(late), len(ref_on), late[len(late) // 2], late[len(late) * 9 // 10], late[-1]))
else:
    print('onsets: none found')
PY
# The program's log says how the threads that feed the device were scheduled.
find "$base" -name '*.dbg' -newer "$work/render.wav" -exec grep -h "audio threads" {} + 2>/dev/null |
    tail -n 1 || true
