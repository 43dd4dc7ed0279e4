// The chain both woice fuzz targets run on whatever a reader accepts: prepare at a rate taken
// from the input, copy, slim the copy, write it, read that back (the reader must stop exactly
// at the end of what was written) and write again byte for byte. Prepared data must be either
// empty or whole, and a failed preparation must leave every instance empty.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "fuzz/support/fuzz_stream.h"

namespace woice_fuzz {

using rzfuzz::s_pos;
using rzfuzz::s_read;
using rzfuzz::s_seek;
using rzfuzz::s_write;
using rzfuzz::Stream;

#define WOICE_FUZZ_CALLBACKS woice_fuzz::s_read, woice_fuzz::s_write, woice_fuzz::s_seek, woice_fuzz::s_pos

inline rznaPulse_NoiseBuilder* builder() {
    static rznaPulse_NoiseBuilder* b = [] {
        auto* nb = new rznaPulse_NoiseBuilder(WOICE_FUZZ_CALLBACKS);
        if (!nb->init()) std::abort();
        return nb;
    }();
    return b;
}

// Long sounds only repeat what short ones show, slower: prepared samples beyond a minute, noise
// beyond a second and envelopes beyond a minute (or beyond a minute at 48 kHz, whatever the
// rate) are not made.
constexpr int64_t k_max_prepared_frames = 60 * 44100;
constexpr int32_t k_max_noise_frames = 44100;
constexpr double k_max_envelope_seconds = 60.0;
constexpr double k_max_envelope_len = 60.0 * 48000;

inline bool samples_affordable(const rznaWoice& w) {
    for (int i = 0; i < w.get_voice_num(); i++) {
        const rznaVoiceUnit* v = w.get_voice(i);
        int64_t frames = 0, sps = 44100;
        if (v->wave_type == rznaWAVE_PCM) {
            frames = static_cast<int64_t>(v->pcm->get_head_samples()) + v->pcm->get_body_samples() +
                     v->pcm->get_tail_samples();
            sps = v->pcm->get_sps();
        } else if (v->wave_type == rznaWAVE_NOISE) {
            if (v->noise->get_sample_num() > k_max_noise_frames) return false;
        } else if (v->wave_type == rznaWAVE_OGGV) {
            // What the stream itself claims, not what the chunk said.
            rznaPulse_Oggv probe(WOICE_FUZZ_CALLBACKS);
            if (!probe.copy_from(v->oggv)) std::abort();
            int ch = 0, rate = 0, n = 0;
            if (probe.probe() && probe.get_info(&ch, &rate, &n)) {
                frames = n;
                sps = rate;
            }
        }
        if (sps > 0 && frames * 44100 / sps > k_max_prepared_frames) return false;
    }
    return true;
}

inline bool envelope_affordable(const rznaWoice& w, int sps) {
    for (int i = 0; i < w.get_voice_num(); i++) {
        const rznaVoiceUnit* v = w.get_voice(i);
        if (v->envelope_fps <= 0 || !v->envelope_points) continue;
        int64_t sum = 0;
        for (int k = 0; k < v->envelope_head_num; k++)
            sum += v->envelope_points[k].x;
        const double seconds = static_cast<double>(sum) / v->envelope_fps;
        const double len = static_cast<double>(sum) * sps / v->envelope_fps;
        // Tables too long to make at all fail at once, so those are still asked for.
        if ((seconds > k_max_envelope_seconds || len > k_max_envelope_len) && len <= 2147483647.0)
            return false;
    }
    return true;
}

inline void check_instances(const rznaWoice& w, bool prepared) {
    for (int i = 0; i < w.get_voice_num(); i++) {
        const rznaVoiceInstance* inst = w.get_instance(i);
        const int64_t frames =
            static_cast<int64_t>(inst->head_samples) + inst->body_samples + inst->tail_samples;
        if (inst->head_samples < 0 || inst->body_samples < 0 || inst->tail_samples < 0) std::abort();
        if ((inst->samples == nullptr) != (frames == 0)) std::abort();
        if (!prepared && inst->samples) std::abort();
        if ((inst->envelope == nullptr) != (inst->envelope_len == 0) || inst->envelope_len < 0) std::abort();
        for (int m = 0; m < inst->envelope_len; m++)
            if (inst->envelope[m] > 128) std::abort();
        if (inst->release_samples < 0) std::abort();
        // Every prepared frame is readable: the last byte of the buffer is touched.
        if (frames) {
            volatile uint8_t last = inst->samples[frames * 4 - 1];
            (void)last;
        }
    }
}

using Writer = std::function<bool(const rznaWoice&, Stream*)>;
using Reader = std::function<rznaErrorCode(rznaWoice&, Stream*)>;

inline void run_chain(rznaWoice& w, int sps, const Reader& read, const Writer& write) {
    // What was read writes the same before and after a copy.
    // Whatever a reader accepts can be written again.
    Stream before;
    if (!write(w, &before)) std::abort();

    if (samples_affordable(w)) {
        const rznaErrorCode code = w.tone_ready_sample(builder());
        check_instances(w, code == rznaOK);
        if (code == rznaOK && envelope_affordable(w, sps)) {
            const rznaErrorCode env = w.tone_ready_envelope(sps);
            if (env != rznaOK && env != rznaERR_MEMORY) std::abort();
        }
        check_instances(w, code == rznaOK);
    }

    rznaWoice copy(WOICE_FUZZ_CALLBACKS);
    if (!w.copy_to(&copy)) std::abort();
    for (int i = 0; i < copy.get_voice_num(); i++)
        if (copy.get_instance(i)->samples || copy.get_instance(i)->envelope) std::abort();
    Stream copied;
    if (!write(copy, &copied)) std::abort();
    // Building clamps a noise design in place, so only designs left alone compare.
    bool clamped = false;
    for (int i = 0; i < w.get_voice_num(); i++)
        clamped |= w.get_voice(i)->wave_type == rznaWAVE_NOISE;
    if (!clamped && copied.bytes != before.bytes) std::abort();

    copy.remove_silent_voices();
    check_instances(copy, false);
    Stream first;
    if (!write(copy, &first)) return;
    first.pos = 0;
    rznaWoice back(WOICE_FUZZ_CALLBACKS);
    if (read(back, &first) != rznaOK) std::abort();
    if (first.pos != static_cast<int64_t>(first.bytes.size())) std::abort();
    Stream second;
    if (!write(back, &second)) std::abort();
    if (second.bytes != first.bytes) std::abort();
}

} // namespace woice_fuzz
