// Voice files as the editor reads and writes them: the engine's format (its reader and writer),
// with the editor's limits on the way in and its slimming on the way out.
#include <new>

#include "engine/numeric.h"
#include "engine/woice.h"
#include "framework/base/desc.h"
#include "framework/base/tool_io.h"
#include "voice_editor/document/woice_edit.h"

namespace {

// File voice src into document unit dst, which holds its defaults.
bool take_voice(const rznaVoiceUnit& src, rznaVoiceUnit* dst, bool is_b) {
    if (src.wave_num < 0 || src.wave_num > WoiceEdit::k_wave_points) return false;
    if (src.wave_num > 0 && !src.wave_points) return false;
    switch (src.wave_type) {
    case rznaWAVE_OVERTONE:
        WoiceEdit::reset_overtone_points(dst, is_b);
        for (int i = 0; i < src.wave_num; i++) {
            const rznaPoint& p = src.wave_points[i];
            if (p.x < 1 || p.x > WoiceEdit::k_wave_points) return false;
            dst->wave_points[p.x - 1].y = p.y;
        }
        break;
    case rznaWAVE_COORDINATE:
        // A resolution of 0 or less would divide by nothing or turn every point around.
        if (src.wave_reso <= 0) return false;
        for (int i = 0; i < src.wave_num; i++) {
            const rznaPoint& p = src.wave_points[i];
            const int64_t x = static_cast<int64_t>(p.x) * WoiceEdit::k_reso / src.wave_reso;
            if (x < 0 || x >= WoiceEdit::k_reso) return false;
            dst->wave_points[i] = {static_cast<int32_t>(x), p.y};
        }
        dst->wave_num = src.wave_num;
        dst->wave_reso = WoiceEdit::k_reso;
        break;
    default:
        return false;
    }
    dst->tuning = src.tuning;
    dst->voice_flags = src.voice_flags;
    dst->basic_key = src.basic_key;
    dst->pan = src.pan;
    dst->wave_type = src.wave_type;
    dst->volume = src.volume;
    // The data flags keep the default, wave and envelope: a voice stored without an envelope
    // comes back with the default one.
    if (!(src.data_flags & rznaDATA_FLAG_ENVELOPE)) return true;

    const int head = src.envelope_head_num;
    if ((src.envelope_fps != 100 && src.envelope_fps != WoiceEdit::k_fps) || head < 0 ||
        head > WoiceEdit::k_wave_points || src.envelope_body_num != 0 || src.envelope_tail_num != 1 ||
        !src.envelope_points)
        return false;
    dst->envelope_fps = src.envelope_fps;
    for (int i = 0; i < head; i++)
        dst->envelope_points[i] = src.envelope_points[i];
    dst->envelope_points[WoiceEdit::k_release_index] = src.envelope_points[head];
    if (dst->envelope_fps != WoiceEdit::k_fps) {
        // In single precision, as the times were always scaled; the release time is not.
        const float scale = 1000.0f / static_cast<float>(dst->envelope_fps);
        for (int i = 0; i < WoiceEdit::k_wave_points; i++)
            dst->envelope_points[i].x = rzna_f2i(scale * static_cast<float>(dst->envelope_points[i].x));
        dst->envelope_fps = WoiceEdit::k_fps;
    }
    return true;
}

// Removes in place: each empty slot takes the next kept one.
int compact(rznaPoint* points, int first, int count, bool (*kept)(const rznaPoint&)) {
    int to = first;
    for (int i = first; i < count; i++) {
        if (!kept(points[i])) continue;
        if (to != i) {
            points[to] = points[i];
            points[i] = {0, 0};
        }
        to++;
    }
    return to;
}

void slim_unit(rznaVoiceUnit* u) {
    if (u->wave_type == rznaWAVE_OVERTONE && u->wave_points)
        u->wave_num = compact(u->wave_points, 0, u->wave_num, [](const rznaPoint& p) { return p.y != 0; });
    if (!u->envelope_points || u->envelope_head_num < 1) return;
    const int release = u->envelope_head_num + u->envelope_body_num;
    const rznaPoint release_point = u->envelope_points[release];
    const int l = compact(u->envelope_points, 1, u->envelope_head_num,
                          [](const rznaPoint& p) { return p.x != 0 || p.y != 0; });
    u->envelope_points[l] = release_point;
    u->envelope_head_num = l;
    u->envelope_body_num = 0;
    u->envelope_tail_num = 1;
    const rznaPoint* e = u->envelope_points;
    if (l == 1 && e[0].x == 0 && e[0].y == 128 && e[1].x == 1 && e[1].y == 0)
        u->data_flags &= ~static_cast<uint32_t>(rznaDATA_FLAG_ENVELOPE);
}

} // namespace

bool WoiceEdit::load_woice(const rznaWoice& file, int* why) {
    const auto refuse = [why](rznaErrorCode code) {
        if (why) *why = code;
        return false;
    };
    if (!initialised_) return refuse(rznaERR_INIT);
    const int n = file.get_voice_num();
    if (n < 1 || n > k_unit_num) return refuse(rznaERR_FMT_UNKNOWN);
    rznaWoice* fresh = make_voice();
    if (!fresh) return refuse(rznaERR_MEMORY);
    for (int i = 0; i < n; i++) {
        if (!take_voice(*file.get_voice(i), fresh->get_voice_writable(i), i == 1)) {
            delete fresh;
            return refuse(rznaERR_FMT_UNKNOWN);
        }
    }
    // A voice the editor takes may still need more room than a voice may have once prepared
    // (an envelope minutes long): the memory code, not the format's, says why.
    if (!adopt(fresh, stream_sps(), why)) return false;
    // A voice that comes in is a new document: both units sound, whatever was muted before.
    mute_[0] = mute_[1] = false;
    return true;
}

void WoiceEdit::limit_reading(rznaWoice* file) {
    file->set_read_counts(k_unit_num, k_wave_points);
}

bool WoiceEdit::save_woice(rznaWoice* out) const {
    if (!out || !voice_ || !voice_->copy_to(out)) return false;
    out->remove_silent_voices();
    if (out->get_voice_num() == 0) return false;
    for (int i = 0; i < out->get_voice_num(); i++)
        slim_unit(out->get_voice_writable(i));
    return true;
}

bool WoiceEdit::WoiceFile_Load(const char16_t* path, int* why) {
    const auto refuse = [why](rznaErrorCode code) {
        if (why) *why = code;
        return false;
    };
    if (!initialised_ || !path) return refuse(rznaERR_INIT);
    qoDesc desc;
    if (!desc.open_file_r(path)) return refuse(rznaERR_VOID);
    rznaWoice file(io_read, io_write, io_seek, io_pos);
    limit_reading(&file);
    const rznaErrorCode code = file.read_rzvoice(desc.get_file());
    desc.close();
    if (code != rznaOK) return refuse(code);
    return load_woice(file, why);
}

bool WoiceEdit::WoiceFile_Save(const char16_t* path) const {
    if (!path) return false;
    rznaWoice out(io_read, io_write, io_seek, io_pos);
    if (!save_woice(&out)) return false;
    qoDesc desc;
    if (!desc.open_file_w(path)) return false;
    if (!out.write_rzvoice(desc.get_file(), nullptr)) {
        desc.abandon();
        return false;
    }
    return desc.close();
}
