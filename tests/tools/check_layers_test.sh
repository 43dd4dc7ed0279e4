#!/bin/sh
# Runs tools/check_layers.sh on the fixture tree beside this script: the clean tree passes, and
# each planted include below is refused with its rule, path and line, and nothing else.
#
#   sh tests/tools/check_layers_test.sh path/to/tools/check_layers.sh
set -u

checker=${1:?usage: check_layers_test.sh path/to/check_layers.sh}
fixture=$(cd "$(dirname "$0")/check_layers" && pwd)
. "$(dirname "$0")/shell_test.sh"

# One planted file per row: path|line|rule|text ("\n" separates lines of the text). Each row
# breaks one arrow; the comment and "#if 0" rows check that the line counted is the right one.
# Every source suffix the checker must see appears at least once.
cases='engine/p1.c|1|engine includes the framework|#include "framework/base/desc.h"
engine/p2.cc|1|engine includes the framework|#include "../framework/platform/os/files.h"
engine/p3.cxx|1|engine includes the framework|#include <framework/ui/window.h>
engine/p4.hh|1|engine includes the framework|#include "desc.h"
engine/p5.hpp|1|engine includes a program or tool|#include "composer/song_view.h"
engine/p6.inl|1|engine includes a program or tool|#include "tools/common/args.h"
engine/p7.h.in|1|engine includes a POSIX header|#include <unistd.h>
engine/p8.h|2|engine includes a POSIX header|#include <csignal>\n#include <signal.h>
engine/p9.cpp|4|engine includes a POSIX header|#if 0\n#include <unistd.h>\n#endif\n#include <fcntl.h>
engine/p14.cpp|4|engine includes a POSIX header|#if 0\n#include <unistd.h>\n#else\n#include <fcntl.h>\n#endif
engine/p15.cpp|1|engine includes the framework|#include "framework/ui/generated_config.h"
engine/p16.cpp|4|engine includes a POSIX header|const char* s = R"x(\n#include <unistd.h>\n)x";\n#include <fcntl.h>
engine/p10.cpp|1|engine includes a library other than the standard library and Ogg Vorbis|#include <png.h>
engine/p11.cpp|1|engine includes a library other than the standard library and Ogg Vorbis|#include <vorbis/vorbisenc.h>
engine/p12.cpp|2|only platform/qt includes Qt|// #include <QWidget>\n#  include <QString>
engine/p13.cpp|1|includes a file that lies in no room|#include "resources/menu.txt"
framework/base/p1.cpp|1|framework room includes a framework room above it|#include "framework/media/image.h"
framework/media/p1.cpp|1|framework room includes a framework room above it|# include "../sound/player.h"
framework/sound/p1.cpp|1|framework room includes a framework room above it|#include "framework/ui/window.h"
framework/sound/p2.cpp|1|framework above the platform includes a POSIX header|#include <sys/stat.h>
framework/ui/p1.cpp|3|framework above the platform includes a POSIX header|/* a\n   b */\n#include <pthread.h>
framework/ui/p2.cpp|1|only platform/audio includes RtAudio|#include <RtAudio.h>
framework/media/p2.cpp|1|only platform/audio includes libpulse|#include <pulse/simple.h>
framework/sound/p3.cpp|1|only platform/midi includes RtMidi|#include <RtMidi.h>
framework/ui/p3.cpp|1|only platform/qt includes Qt|#include <QtWidgets/QWidget>
framework/base/p2.cpp|1|framework includes a program or tool|#include "voice_editor/editor.h"
framework/base/p3.cpp|1|includes bench/ or fuzz/ from outside tests, bench and fuzz|#include "fuzz/support/check.h"
framework/platform/os/p1.cpp|1|platform includes the layer above it|#include "framework/base/desc.h"
framework/platform/qt/p1.cpp|1|platform includes the layer above it|#include "engine/core.h"
framework/platform/os/p2.cpp|1|platform room includes another platform room than os|#include "framework/platform/audio/device.h"
framework/platform/midi/p1.cpp|1|platform room includes another platform room than os|#include "../qt/widget.h"
framework/platform/audio/p1.cpp|1|only platform/qt includes Qt|#include <QWidget>
framework/platform/qt/p2.cpp|1|only platform/audio includes RtAudio|#include <rtaudio/RtAudio.h>
framework/platform/qt/p3.cpp|1|only platform/audio includes libpulse|#include <pulse/pulseaudio.h>
framework/platform/os/p3.cpp|1|only platform/midi includes RtMidi|#include <rtmidi/RtMidi.h>
framework/ui/p4.cpp|1|only platform/audio and platform/midi include alsa-lib|#include <alsa/asoundlib.h>
framework/platform/qt/p4.cpp|1|only platform/audio and platform/midi include alsa-lib|#include <alsa/error.h>
composer/p1.cpp|1|program includes another program|#include "voice_editor/editor.h"
noise_designer/p1.cpp|1|program includes a POSIX header|#include <dirent.h>
voice_editor/p1.cpp|1|program includes tools/|#include "tools/common/args.h"
composer/p2.cpp|1|includes tests/ from outside tests, bench and fuzz|#include "tests/support/stream.h"
composer/p3.cpp|1|only platform/qt includes Qt|#include <QApplication>
tools/info/p1.cpp|1|tool includes a program|#include "../../composer/song_view.h"
tools/info/p2.cpp|1|tool includes a POSIX header|#include <netinet/in.h>
composer/p4.cpp|1|program includes a POSIX header|#include <X11/Xlib.h>
tools/info/p3.cpp|1|includes tests/ from outside tests, bench and fuzz|#include "stream.h"
newroom/p1.cpp|1|file lies in no room|int x;
framework/p1.cpp|1|file lies in no room|int x;
framework/platform/p1.h|1|file lies in no room|#pragma once
framework/platform/gpu/p1.h|1|file lies in no room|#pragma once
p1.cpp|1|file lies in no room|int x;'

plant() { # tree path text
    mkdir -p "$(dirname "$1/$2")"
    printf '%b\n' "$3" >"$1/$2"
}

# True when the output holds exactly the line "path:line: rule", bare or followed by the include.
has_line() { # output expected
    printf '%s\n' "$1" | awk -v e="$2" '$0 == e || index($0, e " (") == 1 { f = 1 } END { exit !f }'
}

# Usage errors.
"$checker" "$fixture" "$fixture" >/dev/null 2>&1
[ $? -eq 2 ] || fail "two roots: expected exit 2"
"$checker" "$tmp/missing" >/dev/null 2>&1
[ $? -eq 2 ] || fail "missing root: expected exit 2"

# The clean tree, given as the argument.
out=$("$checker" "$fixture" 2>&1)
rc=$?
if [ $rc -ne 0 ] || [ -n "$out" ]; then
    fail "clean fixture: exit $rc, output:
$out"
fi

# Without an argument the checker checks the tree it lies in, wherever it is run from.
cp -R "$fixture" "$tmp/own"
mkdir -p "$tmp/own/tools"
cp "$checker" "$tmp/own/tools/check_layers.sh"
out=$(cd / && sh "$tmp/own/tools/check_layers.sh" 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "default root, clean: exit $rc, output:
$out"
plant "$tmp/own" engine/p.cpp '#include <unistd.h>'
out=$(cd / && sh "$tmp/own/tools/check_layers.sh" 2>/dev/null)
rc=$?
if [ $rc -ne 1 ] || ! has_line "$out" "engine/p.cpp:1: engine includes a POSIX header"; then
    fail "default root, planted: exit $rc, output:
$out"
fi

# Every planted file in one copy of the tree, checked in one run (each run starts an interpreter,
# which is slow on a busy machine): the expected lines are all distinct and must all be there,
# and nothing else, so each planted file gives exactly its own line and none hides another.
printf '%s\n' "$cases" >"$tmp/cases"
tree="$tmp/all"
cp -R "$fixture" "$tree"
n=0
while IFS='|' read -r path line rule text; do
    plant "$tree" "$path" "$text"
    n=$((n + 1))
done <"$tmp/cases"
out=$("$checker" "$tree" 2>/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "planted: exit $rc"
[ "$(printf '%s\n' "$out" | grep -c .)" -eq "$n" ] || fail "planted: expected $n lines, got:
$out"
while IFS='|' read -r path line rule text; do
    has_line "$out" "$path:$line: $rule" || fail "planted: missing $path:$line: $rule"
done <"$tmp/cases"

finish "check_layers: clean fixture and $n planted violations as expected"
