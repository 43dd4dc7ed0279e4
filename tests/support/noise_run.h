// Runs the noise designer in-process on a staged installation: a scripted presenter answers its
// boxes and dialogs, the null audio device plays its stream, and a hook runs on the main thread
// once the message loop has started.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/base/clock.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/menu.h"
#include "framework/platform/qt/window_handle.h"
#include "noise_designer/app.h"
#include "noise_designer/design_window.h"
#include "noise_designer/noise_designer.h"
#include "scripted_presenter.h"
#include "staged_base.h"

namespace rztest {

struct NoiseRun {
    // 2021-03-04 05:06:07 UTC: the log's file and line times come from it.
    static constexpr int64_t k_wall = 1614834367;
    qoManualClock clock{k_wall, 1000};
    StagedBase base{{"data_common", "data_rzn"}, "temp_rzn"};
    ScriptedPresenter presenter;
    rzpNullAudioDevice device;
    // The device the noise designer plays on; null: the one RZ_AUDIO names, as a user's start has.
    rzpAudioDevice* output = &device;
    std::function<void()> in_loop;
    bool hook_ran = false;

    // manual: the audio device moves only when the test steps it.
    explicit NoiseRun(bool manual = false) : device(manual) {
        qoClock_set(&clock);
        qoMessage_set_presenter(&presenter);
    }
    ~NoiseRun() {
        qoMessage_set_presenter(nullptr);
        qoClock_set(nullptr);
        noise_designer_set_loop_hook(nullptr, nullptr);
    }

    static void hook(void* user) {
        auto* self = static_cast<NoiseRun*>(user);
        self->hook_ran = true;
        if (self->in_loop) self->in_loop();
    }

    // Starts the noise designer with the arguments; the hook (when set) runs in its loop and
    // must end it, else the window is closed after it.
    int run(const std::vector<std::string>& args = {}) {
        std::vector<std::string> all{"rznoise"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        noise_designer_set_loop_hook(hook, this);
        return noise_designer_main(static_cast<int>(all.size()), argv.data(), output);
    }

    static std::u16string title();
    static std::u16string menu_text(rzpMenu* menu, int position);
    // Quits as the user does, by the menu.
    static void quit() { rzp_menu_choose(g_noise.menu, 40000); }
    // The same, dropping a changed design: the save question it asks is answered No.
    void quit_dropping_changes() {
        if (NoiseDesign_IsChanged()) presenter.answers.push_back(qoID_NO);
        quit();
    }
};

inline std::u16string NoiseRun::title() {
    char16_t buf[300];
    const int n = rzp_window_get_text(g_noise.window, buf, 300);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

inline std::u16string NoiseRun::menu_text(rzpMenu* menu, int position) {
    char16_t buf[300];
    const int n = rzp_menu_get_text(menu, position, buf, 300);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

} // namespace rztest
