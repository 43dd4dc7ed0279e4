#include <atomic>

#include "framework/platform/os/spawn.h"
#include "framework/base/message_presenter.h"
#include "framework/ui/device_config.h"
#include "framework/ui/words.h"

namespace {

struct Mixer {
    const char* program;
    const char* argument;
};

// PulseAudio's mixer first, then PipeWire's, then the GNOME settings page; the desktop a
// user runs decides which of them is installed.
const Mixer k_mixers[] = {
    {"pavucontrol", nullptr},
    {"pwvucontrol", nullptr},
    {"gnome-control-center", "sound"},
};

bool spawn_detached(const char* program, const char* argument, void*) {
    return rzp_spawn(program, argument, false, nullptr);
}

std::atomic<rzMixerLauncher> g_launcher{nullptr};
std::atomic<void*> g_launcher_user{nullptr};

} // namespace

void open_volume_mixer_set_launcher(rzMixerLauncher launcher, void* user) {
    g_launcher_user.store(user);
    g_launcher.store(launcher);
}

bool open_volume_mixer(rzpWindow* /*window*/) {
    rzMixerLauncher launch = g_launcher.load();
    void* user = g_launcher_user.load();
    if (!launch) launch = spawn_detached;
    for (const Mixer& m : k_mixers)
        if (launch(m.program, m.argument, user)) return true;
    return false;
}

const char16_t k_no_volume_mixer_text[] =
    u"No volume mixer was found.\r\n(pavucontrol, pwvucontrol, gnome-control-center)";

// The framework's own words: both programs show them, so neither program's table holds them.
constexpr char16_t k_no_volume_mixer_japanese[] =
    u"音量ミキサーが見つかりませんでした\r\n(pavucontrol, pwvucontrol, gnome-control-center)";

void open_volume_mixer_or_say(rzpWindow* window) {
    if (open_volume_mixer(window)) return;
    local_message_box(window, local_is_japanese() ? k_no_volume_mixer_japanese : k_no_volume_mixer_text,
                      u"error", qoMB_OK | qoMB_ICONWARNING);
}
