/*
 * Sizes a WAV build and renders it in calls into one reused buffer, handing each call's frames to
 * a sink. rzna_build_frames counts the frames from the play time or the master's play measures,
 * plus the fade; rzna_render_build starts the fade on the frame that length before the end and
 * cuts any call that would cross that frame.
 */
#include "render_build.h"

#include <algorithm>
#include <memory>

#include "master.h"
#include "numeric.h"
#include "service.h"

int64_t rzna_build_fade_frames(int sps, float fade_seconds) {
    // The product in single precision, as the build takes it.
    return rzna_f2i(static_cast<float>(sps) * fade_seconds);
}

int64_t rzna_build_frames(const rznaService& s, int sps, float play_seconds, float fade_seconds) {
    const int64_t fade = rzna_build_fade_frames(sps, fade_seconds);
    // A positive play time overrides the measures: 44100 x 2.0 gives 88200 frames plus the fade's.
    if (play_seconds > 0.0f) return rzna_f2i(static_cast<float>(sps) * play_seconds) + fade;
    const rznaMaster& m = *s.master;
    return static_cast<int64_t>(calc_sample_num(m.get_play_meas(), m.get_beat_num(), sps, m.get_tempo())) +
           fade;
}

rznaBuildEnd rzna_render_build(rznaService& s, int64_t frames, float fade_seconds, int buffer_frames,
                               rznaBuildSink sink, void* user) {
    int channels = 0, sps = 0;
    s.get_quality(&channels, &sps);
    if (channels < 1) channels = 1;
    // When the fade is 0, fade_at equals frames and the loop ends before it; when the fade is
    // longer than the song, fade_at is negative and is never reached.
    const int64_t fade_at = frames - rzna_build_fade_frames(sps, fade_seconds);
    const int longest = buffer_frames > 0 ? buffer_frames : rznaBUILD_CALL_FRAMES;
    // Not zeroed: every call writes the frames it hands over.
    std::unique_ptr<int16_t[]> buffer(rzna_new_scratch<int16_t>(static_cast<int64_t>(longest) * channels));
    if (!buffer) return rznaBuildEnd::no_memory;
    for (int64_t i = 0; i < frames;) {
        if (i == fade_at) s.start_fade(-1, fade_seconds);
        const int per_call = buffer_frames > 0 ? buffer_frames
                             : i < sps         ? rznaBUILD_FIRST_CALL_FRAMES
                                               : rznaBUILD_CALL_FRAMES;
        int64_t n = std::min<int64_t>(per_call, frames - i);
        // A call never runs past the frame the fade-out starts on.
        if (i < fade_at && i + n > fade_at) n = fade_at - i;
        // The size is in bytes: n frames x channels x 2 for 16-bit samples.
        s.render(buffer.get(), static_cast<int>(n) * channels * 2);
        if (!sink(user, buffer.get(), static_cast<int>(n))) return rznaBuildEnd::stopped;
        i += n;
    }
    return rznaBuildEnd::done;
}
