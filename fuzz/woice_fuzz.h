// The chain both woice fuzz targets run on whatever a reader accepts: prepare at a rate taken
// from the input, copy, slim the copy, write it, read that back (the reader must stop exactly
// at the end of what was written) and write again byte for byte. Prepared data must be either
// empty or whole, a failed preparation must leave every instance empty, and nothing prepared
// may pass the woice's memory budget.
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

    // Preparation keeps within the woice's memory budget, however long the sound claims to be.
    const rznaErrorCode code = w.tone_ready_sample(builder());
    check_instances(w, code == rznaOK);
    if (code == rznaOK) {
        const rznaErrorCode env = w.tone_ready_envelope(sps);
        if (env != rznaOK && env != rznaERR_MEMORY) std::abort();
    }
    check_instances(w, code == rznaOK);
    if (w.get_prepared_bytes() > w.get_prepare_budget()) std::abort();

    rznaWoice copy(WOICE_FUZZ_CALLBACKS);
    if (!w.copy_to(&copy)) std::abort();
    // A copy counts what it holds as the reader counted it, and draws what it would draw.
    if (copy.get_read_bytes() != w.get_read_bytes() || copy.get_prepare_work() != w.get_prepare_work())
        std::abort();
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
