// Runs the composer in-process on a staged installation: a scripted presenter answers its
// boxes and dialogs, the null audio device plays its stream, and a hook runs on the main thread
// once the message loop has started.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "built_paths.h"
#include "composer/app.h"
#include "composer/composer.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/menu.h"
#include "scripted_presenter.h"
#include "staged_base.h"

namespace rztest {

// The demo song the program ships, in the source tree: copy it before anything may save it.
inline std::filesystem::path shipped_demo_song() {
    return std::filesystem::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop";
}

struct ComposerRun {
    StagedBase base;
    ScriptedPresenter presenter;
    rzpNullAudioDevice device;
    // The device the composer plays on; null: the one RZ_AUDIO names, as a user's start has.
    rzpAudioDevice* output = &device;
    std::function<void()> in_loop;
    bool hook_ran = false;

    // manual: the audio device moves only when the test steps it.
    explicit ComposerRun(bool manual = false) : device(manual) { qoMessage_set_presenter(&presenter); }
    ~ComposerRun() {
        qoMessage_set_presenter(nullptr);
        composer_set_loop_hook(nullptr, nullptr);
    }

    static void hook(void* user) {
        auto* self = static_cast<ComposerRun*>(user);
        self->hook_ran = true;
        if (self->in_loop) self->in_loop();
        // A failed assertion left the hook before it closed the composer: close it here, or
        // its loop would run on until the test's time-out.
        if (::testing::Test::HasFatalFailure()) {
            self->presenter.answer = qoID_NO;
            close();
        }
    }

    // Starts the composer with the arguments; the hook (when set) runs in its loop and must end
    // it (after a failed assertion the composer is closed for it).
    int run(const std::vector<std::string>& args = {}) {
        std::vector<std::string> all{"rzkalidor"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        composer_set_loop_hook(hook, this);
        return composer_main(static_cast<int>(all.size()), argv.data(), output);
    }

    static std::u16string title() {
        char16_t buf[300];
        const int n = rzp_window_get_text(g_composer.window, buf, 300);
        return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
    }
    static std::u16string menu_text(rzpMenu* menu, int position) {
        char16_t buf[300];
        const int n = rzp_menu_get_text(menu, position, buf, 300);
        return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
    }
    // Closes the composer as the user does (no save is asked when nothing changed).
    static void close() { rzp_menu_choose(g_composer.menu, 40001); }
};

// Closes the composer as the user does when the loop's body leaves it, however the body ended.
struct ComposerClosedAfter {
    ~ComposerClosedAfter() {
        QCoreApplication::processEvents();
        ComposerRun::close();
    }
};

inline std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace rztest
