/*
 * Reports on one song file for the rzinfo command. rzinfo_run checks its arguments, opens the path
 * as a regular file, measures it and starts an rznaService on tool_common's stdio callbacks. It
 * reads the version code, rewinds, and reads the whole project from its start. describe_song then
 * prints the song's parts, and prepare tests whether it can be played. Normal output goes to out
 * and messages to err. The exit code is 0 for a playable song, 1 for any failure and 2 for bad
 * arguments.
 */
#include "rzinfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/overdrive.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "framework/platform/os/file_open.h"
#include "framework/platform/os/files.h"
#include "tool_common.h"

namespace {

// The --edit mode starts the service with a pool of the largest event count the event list allows.
constexpr int k_edit_pool = rznaEvelist::k_event_max;

using rztool::FilePtr;
using rztool::put;
using rztool::shown;
using rztool::shown_name;

const char* kind_name(int kind) {
    static const char* const names[] = {
        "none",       "on",       "key",    "pan_volume", "velocity", "volume",   "portament", "beat_clock",
        "beat_tempo", "beat_num", "repeat", "last",       "voice_no", "group_no", "tuning",    "pan_time"};
    // The table covers kinds 0 to 15; any other kind prints as "?".
    return kind >= 0 && kind < 16 ? names[kind] : "?";
}

const char* woice_type_name(int type) {
    static const char* const names[] = {"none", "pcm", "voice", "noise", "oggv"};
    return type >= 0 && type <= 4 ? names[type] : "?";
}

const char* wave_type_name(int type) {
    static const char* const names[] = {"coordinate", "overtone", "noise", "pcm", "oggv"};
    return type >= 0 && type <= 4 ? names[type] : "?";
}

const char* time_unit_name(int unit) {
    static const char* const names[] = {"beat", "measure", "second"};
    return unit >= 0 && unit <= 2 ? names[unit] : "?";
}

void usage(std::string* err) {
    *err += "usage: rzinfo FILE [--edit] [--events]\n";
}

// Expects a service whose project has already been read without error.
void describe_song(const rznaService& s, bool list_events, std::string* out) {
    const rznaMaster& m = *s.master;
    put(out, "master: %d beats of %d clocks, tempo %.3f, %d measures, repeat %d, last %d\n", m.get_beat_num(),
        m.get_beat_clock(), static_cast<double>(m.get_tempo()), m.get_meas_num(), m.get_repeat_meas(),
        m.get_last_meas());
    int len = 0;
    const char* name = s.text->get_name(&len);
    // Names and comments are raw bytes with a length, so they go through shown to keep the output
    // plain text.
    put(out, "name: %s\n", s.text->has_name() ? shown(name, len).c_str() : "(none)");
    const char* comment = s.text->get_comment(&len);
    put(out, "comment: %s\n", s.text->has_comment() ? shown(comment, len).c_str() : "(none)");

    put(out, "units: %d\n", s.unit_num());
    for (int i = 0; i < s.unit_num(); i++) {
        const rznaUnit* u = s.unit_get(i);
        put(out, "  %2d %s\n", i, u->has_name() ? shown_name(u->get_name(nullptr)).c_str() : "(no name)");
    }
    put(out, "woices: %d\n", s.woice_num());
    for (int i = 0; i < s.woice_num(); i++) {
        const rznaWoice* w = s.woice_get(i);
        put(out, "  %2d %s %s, %d voice%s\n", i, woice_type_name(w->get_type()),
            w->has_name() ? shown_name(w->get_name(nullptr)).c_str() : "(no name)", w->get_voice_num(),
            w->get_voice_num() == 1 ? "" : "s");
        for (int v = 0; v < w->get_voice_num(); v++) {
            const rznaVoiceUnit* voice = w->get_voice(v);
            put(out, "      voice %d: %s, basic key 0x%X, tuning %.4f, flags 0x%X\n", v,
                wave_type_name(voice->wave_type), static_cast<unsigned>(voice->basic_key),
                static_cast<double>(voice->tuning), voice->voice_flags);
        }
    }
    put(out, "delays: %d\n", s.delay_num());
    for (int i = 0; i < s.delay_num(); i++) {
        const rznaDelay* d = s.delay_get(i);
        put(out, "  %d %s, freq %.3f, rate %.3f, group %d\n", i, time_unit_name(d->get_time_unit()),
            static_cast<double>(d->get_freq()), static_cast<double>(d->get_rate()), d->get_group());
    }
    put(out, "overdrives: %d\n", s.overdrive_num());
    for (int i = 0; i < s.overdrive_num(); i++) {
        const rznaOverDrive* o = s.overdrive_get(i);
        put(out, "  %d cut %.3f, amp %.3f, group %d\n", i, static_cast<double>(o->get_cut()),
            static_cast<double>(o->get_amp()), o->get_group());
    }

    int by_kind[16] = {};
    int total = 0, orphans = 0;
    for (const rznaEvent* e = s.evelist->get_first(); e; e = e->next) {
        total++;
        // Masking with 15 keeps every kind inside the 16 counters. A kind of 17, for example, is
        // counted as kind 1, and kind 0 is counted but never printed.
        by_kind[e->kind & 15]++;
        // An event whose unit number is at or past the unit count points at no unit.
        if (e->unit >= s.unit_num()) orphans++;
    }
    put(out, "events: %d\n", total);
    for (int k = 1; k < 16; k++)
        if (by_kind[k]) put(out, "  %-10s %d\n", kind_name(k), by_kind[k]);
    put(out, "events with unit >= unit count: %d\n", orphans);
    if (list_events) {
        for (const rznaEvent* e = s.evelist->get_first(); e; e = e->next) {
            // Tuning and tempo events keep a float's bits in value, so those two kinds are printed
            // as floats.
            if (e->kind == rznaEVENTKIND_TUNING || e->kind == rznaEVENTKIND_BEAT_TEMPO)
                put(out, "  %10d u%-3d %-10s %.6f\n", e->clock, e->unit, kind_name(e->kind),
                    static_cast<double>(rzna_bits_float(static_cast<uint32_t>(e->value))));
            else
                put(out, "  %10d u%-3d %-10s %d\n", e->clock, e->unit, kind_name(e->kind), e->value);
        }
    }
}

// Prepares the song as rzrender does at its default quality and prints the result with each
// woice that failed; the first woice's failure, or the result, when it failed, else empty.
std::string prepare(rznaService& s, std::string* out) {
    // Quality 2 at 44100 Hz is the setting the song is prepared with.
    if (!s.set_quality(2, 44100)) {
        put(out, "prepared: the quality cannot be set\n");
        return "the quality cannot be set";
    }
    const rznaErrorCode ready = s.tones_ready();
    put(out, "prepared: %d %s\n", ready, error_text_safe(ready));
    if (ready == rznaOK) return "";
    // Each woice is prepared again on its own to learn which ones fail (a song's preparation
    // answers only the first failure).
    std::string first;
    for (int i = 0; i < s.woice_num(); i++) {
        const rznaErrorCode code = s.woice_ready(i);
        if (code == rznaOK) continue;
        const rznaWoice* w = s.woice_get(i);
        const std::string line = "woice " + std::to_string(i) + " " +
                                 (w->has_name() ? shown_name(w->get_name(nullptr)) : "(no name)") + ": " +
                                 std::to_string(code) + " " + error_text_safe(code);
        put(out, "  %s\n", line.c_str());
        if (first.empty()) first = line;
    }
    // When every woice prepares alone but the song as a whole did not, the song's own result is
    // returned.
    return first.empty() ? std::to_string(ready) + " " + error_text_safe(ready) : first;
}

} // namespace

int rzinfo_run(int argc, const char* const* argv, std::string* out, std::string* err) {
    const char* path = nullptr;
    bool edit = false, list_events = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--edit") == 0) {
            edit = true;
        } else if (std::strcmp(argv[i], "--events") == 0) {
            list_events = true;
        } else if (argv[i][0] == '-' || path) {
            usage(err);
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        usage(err);
        return 2;
    }
    if (!*path) {
        put(err, "rzinfo: the path is empty: name a song file\n");
        return 1;
    }
    // A folder is refused before the open, with a message of its own.
    if (rzp_path_kind(path) == rzpPathKind::folder) {
        put(err, "rzinfo: %s is a folder\n", path);
        return 1;
    }
    // Regular files only, and the open never waits on a FIFO for a writer: a song is read twice
    // (the version, then the whole file from its start), and a device such as /dev/zero reads
    // as empty or never ends.
    errno = 0;
    FilePtr file(rzp_open_mode(path, "rb"));
    if (!file) {
        if (errno)
            put(err, "rzinfo: cannot open %s: %s\n", path, std::strerror(errno));
        else
            put(err, "rzinfo: %s is not a regular file (a pipe or a device): save it to a file first\n",
                path);
        return 1;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        put(err, "rzinfo: cannot read %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    const long size = std::ftell(file.get());
    // An empty file gets its own message before the ftell failure test, because size 0 is a valid
    // position.
    if (size == 0) {
        put(err, "rzinfo: %s is empty\n", path);
        return 1;
    }
    // A negative size means ftell failed; the rewind also has to succeed before the song is read.
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        put(err, "rzinfo: cannot read %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    auto service = std::make_unique<rznaService>(rztool::file_read, rztool::file_write, rztool::file_seek,
                                                 rztool::file_pos);
    // The edit mode starts the service with a fixed event pool; the play mode uses plain init.
    const rznaErrorCode init = edit ? service->init_for_edit(k_edit_pool) : service->init();
    if (init != rznaOK) {
        put(err, "rzinfo: the service could not start: %d %s\n", init, error_text_safe(init));
        return 1;
    }

    put(out, "file: %s\n", path);
    // The 17th byte stays zero so the 16-byte code can be printed with %s.
    char code[17] = {};
    if (std::fread(code, 1, 16, file.get()) == 16) {
        // The file is rewound because read_version reads the code again from the start.
        std::fseek(file.get(), 0, SEEK_SET);
        int generation = 0;
        uint16_t program_version = 0;
        bool tune = false;
        if (service->read_version(file.get(), &generation, &program_version, &tune) == rznaOK) {
            put(out, "version: %s (generation %d %s)\n", code, generation, tune ? "tune" : "project");
            // Only generation 3 and later carry a program version.
            if (generation >= 3)
                put(out, "program version: %u\n", program_version);
            else
                put(out, "program version: (none in this generation)\n");
        } else {
            // An unknown code may hold any bytes, so it is escaped rather than printed raw.
            put(out, "version: unknown code %s\n", shown(code, 16).c_str());
        }
    } else {
        put(out, "version: (file shorter than a version code)\n");
    }
    put(out, "mode: %s\n", edit ? "edit (fixed pool)" : "play");

    // Rewound again because the whole project is read from its first byte.
    std::fseek(file.get(), 0, SEEK_SET);
    const rznaErrorCode code_read = service->read_project(file.get());
    put(out, "result: %d %s\n", code_read, error_text_safe(code_read));
    // A song that fails to read exits before anything is described.
    if (code_read != rznaOK) return 1;
    describe_song(*service, list_events, out);
    // A song that reads may still hold a voice that cannot be prepared (a sample of no frames, a
    // noise of a negative length): rzrender and the composer refuse it, so it is no song to play.
    const std::string unplayable = prepare(*service, out);
    // An empty string from prepare means the song can be played.
    if (unplayable.empty()) return 0;
    put(err, "rzinfo: %s cannot be played: %s\n", path, unplayable.c_str());
    return 1;
}
