// Runs the voice editor in-process on a staged installation: a scripted presenter answers its
// boxes and dialogs, the null audio device plays its stream, a manual clock drives its log and
// its frame pacing, and a hook runs on the main thread once the message loop has started.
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
#include "framework/platform/qt/window_ops.h"
#include "framework/ui/window_helpers.h"
#include "scripted_presenter.h"
#include "staged_base.h"
#include "voice_editor/app.h"
#include "voice_editor/ui/panel_set.h"
#include "voice_editor/voice_editor.h"

namespace rztest {

struct VoiceRun {
    // 2021-03-04 05:06:07 UTC: the log's file and line times come from it.
    static constexpr int64_t k_wall = 1614834367;
    qoManualClock clock{k_wall, 1000};
    StagedBase base{{"data_common", "data_rzv"}, "temp_rzv"};
    ScriptedPresenter presenter;
    rzpNullAudioDevice device;
    // The sound output the run plays through: the null device, or null for the one RZ_AUDIO
    // names.
    rzpAudioDevice* output = &device;
    std::function<void()> in_loop;
    bool hook_ran = false;
    // Milliseconds the frame pacing slept on the manual clock.
    uint64_t slept_ms = 0;

    // manual: the audio device moves only when the test steps it.
    explicit VoiceRun(bool manual = false) : device(manual) {
        qoClock_set(&clock);
        qoMessage_set_presenter(&presenter);
        rzuiPanelSet_set_sleep(sleep_on_clock, this);
    }
    ~VoiceRun() {
        rzuiPanelSet_set_sleep(nullptr, nullptr);
        qoMessage_set_presenter(nullptr);
        qoClock_set(nullptr);
        voice_editor_set_loop_hook(nullptr, nullptr);
    }

    static void sleep_on_clock(uint32_t ms, void* user) {
        auto* self = static_cast<VoiceRun*>(user);
        self->clock.advance_ms(ms);
        self->slept_ms += ms;
    }

    static void hook(void* user) {
        auto* self = static_cast<VoiceRun*>(user);
        self->hook_ran = true;
        if (self->in_loop) self->in_loop();
    }

    // Starts the voice editor with the arguments; the hook (when set) runs in its loop and must
    // end it, else the window is closed after it.
    int run(const std::vector<std::string>& args = {}) {
        std::vector<std::string> all{"rzvoice"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        voice_editor_set_loop_hook(hook, this);
        return voice_editor_main(static_cast<int>(all.size()), argv.data(), output);
    }

    static std::u16string title() {
        char16_t buf[300];
        const int n = rzp_window_get_text(g_voice.window, buf, 300);
        return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
    }
    static std::u16string menu_text(rzpMenu* menu, int position) {
        char16_t buf[300];
        const int n = rzp_menu_get_text(menu, position, buf, 300);
        return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
    }
    // Quits as the user does, by the menu.
    static void quit() { rzp_menu_choose(g_voice.menu, 40000); }
    // The same, dropping a changed voice: the save question it asks is answered No.
    void quit_dropping_changes() {
        if (g_voice.title_mark && g_voice.title_mark->is_set()) presenter.answers.push_back(qoID_NO);
        quit();
    }
};

} // namespace rztest
