// One frame's steps of one tone, shared by the unit's frame-by-frame path and the renderer's
// single frames (a frame its stretches leave out), which must leave the tone exactly alike.
// Inline: the renderer runs them inside its per-tone loop.
#pragma once

#include <climits>
#include <cstdint>

#include "numeric.h"
#include "unit.h"
#include "woice.h"

inline bool rzna_has_envelope(const rznaVoiceInstance* in) {
    return in->envelope && in->envelope_len > 0;
}

// The envelope level for the frame about to sound: from the table while the note is held,
// along the release line once it is released.
inline void rzna_tone_envelope_step(rznaUnitTone& t, const rznaVoiceInstance* in) {
    if (t.life_count <= 0 || !rzna_has_envelope(in)) return;
    if (t.on_count <= 0) {
        const int32_t release = in->release_samples;
        // A voice without a release falls silent at once.
        t.env_volume = release > 0
                           ? rzna_sat32(t.env_start - static_cast<int64_t>(t.env_start) * t.env_pos / release)
                           : 0;
        if (t.env_pos < INT32_MAX) t.env_pos++;
    } else if (t.env_pos >= 0 && t.env_pos < in->envelope_len) {
        t.env_volume = in->envelope[t.env_pos];
        t.env_pos++;
    }
}

// A sounding tone past one frame: its life and hold shorten and its position moves by advance
// (the step's product, taken in single precision, added in double).
inline void rzna_tone_advance(rznaUnitTone& t, const rznaVoiceInstance* in, const rznaVoiceUnit* voice,
                              float advance) {
    t.life_count--;
    if (t.life_count <= 0) return;
    if (t.on_count > INT32_MIN) t.on_count--;
    t.sample_pos += static_cast<double>(advance);
    // NaN or a backward step: the position means nothing any more.
    if (!(t.sample_pos >= 0.0)) {
        t.life_count = 0;
        return;
    }
    const double body = in->body_samples;
    if (t.sample_pos >= body) {
        if (voice->voice_flags & rznaVOICE_FLAG_LOOP) {
            t.sample_pos -= body;
            if (!(t.sample_pos < body)) t.sample_pos = 0.0;
        } else {
            t.life_count = 0;
        }
    }
    if (t.on_count == 0 && rzna_has_envelope(in)) {
        t.env_start = t.env_volume;
        t.env_pos = 0;
    }
}
