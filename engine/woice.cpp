#include "woice.h"

#include <cstdlib>
#include <cstring>

#include "numeric.h"
#include "pulse_noise.h"
#include "pulse_oggv.h"
#include "pulse_pcm.h"

namespace {

void set_voice_defaults(rznaVoiceUnit* v) {
    v->basic_key = 0x4500;
    v->volume = 128;
    v->pan = 64;
    v->tuning = 1.0f;
    v->voice_flags = rznaVOICE_FLAG_SMOOTH;
    v->data_flags = rznaDATA_FLAG_WAVE;
    v->wave_type = rznaWAVE_COORDINATE;
}

// A copy of n points; *out is null for n == 0. False for a negative count, for points missing
// behind a positive count, or when memory runs out.
bool copy_points(const rznaPoint* source, int64_t n, rznaPoint** out) {
    *out = nullptr;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!source) return false;
    rznaPoint* p = rzna_new_array<rznaPoint>(n);
    if (!p) return false;
    std::memcpy(p, source, static_cast<size_t>(n) * sizeof(rznaPoint));
    *out = p;
    return true;
}

} // namespace

// With the allocator's own word or two for each of the three sources.
const int64_t rznaWoice::k_voice_read_bytes =
    static_cast<int64_t>(sizeof(rznaVoiceUnit) + sizeof(rznaVoiceInstance) + sizeof(rznaPulse_PCM) +
                         sizeof(rznaPulse_Noise) + sizeof(rznaPulse_Oggv)) +
    3 * 16;

rznaWoice::rznaWoice(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
}

rznaWoice::~rznaWoice() {
    release();
}

bool rznaWoice::allocate(int count) {
    release();
    if (count < 0) return false;
    if (count == 0) return true;
    voices = rzna_new_array<rznaVoiceUnit>(count);
    instances = rzna_new_array<rznaVoiceInstance>(count);
    if (!voices || !instances) {
        release();
        return false;
    }
    // Counted first, so that a release after a failed source frees the ones already made.
    voice_num = count;
    read_bytes = count * k_voice_read_bytes;
    read_work = 0;
    for (int i = 0; i < count; i++) {
        rznaVoiceUnit* v = &voices[i];
        set_voice_defaults(v);
        v->pcm = rzna_new<rznaPulse_PCM>(cb_read, cb_write, cb_seek, cb_pos);
        v->noise = rzna_new<rznaPulse_Noise>(cb_read, cb_write, cb_seek, cb_pos);
        v->oggv = rzna_new<rznaPulse_Oggv>(cb_read, cb_write, cb_seek, cb_pos);
        if (!v->pcm || !v->noise || !v->oggv) {
            release();
            return false;
        }
    }
    return true;
}

void rznaWoice::release_voice(rznaVoiceUnit* voice, rznaVoiceInstance* instance) {
    if (voice) {
        delete voice->pcm;
        delete voice->noise;
        delete voice->oggv;
        voice->pcm = nullptr;
        voice->noise = nullptr;
        voice->oggv = nullptr;
        rzna_delete_array(voice->wave_points);
        voice->wave_num = 0;
        rzna_delete_array(voice->envelope_points);
        voice->envelope_head_num = voice->envelope_body_num = voice->envelope_tail_num = 0;
    }
    if (instance) {
        std::free(instance->samples);
        std::free(instance->envelope);
        std::memset(instance, 0, sizeof(*instance));
    }
}

void rznaWoice::release() {
    for (int i = 0; i < voice_num; i++)
        release_voice(voices ? &voices[i] : nullptr, instances ? &instances[i] : nullptr);
    rzna_delete_array(voices);
    rzna_delete_array(instances);
    voice_num = 0;
    read_bytes = 0;
    read_work = 0;
}

const rznaVoiceUnit* rznaWoice::get_voice(int index) const {
    if (index < 0 || index >= voice_num) return nullptr;
    return &voices[index];
}

rznaVoiceUnit* rznaWoice::get_voice_writable(int index) {
    if (index < 0 || index >= voice_num) return nullptr;
    return &voices[index];
}

const rznaVoiceInstance* rznaWoice::get_instance(int index) const {
    if (index < 0 || index >= voice_num) return nullptr;
    return &instances[index];
}

const char* rznaWoice::get_name(int* len) const {
    if (len) *len = name_len;
    return name;
}

bool rznaWoice::set_name(const char* text, int len) {
    if (!text || len < 0 || len > k_name_size) return false;
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, text, static_cast<size_t>(len));
    name_len = len;
    return true;
}

rznaErrorCode rznaWoice::read_file_by_type(void* stream, int file_type) {
    switch (file_type) {
    case rznaWOICE_PCM: {
        if (!allocate(1)) return rznaERR_VOID;
        rznaVoiceUnit& v = voices[0];
        v.wave_type = rznaWAVE_PCM;
        const rznaErrorCode code = v.pcm->read_wav(stream, get_read_limit());
        if (code != rznaOK) return code;
        // Very short sounds (a single cycle, say) are meant to repeat.
        if (v.pcm->get_seconds() < 0.005f)
            v.voice_flags |= rznaVOICE_FLAG_LOOP;
        else
            v.voice_flags &= ~static_cast<uint32_t>(rznaVOICE_FLAG_LOOP);
        type = rznaWOICE_PCM;
        return rznaOK;
    }
    case rznaWOICE_VOICE:
        return read_rzvoice(stream);
    case rznaWOICE_NOISE: {
        if (!allocate(1)) return rznaERR_MEMORY;
        voices[0].wave_type = rznaWAVE_NOISE;
        const rznaErrorCode code = voices[0].noise->read_rznoise(stream);
        if (code != rznaOK) return code;
        type = rznaWOICE_NOISE;
        return rznaOK;
    }
    case rznaWOICE_OGGV: {
        if (!allocate(1)) return rznaERR_MEMORY;
        voices[0].wave_type = rznaWAVE_OGGV;
        const rznaErrorCode code = voices[0].oggv->read_ogg_file(stream, get_read_limit());
        if (code != rznaOK) return code;
        type = rznaWOICE_OGGV;
        return rznaOK;
    }
    default:
        return rznaERR_VOID;
    }
}

bool rznaWoice::copy_to(rznaWoice* destination) const {
    if (!destination) return false;
    // Allocating would release the very voices about to be copied.
    if (destination == this) return true;
    if (!destination->allocate(voice_num)) return false;
    destination->type = type;
    std::memcpy(destination->name, name, sizeof(name));
    destination->name_len = name_len;

    for (int i = 0; i < voice_num; i++) {
        const rznaVoiceUnit& s = voices[i];
        rznaVoiceUnit& d = destination->voices[i];
        d.basic_key = s.basic_key;
        d.volume = s.volume;
        d.pan = s.pan;
        d.tuning = s.tuning;
        d.voice_flags = s.voice_flags;
        d.data_flags = s.data_flags;
        d.wave_type = s.wave_type;

        const int64_t env_num =
            static_cast<int64_t>(s.envelope_head_num) + s.envelope_body_num + s.envelope_tail_num;
        if (s.envelope_head_num < 0 || s.envelope_body_num < 0 || s.envelope_tail_num < 0 ||
            !copy_points(s.envelope_points, env_num, &d.envelope_points)) {
            destination->release();
            return false;
        }
        d.envelope_fps = s.envelope_fps;
        d.envelope_head_num = s.envelope_head_num;
        d.envelope_body_num = s.envelope_body_num;
        d.envelope_tail_num = s.envelope_tail_num;

        if (!copy_points(s.wave_points, s.wave_num, &d.wave_points)) {
            destination->release();
            return false;
        }
        d.wave_num = s.wave_num;
        d.wave_reso = s.wave_reso;
        // The copy holds its points as the voice file's reader's woice holds them, and counts
        // them the same: a song holding the copy counts what a fresh read of it would.
        const int64_t wave_num = d.wave_points ? d.wave_num : 0;
        destination->read_bytes += (wave_num + (d.envelope_points ? env_num : 0)) * k_point_read_bytes;
        if (d.wave_type == rznaWAVE_COORDINATE || d.wave_type == rznaWAVE_OVERTONE)
            destination->read_work += wave_num * k_wave_cycle;

        const bool ok = (!s.pcm || d.pcm->copy_from(s.pcm)) && (!s.noise || d.noise->copy_from(s.noise)) &&
                        (!s.oggv || d.oggv->copy_from(s.oggv));
        if (!ok) {
            destination->release();
            return false;
        }
        // A sample of no frames has a format but no buffer, which a plain PCM copy drops; the
        // copy keeps it, so that it can still be written as its chunk.
        if (s.pcm && !s.pcm->get_buffer() && s.pcm->get_channels() > 0 &&
            d.pcm->create(s.pcm->get_channels(), s.pcm->get_sps(), s.pcm->get_bps(), 0) != rznaOK) {
            d.pcm->release();
        }
    }
    return true;
}

void rznaWoice::remove_silent_voices() {
    for (int i = voice_num - 1; i >= 0; i--) {
        const rznaVoiceUnit& v = voices[i];
        if (v.volume != 0 && !(v.wave_type == rznaWAVE_COORDINATE && v.wave_num < 2)) continue;
        release_voice(&voices[i], &instances[i]);
        // Each instance moves with its voice: the kept voices stay prepared, and nothing
        // prepared is left behind the new count where release would never free it.
        for (int j = i; j + 1 < voice_num; j++) {
            voices[j] = voices[j + 1];
            instances[j] = instances[j + 1];
        }
        std::memset(&voices[voice_num - 1], 0, sizeof(rznaVoiceUnit));
        std::memset(&instances[voice_num - 1], 0, sizeof(rznaVoiceInstance));
        voice_num--;
    }
}
