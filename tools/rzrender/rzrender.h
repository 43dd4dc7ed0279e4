// rzrender: a project or tune file rendered to a 16-bit WAV file the way the composer's WAV
// build renders it.
//
//   rzrender IN -o OUT.wav [--rate HZ] [--channels 1|2] [--seconds S] [--loop] [--fade-out S]
//            [--volume V] [--buffer FRAMES]
//
// The build's arithmetic: the song's play measures (or --seconds of it) plus the fade-out's
// frames, the fade-out begun when the remaining frames equal its length. With --loop the song
// goes on from its repeat measure after its end, as the composer's build does with the player's
// loop switch on: a fade-out after the whole song then fades the song out, where without it it
// is silence. --loop needs a play time or a fade-out. --buffer sets the frames per render call
// (the build renders one at a time; the sound does not depend on it). The file is written to a
// temporary file beside OUT and renamed over it (through a link, over the file it names),
// removed again when the render fails or SIGINT or SIGTERM ends it; an existing FIFO or device
// is written as it is. OUT may not be the song itself, and a song without a finite length is
// refused before anything is written. Exit status: 0 written, 1 the song or the file failed, 2 usage (or
// RZ_KERNELS naming kernels this processor cannot run).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class rznaService;

struct RzRenderOptions {
    int sps = 44100;
    int channels = 2;
    float seconds = 0.0f; // > 0: the play time instead of the play measures
    bool loop = false;    // the song goes on from its repeat measure after its end
    float fade_out = 0.0f;
    float volume = 1.0f;
    bool units_mute = false;
    int buffer_frames = 0; // frames a render call asks for; 0: as suits the song's length
};

// Frames the build writes: the play measures' frames (or the play time's) plus the fade-out's.
int64_t rzrender_frames(const rznaService& s, const RzRenderOptions& o);

// Sets the quality, prepares the voices and renders the build, handing over the samples
// (interleaved) as they come. false, with a reason, when the song cannot be rendered.
bool rzrender_song(rznaService& s, const RzRenderOptions& o,
                   const std::function<bool(const int16_t* samples, int frames)>& sink, std::string* error);

// The build into memory.
bool rzrender_song(rznaService& s, const RzRenderOptions& o, std::vector<int16_t>* pcm, std::string* error);

int rzrender_run(int argc, const char* const* argv, std::string* out, std::string* err);
