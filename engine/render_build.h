// The WAV build's render: the song from its start for a set number of frames, the fade-out
// begun on the frame its own length before the last. The composer's build and rzrender both
// render through it, so the two write the same samples.
//
// The design renders the build one frame per render call; this renders many frames a call
// (what the engine's block renders pin as the same samples), cut at the frame the fade-out
// starts on, so the fade starts where it would one frame at a time. Past the song's end a
// call answers silence, as the frames a frame-by-frame build writes there are.
#pragma once

#include <cstdint>

class rznaService;

// Frames of the fade-out at sps: sps x seconds, truncated, as the build takes them.
int64_t rzna_build_fade_frames(int sps, float fade_seconds);

// Frames a build writes at sps: the play measures' frames (the last measure when one is set,
// else the measure count), or the play time's when play_seconds > 0, plus the fade-out's. In
// 64 bits: long songs at high rates pass the int range.
int64_t rzna_build_frames(const rznaService& s, int sps, float play_seconds, float fade_seconds);

// Takes each call's frames, interleaved; false stops the render.
typedef bool (*rznaBuildSink)(void* user, const int16_t* samples, int frames);

enum class rznaBuildEnd {
    done,      // every frame was handed over
    stopped,   // the sink answered false
    no_memory, // the call buffer could not be allocated
};

// Frames per call when none are asked for: short calls through the song's first second and
// long ones after it. The renderer's scratch is touched only as far as its calls reach, and
// every page first touched costs a short song more than the short calls do, while a long
// dense song renders faster in long ones.
constexpr int rznaBUILD_FIRST_CALL_FRAMES = 1024;
constexpr int rznaBUILD_CALL_FRAMES = 4096;

// Renders frames [0, frames) of a service prepared from its start (quality, voices, switches
// and preparation are the caller's), starting the fade-out of fade_seconds on frame frames -
// its length. buffer_frames > 0 sets the frames per call. The render's own results are not
// looked at: a call after the end answers zeros.
rznaBuildEnd rzna_render_build(rznaService& s, int64_t frames, float fade_seconds, int buffer_frames,
                               rznaBuildSink sink, void* user);
