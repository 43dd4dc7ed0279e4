/*
 * Previews one sound file at a time through the player. A single woice is reused for every file:
 * read by the type its extension names, made ready for sounding and handed to the player as a new
 * voice order, while a text of the file name and format details is kept. init must succeed before
 * any play; the player's release callback and release() keep the woice from being freed while the
 * stream may read it.
 */
#include "framework/sound/listen_preview.h"

#include <cstdio>
#include <new>

#include "engine/pulse_frequency.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_noise_builder.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "framework/base/path.h"
#include "framework/sound/player.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"

namespace {

// Sounds shorter than this loop, so that a click of a sample can be heard at all.
constexpr float k_short_seconds = 0.005f;

} // namespace

rezonawinWoice::rezonawinWoice() = default;

rezonawinWoice::~rezonawinWoice() {
    release();
}

bool rezonawinWoice::init(rezonawinPlayer* player) {
    if (ready_ || !player) return false;
    // Any failed allocation or init is undone through release(), which handles null members.
    frequency_ = new (std::nothrow) rznaPulse_Frequency(io_read, io_write, io_seek, io_pos);
    woice_ = new (std::nothrow) rznaWoice(io_read, io_write, io_seek, io_pos);
    builder_ = new (std::nothrow) rznaPulse_NoiseBuilder(io_read, io_write, io_seek, io_pos);
    if (!frequency_ || !frequency_->init() || !woice_ || !builder_ || !builder_->init()) {
        release();
        return false;
    }
    // Registering the callback is the last step that can fail, so player_ is set only once
    // everything holds.
    if (!player->watch_release(&rezonawinWoice::player_released, this)) {
        release();
        return false;
    }
    player_ = player;
    ready_ = true;
    return true;
}

void rezonawinWoice::player_released(void* self) {
    // The player goes first at shutdown, its stream stopped: nothing reads the woice now.
    auto* p = static_cast<rezonawinWoice*>(self);
    p->player_ = nullptr;
    // With player_ and ready_ cleared, later calls return false and release() frees everything
    // without calling the player.
    p->ready_ = false;
}

void rezonawinWoice::release() {
    // The player may still sound the woice: it lets go before the woice is deleted. Should the
    // stream not answer, the woice is left to it rather than freed under it.
    bool keep_woice = false;
    if (player_) {
        // When forget_woice answers false the woice stays allocated and only the pointer is
        // dropped.
        if (woice_ && !player_->forget_woice(woice_)) keep_woice = true;
        player_->unwatch_release(this);
    }
    ready_ = false;
    if (!keep_woice) delete woice_;
    woice_ = nullptr;
    delete frequency_;
    frequency_ = nullptr;
    delete builder_;
    builder_ = nullptr;
    voice_id_ = -1;
    player_ = nullptr;
}

bool rezonawinWoice::play_file(const char16_t* path, bool loop, int key, bool* short_sound) {
    if (!ready_ || !path) return false;
    const char16_t* ext = qoPath_find_extension(path);
    // Extensions compare without case: "Song.WAV" plays as wav. An unknown one returns false and
    // leaves last_played_ as it was; for a known one last_played_ holds the play's own success.
    if (qoWide_same_ascii_nocase(ext, u"wav"))
        last_played_ = play_wav(path, loop, key, short_sound);
    else if (qoWide_same_ascii_nocase(ext, u"rzvoice"))
        last_played_ = play_rzvoice(path, key, short_sound);
    else if (qoWide_same_ascii_nocase(ext, u"rznoise"))
        last_played_ = play_rznoise(path, loop, key, short_sound);
    else if (qoWide_same_ascii_nocase(ext, u"ogg"))
        last_played_ = play_ogg(path, loop, key, short_sound);
    else
        return false;
    return true;
}

bool rezonawinWoice::play_wav(const char16_t* path, bool loop, int key, bool* short_sound) {
    return play(Kind::wav, path, loop, key, short_sound);
}

bool rezonawinWoice::play_rzvoice(const char16_t* path, int key, bool* short_sound) {
    return play(Kind::rzvoice, path, true, key, short_sound);
}

bool rezonawinWoice::play_rznoise(const char16_t* path, bool loop, int key, bool* short_sound) {
    return play(Kind::rznoise, path, loop, key, short_sound);
}

bool rezonawinWoice::play_ogg(const char16_t* path, bool loop, int key, bool* short_sound) {
    return play(Kind::ogg, path, loop, key, short_sound);
}

bool rezonawinWoice::play(Kind kind, const char16_t* path, bool loop, int key, bool* short_sound) {
    if (!ready_ || !path) return false;
    // A voice file needs a positive output_sps_ for tone_ready_envelope below.
    if (kind == Kind::rzvoice && output_sps_ <= 0) return false;
    // The previous preview voice may still read the woice on the stream thread.
    if (!player_->forget_woice(woice_)) return false;

    FILE* file = qoFile_open_r(path);
    if (!file) return false;
    int type = rznaWOICE_PCM;
    switch (kind) {
    case Kind::wav:
        type = rznaWOICE_PCM;
        break;
    case Kind::rzvoice:
        type = rznaWOICE_VOICE;
        break;
    case Kind::rznoise:
        type = rznaWOICE_NOISE;
        break;
    case Kind::ogg:
        type = rznaWOICE_OGGV;
        break;
    }
    const rznaErrorCode code = woice_->read_file_by_type(file, type);
    std::fclose(file);
    if (code != rznaOK) return false;

    char details[160];
    bool is_short = false;
    // Only the first voice is inspected; one lacking the part its kind needs returns false after
    // the woice was already read.
    const rznaVoiceUnit* voice = woice_->get_voice(0);
    switch (kind) {
    case Kind::wav: {
        if (!voice || !voice->pcm) return false;
        const rznaPulse_PCM* pcm = voice->pcm;
        const float seconds = pcm->get_seconds();
        // The details begin with CR LF so they start on the line after the file name, as in "\r\n
        // Stereo\r\n 44100 Hz\r\n 16 bps\r\n 1.50 sec".
        std::snprintf(details, sizeof details, "\r\n %s\r\n %d Hz\r\n %d bps\r\n %0.2f sec",
                      pcm->get_channels() == 1 ? "Mono" : "Stereo", pcm->get_sps(), pcm->get_bps(),
                      static_cast<double>(seconds));
        is_short = seconds < k_short_seconds;
        break;
    }
    case Kind::ogg: {
        if (!voice || !voice->oggv) return false;
        int channels = 0, sps = 0, frames = 0;
        if (!voice->oggv->get_info(&channels, &sps, &frames) || sps <= 0) return false;
        // 66150 frames at 44100 Hz give 1.50 seconds; sps <= 0 was refused above, so no division
        // by zero.
        const float seconds = static_cast<float>(frames) / static_cast<float>(sps);
        std::snprintf(details, sizeof details, "\r\n %s\r\n %d Hz\r\n %0.2f sec",
                      channels == 1 ? "Mono" : "Stereo", sps, static_cast<double>(seconds));
        is_short = seconds < k_short_seconds;
        break;
    }
    case Kind::rznoise: {
        if (!voice || !voice->noise) return false;
        const float seconds = voice->noise->get_seconds();
        std::snprintf(details, sizeof details, "\r\n%0.2f sec", static_cast<double>(seconds));
        is_short = seconds < k_short_seconds;
        break;
    }
    case Kind::rzvoice:
        std::snprintf(details, sizeof details, "\r\n%d voice", woice_->get_voice_num());
        // Voice files always count as short, so short_sound is set for each one played.
        is_short = true;
        break;
    }
    // The info is written before the tone is made ready, so a failure below still leaves the new
    // file's text.
    set_info(path, details);

    if (woice_->tone_ready_sample(builder_) != rznaOK) return false;
    if (kind == Kind::rzvoice && woice_->tone_ready_envelope(output_sps_) != rznaOK) return false;

    VoiceOrder order = VoiceOrder();
    order.woice = woice_;
    order.frequency = frequency_->get_relative(key);
    order.pan = -1;
    order.velocities[0] = order.velocities[1] = -1;
    order.pan_time = -1;
    switch (kind) {
    case Kind::wav:
    case Kind::rznoise:
        // A sound shorter than k_short_seconds loops even unasked, for example a 0.002-second wav;
        // an ogg never loops just for being short.
        order.loop = (loop || is_short) ? 1 : 0;
        break;
    case Kind::ogg:
        order.loop = loop ? 1 : 0;
        break;
    case Kind::rzvoice:
        order.loop = 1;
        break;
    }
    voice_id_ = player_->order_new(&order);
    // short_sound is only set to true, never cleared, so the caller starts it false.
    if (is_short && short_sound) *short_sound = true;
    return true;
}

void rezonawinWoice::set_info(const char16_t* path, const char* details) {
    const char16_t* name = qoPath_find_file_name(path);
    if (!name) name = path;
    constexpr int limit = k_info_size - 1;
    int n = 0;
    for (; name[n] && n < limit; n++)
        info_[n] = name[n];
    // The ASCII details follow the name in the room left: limit + 1 - n units, terminator
    // included.
    n += qoWide_from_ascii(info_ + n, limit + 1 - n, details);
    // A cut never leaves half of a surrogate pair.
    if (n == limit && n > 0 && info_[n - 1] >= 0xD800 && info_[n - 1] <= 0xDBFF) n--;
    info_[n] = 0;
}

bool rezonawinWoice::get_info_text(char16_t* buffer) const {
    if (!ready_ || !buffer) return false;
    int i = 0;
    for (; info_[i]; i++)
        buffer[i] = info_[i];
    buffer[i] = 0;
    return true;
}

bool rezonawinWoice::is_sounding() const {
    // Every play reuses the one woice, so the player's voices on it are the preview's.
    return ready_ && player_->is_woice_sounding(woice_);
}

bool rezonawinWoice::stop(bool immediately) {
    if (!ready_) return false;
    // voice_id_ is -1 before any play and after release.
    return player_->order_stop(voice_id_, immediately);
}
