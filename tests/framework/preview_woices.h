// Small woices made in memory for the player's tests: each voice a PCM of given stereo frames
// (or a voice with nothing to draw), with an envelope, a release, tuning, key and beat fit as
// asked, prepared at an output rate.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/numeric.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "memstream.h"

namespace rztest {

struct PreviewVoiceDesc {
    PreviewVoiceDesc() = default;
    PreviewVoiceDesc(std::vector<int16_t> f) : frames(std::move(f)) {}

    std::vector<int16_t> frames; // stereo, left first; empty: the voice prepares to nothing
    int basic_key = 0x4500;      // the key that sounds the frames at their own rate
    float tuning = 1.0f;
    bool beat_fit = false;
    std::vector<rznaPoint> head; // envelope points (x in ms, y level)
    int release_ms = -1;         // the tail point's x; -1 for none
};

inline std::unique_ptr<rznaWoice> make_preview_woice(const std::vector<PreviewVoiceDesc>& descs, int sps) {
    auto w = std::make_unique<rznaWoice>(RZ_MEM_CALLBACKS);
    if (!w->allocate(static_cast<int>(descs.size()))) return nullptr;
    for (size_t i = 0; i < descs.size(); i++) {
        const PreviewVoiceDesc& s = descs[i];
        rznaVoiceUnit* v = w->get_voice_writable(static_cast<int>(i));
        v->basic_key = s.basic_key;
        v->tuning = s.tuning;
        v->voice_flags = s.beat_fit ? uint32_t{rznaVOICE_FLAG_BEAT_FIT} : 0u;
        if (s.frames.empty()) {
            v->wave_type = 99; // nothing to prepare: the instance stays empty
        } else {
            v->wave_type = rznaWAVE_PCM;
            const int frames = static_cast<int>(s.frames.size() / 2);
            if (v->pcm->create(2, 44100, 16, frames) != rznaOK) return nullptr;
            std::memcpy(v->pcm->get_buffer_writable(), s.frames.data(), s.frames.size() * 2);
        }
        const int head = static_cast<int>(s.head.size());
        const int tail = s.release_ms >= 0 ? 1 : 0;
        if (head + tail > 0) {
            v->envelope_fps = 1000;
            v->envelope_head_num = head;
            v->envelope_body_num = 0;
            v->envelope_tail_num = tail;
            v->envelope_points = rzna_new_array<rznaPoint>(head + tail);
            for (int k = 0; k < head; k++)
                v->envelope_points[k] = s.head[static_cast<size_t>(k)];
            if (tail) v->envelope_points[head] = rznaPoint{s.release_ms, 0};
            v->data_flags |= rznaDATA_FLAG_ENVELOPE;
        }
    }
    if (w->tone_ready_sample(nullptr) != rznaOK) return nullptr;
    if (w->tone_ready_envelope(sps) != rznaOK) return nullptr;
    return w;
}

// Frames of a repeatable pseudo-random pattern (an LCG of our own), amplitude below limit.
inline std::vector<int16_t> pattern_frames(int frames, uint32_t seed, int limit = 12000) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& s : v) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int>((x >> 8) % static_cast<uint32_t>(2 * limit + 1)) - limit);
    }
    return v;
}

inline std::vector<int16_t> constant_frames(int frames, int16_t left, int16_t right) {
    std::vector<int16_t> v;
    for (int i = 0; i < frames; i++) {
        v.push_back(left);
        v.push_back(right);
    }
    return v;
}

} // namespace rztest
