#include "rzrender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/bytes_le.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/render_kernels.h"
#include "engine/service.h"
#include "tool_common.h"

namespace {

using rztool::FilePtr;
using rztool::put;

void usage(std::string* err) {
    *err += "usage: rzrender IN -o OUT.wav [--rate 11025|22050|44100|48000] [--channels 1|2]\n"
            "                [--seconds S [--loop]] [--fade-out S] [--volume 0.01-1] [--buffer FRAMES]\n";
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

// Writes the WAV through a temporary file in the target's folder, renamed over the target
// only once everything is written and synced; on any failure the temporary file goes and the
// target is left as it was.
class WavOut {
  public:
    bool open(const std::string& target, std::string* error) {
        path = target;
        const size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        temp = (slash == std::string::npos ? std::string() : dir) + ".rzrender-XXXXXX";
        std::vector<char> name(temp.begin(), temp.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            *error = "cannot make a temporary file beside " + target + ": " + std::strerror(errno);
            return false;
        }
        temp = name.data();
        // mkstemp makes the file private; the WAV gets the permissions a new file would.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file = fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            std::remove(temp.c_str());
            *error = "cannot write " + temp;
            return false;
        }
        return true;
    }
    bool write(const void* data, size_t bytes) {
        return ok = ok && std::fwrite(data, 1, bytes, file) == bytes;
    }
    bool finish(std::string* error) {
        ok = ok && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        ok = std::fclose(file) == 0 && ok;
        file = nullptr;
        if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
        if (!ok) {
            std::remove(temp.c_str());
            *error = "cannot write " + path + ": " + std::strerror(errno);
        }
        return ok;
    }
    ~WavOut() {
        if (file) {
            std::fclose(file);
            std::remove(temp.c_str());
        }
    }

  private:
    std::string path, temp;
    FILE* file = nullptr;
    bool ok = true;
};

} // namespace

int64_t rzrender_frames(const rznaService& s, const RzRenderOptions& o) {
    const rznaMaster& m = *s.master;
    const int64_t fade = rzna_f2i(static_cast<float>(o.sps) * o.fade_out);
    if (o.seconds > 0.0f) return rzna_f2i(static_cast<float>(o.sps) * o.seconds) + fade;
    return static_cast<int64_t>(calc_sample_num(m.get_play_meas(), m.get_beat_num(), o.sps, m.get_tempo())) +
           fade;
}

bool rzrender_song(rznaService& s, const RzRenderOptions& o,
                   const std::function<bool(const int16_t* samples, int frames)>& sink, std::string* error) {
    if (!s.set_quality(o.channels, o.sps)) {
        *error = "the quality cannot be set";
        return false;
    }
    const rznaErrorCode ready = s.tones_ready();
    if (ready != rznaOK) {
        *error = std::string("the voices and effects cannot be prepared: ") + error_text_safe(ready);
        return false;
    }
    s.set_unit_mute(o.units_mute);
    s.set_master_volume(o.volume);
    s.set_loop(o.loop && o.seconds > 0.0f);
    // The build starts from the song's beginning without a preparation record.
    if (!s.prepare_render(nullptr)) {
        *error = "the song cannot be rendered";
        return false;
    }
    const int64_t total = rzrender_frames(s, o);
    const int64_t fade = rzna_f2i(static_cast<float>(o.sps) * o.fade_out);
    const int64_t fade_at = total - fade;
    const int per_call = o.buffer_frames > 0 ? o.buffer_frames : 1;
    std::vector<int16_t> buffer(static_cast<size_t>(per_call) * static_cast<size_t>(o.channels));
    for (int64_t i = 0; i < total;) {
        if (i == fade_at) s.start_fade(-1, o.fade_out);
        int64_t n = std::min<int64_t>(per_call, total - i);
        // A call never runs past the frame the fade-out starts on.
        if (i < fade_at && i + n > fade_at) n = fade_at - i;
        s.render(buffer.data(), static_cast<int>(n) * o.channels * 2);
        if (!sink(buffer.data(), static_cast<int>(n))) {
            *error = "the samples could not be taken";
            return false;
        }
        i += n;
    }
    return true;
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

std::vector<uint8_t> rzrender_wav_header(int64_t frames, int channels, int sps) {
    const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    std::vector<uint8_t> h(44);
    std::memcpy(h.data(), "RIFF", 4);
    put_le32(h.data() + 4, 36 + data);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put_le32(h.data() + 16, 16);
    put_le16(h.data() + 20, 1);
    put_le16(h.data() + 22, static_cast<uint32_t>(channels));
    put_le32(h.data() + 24, static_cast<uint32_t>(sps));
    put_le32(h.data() + 28, static_cast<uint32_t>(sps * channels * 2));
    put_le16(h.data() + 32, static_cast<uint32_t>(channels * 2));
    put_le16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put_le32(h.data() + 40, data);
    return h;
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
    if (o.loop && !(o.seconds > 0.0f)) {
        *err += "rzrender: --loop needs --seconds: a looping song has no end of its own\n";
        return 2;
    }

    // A family forced by RZ_KERNELS that this processor cannot run is refused, not replaced.
    if (const char* refusal = rzna_kernels_chosen().refusal) {
        put(err, "rzrender: %s\n", refusal);
        return 2;
    }

    // The project in one read; the engine's many small reads then come from memory.
    rztool::MemoryFile file;
    std::string why;
    if (!rztool::read_whole_file(in_path, &file, &why)) {
        put(err, "rzrender: cannot open %s: %s\n", in_path, why.c_str());
        return 1;
    }
    auto service = std::make_unique<rznaService>(rztool::memory_read, rztool::file_write, rztool::memory_seek,
                                                 rztool::memory_pos);
    rznaErrorCode code = service->init();
    if (code == rznaOK) code = service->read_project(&file);
    if (code != rznaOK) {
        put(err, "rzrender: cannot read %s: %d %s\n", in_path, code, error_text_safe(code));
        return 1;
    }
    file = rztool::MemoryFile();

    const int64_t frames = rzrender_frames(*service, o);
    if (frames < 0 || frames * o.channels * 2 > static_cast<int64_t>(UINT32_MAX) - 36) {
        put(err, "rzrender: %lld frames do not fit a WAV file\n", static_cast<long long>(frames));
        return 1;
    }
    WavOut wav;
    std::string error;
    if (!wav.open(out_path, &error)) {
        put(err, "rzrender: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> header = rzrender_wav_header(frames, o.channels, o.sps);
    bool written = wav.write(header.data(), header.size());
    std::vector<uint8_t> bytes;
    const bool rendered = written && rzrender_song(
                                         *service, o,
                                         [&](const int16_t* samples, int n) {
                                             const size_t count =
                                                 static_cast<size_t>(n) * static_cast<size_t>(o.channels);
                                             bytes.resize(count * 2);
                                             for (size_t k = 0; k < count; k++)
                                                 put_le16(&bytes[2 * k], static_cast<uint16_t>(samples[k]));
                                             return wav.write(bytes.data(), bytes.size());
                                         },
                                         &error);
    if (!rendered || !wav.finish(&error)) {
        put(err, "rzrender: %s\n", error.empty() ? "cannot write the file" : error.c_str());
        return 1;
    }
    put(out, "%s: %lld frames of %s 16-bit %d Hz (%.3f s)\n", out_path, static_cast<long long>(frames),
        o.channels == 2 ? "stereo" : "mono", o.sps, static_cast<double>(frames) / o.sps);
    return 0;
}
