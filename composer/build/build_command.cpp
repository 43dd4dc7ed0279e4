// File > Output [*.wav]: playback stopped, the options asked and kept, a path asked, the song
// switched to the build's quality while the stream holds it back, the build run with the main
// window hidden, and the stream's quality and voices given back in every case.
#include "composer/app.h"
#include "composer/build/build.h"
#include "composer/project.h"
#include "composer/ui/player_panel.h"
#include "engine/service.h"
#include "framework/base/message_presenter.h"
#include "framework/base/path.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/words.h"

namespace {

constexpr int k_default_sps = 44100;
constexpr int k_default_channels = 2;

// One set of options from the first build to the end of the program.
rzConfig_Build& settings() {
    static rzConfig_Build build(k_default_sps, k_default_channels);
    return build;
}

void warn_tones(rzpWindow* window) {
    local_message_box(window, u"ready tones.", u"error", qoMB_ICONWARNING);
}

// The song at another quality while the build has it: the stream is held off the service, and
// no preview voice reads the voices prepared again.
class BuildQuality {
  public:
    explicit BuildQuality(rzpWindow* window) : window_(window) {}
    ~BuildQuality() {
        if (!held_) return;
        if (switched_) restore();
        if (g_composer.player) g_composer.player->release_song();
    }
    BuildQuality(const BuildQuality&) = delete;
    BuildQuality& operator=(const BuildQuality&) = delete;

    bool switch_to(int channels, int sps) {
        rznaService* s = g_composer.service;
        rezonawinPlayer* player = g_composer.player;
        held_ = true;
        if (player && !player->hold_song()) {
            warn_tones(window_);
            return false;
        }
        s->get_quality(&channels_, &sps_);
        // A preview voice reads the prepared voices: none may while they are prepared again.
        if (player && !player->forget_woice(nullptr)) {
            warn_tones(window_);
            return false;
        }
        switched_ = true;
        if (!s->set_quality(channels, sps) || s->tones_ready() != rznaOK) {
            warn_tones(window_);
            return false;
        }
        return true;
    }

  private:
    // The stream's quality back, with its delays and envelopes prepared for it again.
    void restore() {
        rznaService* s = g_composer.service;
        if (g_composer.player && !g_composer.player->forget_woice(nullptr)) {
            // A voice still sounds from the woices: they are left as they are.
            s->set_quality(channels_, sps_);
            warn_tones(window_);
            return;
        }
        if (!s->set_quality(channels_, sps_) || s->tones_ready() != rznaOK) warn_tones(window_);
    }

    rzpWindow* window_;
    bool held_ = false;
    bool switched_ = false;
    int channels_ = 0;
    int sps_ = 0;
};

bool ask_path(rzpWindow* window, char16_t* path) {
    qoPathDialog* d = g_composer.dialogs[DLG_WAV_BUILD];
    char16_t ext[qoPath_buffer] = {};
    if (!d || !d->get_ext(ext) || !ext[0]) return false;
    char16_t suggestion[qoPath_buffer] = {};
    if (!Project_SuggestOutput(ext, suggestion)) return false;
    const char16_t* name = qoPath_find_file_name(suggestion);
    path[0] = 0;
    return d->dialog_save(window, path, name ? name : suggestion);
}

} // namespace

void Dialog_BuildWav(rzpWindow* window) {
    if (!g_composer.service || !Player_StopAndWait()) return;
    rzConfig_Build& options = settings();
    // A file of another layout resets the options; a missing one leaves them.
    options.load(g_composer.temp);
    if (qoDialog_box(window, "DLG_BUILDOPTION", dlg_BuildOption, reinterpret_cast<intptr_t>(&options)) != 1)
        return;
    if (!options.save(g_composer.temp))
        local_message_box(window, u"Save Build Config.", u"error", qoMB_ICONWARNING);

    BuildJob job;
    job.units_mute = options.units_mute != 0;
    job.fadeout_sec = options.fadeout_sec;
    job.play_sec = options.play_sec;
    job.volume = options.volume;
    job.scope = options.scope == 1 ? 1 : 0;
    job.version = Version_Get(nullptr, nullptr, nullptr, nullptr);
    job.loop = (if_Player_GetFlags() & if_Player_flag_loop) != 0;
    job.service = g_composer.service;
    job.window = window;
    if (!ask_path(window, job.path)) return;
    if (qoOutput_refuse_document_file(window, job.path, g_composer.song_file)) return;

    BuildQuality quality(window);
    if (!quality.switch_to(options.stream.ch_num, options.stream.sps)) return;
    const int shown = rzp_window_get_show_state(window);
    rzpAppWindow_hide(window);
    qoDialog_box(window, "DLG_BUILDPROGRESS", dlg_BuildProgress, reinterpret_cast<intptr_t>(&job));
    if (shown != rzpSHOW_HIDDEN) rzp_window_set_show_state(window, shown);
}
