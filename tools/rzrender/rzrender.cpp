#include "rzrender.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/render_build.h"
#include "engine/render_kernels.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/base/desc.h"
#include "framework/base/path.h"
#include "framework/media/wav_io.h"
#include "framework/platform/os/files.h"
#include "tool_common.h"

namespace {

using rztool::FilePtr;
using rztool::put;

void usage(std::string* err) {
    *err += "usage: rzrender IN -o OUT.wav [--rate 11025|22050|44100|48000] [--channels 1|2]\n"
            "                [--seconds S] [--loop] [--fade-out S] [--volume 0.01-1] [--buffer FRAMES]\n";
}

// A whole number or a decimal, nothing after it.
bool parse_float(const char* text, float* value) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end || errno || !(v == v) || v > 1e9 || v < -1e9) return false;
    *value = static_cast<float>(v);
    return true;
}

bool parse_int(const char* text, int* value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

// Why the song has no length to render, or empty when it has one. Without a finite tempo
// nothing can be timed, and a beat shorter than a frame leaves nothing to hear.
std::string no_finite_length(const rznaService& s, const RzRenderOptions& o) {
    const float tempo = s.master->get_tempo();
    char why[96];
    if (!std::isfinite(tempo) || !(tempo > 0.0f) || 60.0 * o.sps / static_cast<double>(tempo) < 1.0) {
        std::snprintf(why, sizeof why, "its tempo %g gives no finite length", static_cast<double>(tempo));
        return why;
    }
    if (!(o.seconds > 0.0f) && rzrender_frames(s, o) - rzna_f2i(static_cast<float>(o.sps) * o.fade_out) < 1)
        return "it is 0 frames long (give --seconds)";
    return "";
}

// A byte count, with its size in MiB when it is that large.
std::string bytes_text(int64_t bytes) {
    char text[64];
    if (bytes >= (int64_t{1} << 20))
        std::snprintf(text, sizeof text, "%lld bytes (%.4g MiB)", static_cast<long long>(bytes),
                      static_cast<double>(bytes) / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    return text;
}

// Which woice the memory budget refused, what it needed and which limit it went over: the cap
// of one voice's samples or envelope table, or what the song's budget had left; empty when no
// woice was refused for room (an allocation failed).
std::string over_budget(const rznaService& s) {
    for (int i = 0; i < s.woice_num(); i++) {
        const rznaWoice* w = s.woice_get(i);
        const rznaPrepareRefusal& r = w->get_refusal();
        if (r.voice < 0) continue;
        std::string text = "woice " + std::to_string(i);
        if (w->has_name()) text += " " + rztool::shown_name(w->get_name(nullptr));
        if (w->get_voice_num() > 1) text += " voice " + std::to_string(r.voice);
        const char* what = r.envelope ? "envelope table" : "prepared samples";
        text += r.needed > 0 ? " needs " + std::to_string(r.needed) + " bytes of " + what
                             : " needs more " + std::string(what);
        const int64_t cap =
            r.envelope ? rznaWoice::k_max_envelope_bytes : rznaWoice::k_max_prepared_sample_bytes;
        if (r.allowed >= cap)
            text += ", more than the " + bytes_text(cap) + " one voice may take";
        else
            text += ", more than the " + bytes_text(r.allowed) + " left of the song's budget of " +
                    bytes_text(s.get_prepare_budget());
        return text;
    }
    return "";
}

std::string system_error_text(int err) {
    return err ? std::strerror(err) : "an error the system did not name";
}

} // namespace

int64_t rzrender_frames(const rznaService& s, const RzRenderOptions& o) {
    return rzna_build_frames(s, o.sps, o.seconds, o.fade_out);
}

bool rzrender_song(rznaService& s, const RzRenderOptions& o,
                   const std::function<bool(const int16_t* samples, int frames)>& sink, std::string* error) {
    if (!s.set_quality(o.channels, o.sps)) {
        *error = "the quality cannot be set";
        return false;
    }
    const rznaErrorCode ready = s.tones_ready();
    if (ready != rznaOK) {
        const std::string over = ready == rznaERR_MEMORY ? over_budget(s) : "";
        *error = "the voices and effects cannot be prepared: " +
                 (over.empty() ? std::to_string(ready) + " " + error_text_safe(ready) : over);
        return false;
    }
    s.set_unit_mute(o.units_mute);
    s.set_master_volume(o.volume);
    s.set_loop(o.loop);
    // The build starts from the song's beginning without a preparation record.
    if (!s.prepare_render(nullptr)) {
        *error = "the song cannot be rendered";
        return false;
    }
    const rznaBuildSink call = [](void* user, const int16_t* samples, int frames) {
        return (*static_cast<const std::function<bool(const int16_t*, int)>*>(user))(samples, frames);
    };
    switch (rzna_render_build(s, rzrender_frames(s, o), o.fade_out, o.buffer_frames, call,
                              const_cast<std::function<bool(const int16_t*, int)>*>(&sink))) {
    case rznaBuildEnd::done:
        return true;
    case rznaBuildEnd::stopped:
        *error = "the samples could not be taken";
        return false;
    case rznaBuildEnd::no_memory:
        break;
    }
    *error = "out of memory";
    return false;
}

bool rzrender_song(rznaService& s, const RzRenderOptions& o, std::vector<int16_t>* pcm, std::string* error) {
    pcm->clear();
    return rzrender_song(
        s, o,
        [&](const int16_t* samples, int frames) {
            pcm->insert(pcm->end(), samples,
                        samples + static_cast<size_t>(frames) * static_cast<size_t>(o.channels));
            return true;
        },
        error);
}

int rzrender_run(int argc, const char* const* argv, std::string* out, std::string* err) {
    const char* in_path = nullptr;
    const char* out_path = nullptr;
    RzRenderOptions o;
    bool bad = false;
    for (int i = 1; i < argc && !bad; i++) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "-o" && has_value) {
            out_path = argv[++i];
        } else if (a == "--rate" && has_value) {
            bad = !parse_int(argv[++i], &o.sps) ||
                  (o.sps != 11025 && o.sps != 22050 && o.sps != 44100 && o.sps != 48000);
        } else if (a == "--channels" && has_value) {
            bad = !parse_int(argv[++i], &o.channels) || (o.channels != 1 && o.channels != 2);
        } else if (a == "--seconds" && has_value) {
            bad = !parse_float(argv[++i], &o.seconds) || !(o.seconds > 0.0f) || o.seconds > 36000.0f;
        } else if (a == "--loop") {
            o.loop = true;
        } else if (a == "--fade-out" && has_value) {
            bad = !parse_float(argv[++i], &o.fade_out) || o.fade_out < 0.0f || o.fade_out > 3600.0f;
        } else if (a == "--volume" && has_value) {
            bad = !parse_float(argv[++i], &o.volume) || o.volume < 0.01f || o.volume > 1.0f;
        } else if (a == "--buffer" && has_value) {
            bad = !parse_int(argv[++i], &o.buffer_frames) || o.buffer_frames < 1 ||
                  o.buffer_frames > 48000 * 10;
        } else if (a.empty() || a[0] == '-' || in_path) {
            bad = true;
        } else {
            in_path = argv[i];
        }
    }
    if (bad || !in_path || !out_path) {
        usage(err);
        return 2;
    }
    // The whole song ends at its last measure, looped or not: only a play time or a fade-out
    // reaches past it.
    if (o.loop && !(o.seconds > 0.0f) && !(o.fade_out > 0.0f)) {
        *err += "rzrender: --loop needs --seconds or --fade-out: the whole song ends at its last measure\n";
        return 2;
    }

    // A family forced by RZ_KERNELS that this processor cannot run is refused, not replaced.
    if (const char* refusal = rzna_kernels_chosen().refusal) {
        put(err, "rzrender: %s\n", refusal);
        return 2;
    }

    // The output is checked before anything is read or written.
    char16_t out_wide[260];
    if (!qoPath_from_os(out_path, out_wide)) {
        put(err, "rzrender: the output path %s is too long\n", out_path);
        return 1;
    }
    const rzpPathKind kind = rzp_path_kind(out_path);
    if (kind == rzpPathKind::folder) {
        put(err, "rzrender: cannot write %s: it is a folder\n", out_path);
        return 1;
    }
    if (rzp_same_file(in_path, out_path)) {
        put(err, "rzrender: the output %s is the song itself; name another file\n", out_path);
        return 1;
    }
    if (kind == rzpPathKind::regular && !rzp_may_write(out_path)) {
        put(err, "rzrender: cannot write %s: %s\n", out_path, system_error_text(errno).c_str());
        return 1;
    }
    // A FIFO or a device is written as it is; a save would replace it by a regular file.
    const bool straight = kind == rzpPathKind::other;
    // A render ended by Ctrl+C or a kill leaves no temporary file behind.
    qoDesc_remove_saves_on_signals();

    // The version code is looked at before the rest is read: two gigabytes of anything else are
    // refused at once. The song is read from the file as it goes, never held whole: a chunk may
    // claim far more than the song keeps of it (a comment of a gigabyte is cut to a few pages).
    std::string why;
    long length = 0;
    rztool::FilePtr file = rztool::open_regular(in_path, &length, &why);
    if (!file) {
        put(err, "rzrender: cannot open %s: %s\n", in_path, why.c_str());
        return 1;
    }
    auto service = std::make_unique<rznaService>(rztool::file_read, rztool::file_write, rztool::file_seek,
                                                 rztool::file_pos);
    rznaErrorCode code = service->init();
    if (code == rznaOK) code = service->read_version(file.get(), nullptr, nullptr);
    if (code != rznaOK) {
        put(err, "rzrender: cannot read %s: %d %s\n", in_path, code, error_text_safe(code));
        return 1;
    }
    // Stream positions of the engine reach 2^31 bytes; no song larger than its memory budget
    // could be prepared anyway.
    if (length > service->get_prepare_budget()) {
        put(err, "rzrender: cannot read %s: it holds %s, more than the song's memory budget of %s\n", in_path,
            bytes_text(length).c_str(), bytes_text(service->get_prepare_budget()).c_str());
        return 1;
    }
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) code = rznaERR_DESC_R;
    if (code == rznaOK) code = service->read_project(file.get());
    if (code != rznaOK) {
        put(err, "rzrender: cannot read %s: %d %s\n", in_path, code, error_text_safe(code));
        return 1;
    }
    file.reset();

    const std::string no_length = no_finite_length(*service, o);
    if (!no_length.empty()) {
        put(err, "rzrender: %s cannot be rendered: %s\n", in_path, no_length.c_str());
        return 1;
    }
    const int64_t frames = rzrender_frames(*service, o);
    const int64_t block = static_cast<int64_t>(o.channels) * 2;
    if (frames < 0 || 44 + frames * block > qoDesc_max_size) {
        put(err, "rzrender: %lld frames do not fit a WAV file\n", static_cast<long long>(frames));
        return 1;
    }
    qoDesc wav;
    if (!(straight ? wav.open_file_w_straight(out_wide) : wav.open_file_w(out_wide))) {
        put(err, "rzrender: cannot write %s: %s\n", out_path, system_error_text(errno).c_str());
        return 1;
    }
    // The sizes go into the header at once, so a FIFO or a device takes the file as it comes.
    qoWavWriter writer;
    int write_error = 0;
    std::string error;
    bool written = writer.begin(&wav, o.channels, o.sps, 16, static_cast<int>(frames), true);
    if (!written) write_error = errno;
    const bool rendered = written && rzrender_song(
                                         *service, o,
                                         [&](const int16_t* samples, int n) {
                                             if (writer.write_samples(&wav, samples, n)) return true;
                                             write_error = errno;
                                             return false;
                                         },
                                         &error);
    if (rendered && !writer.finish(&wav)) write_error = errno;
    if (!rendered || write_error) {
        wav.abandon();
        if (write_error || error.empty())
            put(err, "rzrender: cannot write %s: %s\n", out_path, system_error_text(write_error).c_str());
        else
            put(err, "rzrender: %s\n", error.c_str());
        return 1;
    }
    if (!wav.close()) {
        put(err, "rzrender: cannot write %s: %s\n", out_path, system_error_text(errno).c_str());
        return 1;
    }
    put(out, "%s: %lld frames of %s 16-bit %d Hz (%.3f s)\n", out_path, static_cast<long long>(frames),
        o.channels == 2 ? "stereo" : "mono", o.sps, static_cast<double>(frames) / o.sps);
    return 0;
}
