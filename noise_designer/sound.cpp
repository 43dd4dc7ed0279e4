// The current sound and its selection: two one-voice PCM woices, prepared at the stream rate
// and played as preview voices.
#include "noise_designer/sound.h"

#include <new>

#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "framework/base/desc.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/sound/player.h"
#include "framework/ui/path_dialog.h"
#include "noise_designer/app.h"
#include "noise_designer/build_quality.h"

namespace {

// The whole sound. Sound_LoadWav replaces it only after a fresh woice has read the file.
rznaWoice* g_whole = nullptr;
// The selected range, refilled by Sound_SetSelection and always played looping.
rznaWoice* g_selection = nullptr;
// Woices a stream that would not stop may still read: kept reachable until the process ends.
rznaWoice* g_abandoned[8] = {};
// Only 8 are recorded; any woice past that is dropped from the list but still not deleted.
int g_abandoned_count = 0;
// Set by Sound_Create once both woices exist, and cleared on release or abandon; every load, play
// and change checks it first.
bool g_ready = false;
// The id from the last order_new; it is overwritten by each new order, so only the latest voice
// can be stopped through it.
int32_t g_playing = 0;

// A woice of one voice set to PCM; null when either allocation fails, with the partial woice
// deleted.
rznaWoice* new_pcm_woice() {
    rznaWoice* w = new (std::nothrow) rznaWoice(io_read, io_write, io_seek, io_pos);
    if (!w) return nullptr;
    if (!w->allocate(1)) {
        delete w;
        return nullptr;
    }
    w->get_voice_writable(0)->wave_type = rznaWAVE_PCM;
    return w;
}

rznaPulse_PCM* pcm_of(const rznaWoice* w) {
    const rznaVoiceUnit* v = w ? w->get_voice(0) : nullptr;
    return v ? v->pcm : nullptr;
}

bool has_samples(const rznaWoice* w) {
    const rznaPulse_PCM* p = pcm_of(w);
    return p && p->get_buffer_size() > 0;
}

// The stream thread lets go of every voice reading the woice, fading ones included; false
// when it did not answer, and the woice must then be left as it is.
bool release_readers(const rznaWoice* w) {
    // Without a player no stream reads a woice, so there is nothing to let go of.
    if (!g_noise.player) return true;
    return g_noise.player->forget_woice(w);
}

int stream_rate() {
    int channels = 2, sps = 44100;
    float seconds = 0;
    if (g_noise.player) g_noise.player->get_quality(&channels, &sps, &seconds);
    return sps;
}

// The new voice plays at frequency 1.0, with -1 passed for pan, both velocities and pan time. The
// returned id replaces g_playing.
void order(const rznaWoice* w, bool loop) {
    if (!g_noise.player) return;
    VoiceOrder request{};
    request.type = VoiceOrder::TYPE_NEW;
    request.woice = w;
    request.loop = loop ? 1 : 0;
    request.frequency = 1.0f;
    request.pan = -1;
    request.velocities[0] = -1;
    request.velocities[1] = -1;
    request.pan_time = -1;
    g_playing = g_noise.player->order_new(&request);
}

} // namespace

// Any earlier pair is released first, so a second call does not leak. When either woice fails,
// both are dropped and g_ready stays false.
bool Sound_Create() {
    Sound_Release();
    g_whole = new_pcm_woice();
    g_selection = new_pcm_woice();
    if (!g_whole || !g_selection) {
        Sound_Release();
        return false;
    }
    g_ready = true;
    return true;
}

void Sound_Release() {
    g_ready = false;
    g_playing = 0;
    delete g_whole;
    delete g_selection;
    g_whole = nullptr;
    g_selection = nullptr;
}

void Sound_Abandon() {
    for (rznaWoice* w : {g_whole, g_selection})
        if (w && g_abandoned_count < 8) g_abandoned[g_abandoned_count++] = w;
    g_ready = false;
    g_playing = 0;
    g_whole = nullptr;
    g_selection = nullptr;
}

rznaPulse_PCM* Sound_GetPcm() {
    return pcm_of(g_whole);
}

const rznaPulse_PCM* Sound_GetSelectionPcm() {
    return pcm_of(g_selection);
}

const rznaWoice* Sound_GetWhole() {
    return g_whole;
}

const rznaWoice* Sound_GetSelection() {
    return g_selection;
}

int32_t Sound_GetPlayingId() {
    return g_playing;
}

bool Sound_LoadWav(const char16_t* path) {
    if (!g_ready || !path) return false;
    qoDesc desc;
    if (!desc.open_file_r(path)) return false;
    // Read beside the current sound: a file that fails to read leaves what is shown and heard.
    rznaWoice* fresh = new_pcm_woice();
    if (!fresh) return false;
    // A non-zero result from read_wav is failure; fresh is deleted then, so g_whole is untouched.
    if (pcm_of(fresh)->read_wav(desc.get_file(), fresh->get_read_limit()) != 0) {
        delete fresh;
        return false;
    }
    desc.close();
    // The old woice is deleted only after the stream has let go of it; otherwise the fresh read is
    // thrown away and the old sound stays.
    if (!release_readers(g_whole)) {
        delete fresh;
        return false;
    }
    delete g_whole;
    g_whole = fresh;
    return true;
}

bool Sound_SaveWav(const char16_t* path) {
    const rznaPulse_PCM* pcm = Sound_GetPcm();
    if (!g_ready || !path || !pcm) return false;
    qoDesc desc;
    if (!desc.open_file_w(path)) return false;
    // On a write failure the desc is abandoned rather than closed.
    if (!pcm->write_wav(desc.get_file(), nullptr)) {
        desc.abandon();
        return false;
    }
    return desc.close();
}

bool Sound_ReadyTone() {
    if (!g_ready) return false;
    const int sps = stream_rate();
    // The whole sound is prepared first; if its release or tone_ready fails, the selection is left
    // alone and the call answers false.
    if (!release_readers(g_whole) || g_whole->tone_ready(g_noise.builder, sps) != 0) return false;
    return release_readers(g_selection) && g_selection->tone_ready(g_noise.builder, sps) == 0;
}

void Sound_Play(bool loop) {
    // A sound with no samples is not ordered, so g_playing keeps its previous id.
    if (!g_ready || !has_samples(g_whole)) return;
    order(g_whole, loop);
}

void Sound_PlaySelection() {
    if (!g_ready || !has_samples(g_selection)) return;
    order(g_selection, true);
}

void Sound_Stop(bool immediately) {
    // With no recorded voice nothing is sent to the player.
    if (!g_playing) return;
    if (g_noise.player) g_noise.player->order_stop(g_playing, immediately);
    g_playing = 0;
}

bool Sound_SetSelection(int start, int end) {
    // Empty or reversed ranges, where end ≤ start, are refused and the previous selection stays.
    if (!g_ready || end - start <= 0) return false;
    const rznaPulse_PCM* whole = Sound_GetPcm();
    if (!whole || !release_readers(g_selection)) return false;
    if (!whole->copy_range_to(pcm_of(g_selection), start, end)) return false;
    return g_selection->tone_ready(g_noise.builder, stream_rate()) == 0;
}

// The whole sound is scaled in place once the stream has let go of it; this call does not prepare
// it again.
bool Sound_ScaleVolume(float rate) {
    rznaPulse_PCM* pcm = Sound_GetPcm();
    if (!g_ready || !pcm || !release_readers(g_whole)) return false;
    return pcm->scale_volume(rate);
}

bool Sound_BuildAndPlay(rznaPulse_Noise* design, const BuildQuality* quality) {
    if (!g_ready || !design || !quality || !g_noise.builder) return false;
    // The running preview is cut off before building, since the built sound overwrites the whole
    // woice's samples.
    Sound_Stop(true);
    // The PCM the builder returns belongs to this function; it is copied into the whole woice and
    // deleted whether or not the copy succeeds.
    rznaPulse_PCM* built = g_noise.builder->build(design, quality->ch, quality->sps, quality->bits);
    if (!built) return false;
    rznaPulse_PCM* pcm = Sound_GetPcm();
    // The copy happens only after the stream has let go of the whole woice.
    const bool copied = pcm && release_readers(g_whole) && pcm->copy_from(built);
    delete built;
    if (!copied) return false;
    Sound_ReadyTone();
    // A built sound is no longer the WAV file last loaded or saved: a plain save asks again.
    if (g_noise.wav_dialog) g_noise.wav_dialog->clear_name();
    Main_SetTitle(nullptr);
    if (g_noise.window) rzpAppWindow_invalidate(g_noise.window);
    Sound_Play(false);
    return true;
}
