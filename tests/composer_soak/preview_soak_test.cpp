// A looping preview held from the fake MIDI keyboard while the song's voices are freed, read
// again and prepared again: a load, a voice reloaded, a voice removed, a new project, an edit
// undone, with the stream running on the real-time null device. Each step presses the key
// again so a preview reads the voices that step replaces; the sanitizers watch the stream
// thread.
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "built_paths.h"
#include "composer/current.h"
#include "composer/edit.h"
#include "composer/preview.h"
#include "composer/project.h"
#include "composer/undo.h"
#include "composer/voices.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/midi_in.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/window_helpers.h"
#include "composer_run.h"
#include "scripted_dialogs.h"
#include "song_generator.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;

void pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

TEST(PreviewSoak, ALoopingHeldKeyOutlivesEveryChangeOfTheSongsVoices) {
    rzpMidiFake midi;
    ASSERT_TRUE(midi.add_port("Keyboard 24:0"));
    composer_set_midi_backend(&midi);
    ComposerRun c;
    const fs::path demo = c.base / "demo.rzkop";
    fs::copy_file(fs::path(RZ_SOURCE_DIR) / "resources" / "demo" / "demo.rzkop", demo);
    fs::create_directories(c.base / "my_material");
    {
        const std::vector<uint8_t> w = rztest::wav_file(rztest::ramp_frames(20000, -9000, 9000), 1, 44100);
        std::ofstream(c.base / "my_material" / "new.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
    }
    int rounds = 0;
    auto body = [&] {
        {
            rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
            config.load_all();
            std::memset(config.midi.device_name, 0, sizeof config.midi.device_name);
            std::memcpy(config.midi.device_name, u"Keyboard", sizeof u"Keyboard");
            config.save_all();
        }
        rzpAppWindow_send_message(g_composer.window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        c.presenter.answer = qoID_OK;
        c.presenter.driver = [](void* owner, const char* name, qoDialogProc proc, intptr_t param,
                                const rztest::ScriptedPresenter::DialogAct& act) -> intptr_t {
            if (std::strcmp(name, "DLG_YESNO") == 0) return 1;
            return rztest::run_dialog_script(owner, name, proc, param, act);
        };
        // Presses the key again (a new preview of the current unit's voice, looping) and lets
        // the stream play it for a while.
        auto hold = [&] {
            const uint8_t off[3] = {0x80, 69, 0}, on[3] = {0x90, 69, 100};
            midi.inject("Keyboard 24:0", off, 3);
            pump(20);
            KeyHear_Update();
            // Written only on a woice no preview has played yet: a woice held before already
            // loops, and its last preview may still be read by the stream thread.
            if (const rznaWoice* w = g_composer.service->woice_get(0)) {
                uint32_t& flags = const_cast<rznaWoice*>(w)->get_voice_writable(0)->voice_flags;
                if (!(flags & rznaVOICE_FLAG_LOOP)) flags |= rznaVOICE_FLAG_LOOP;
            }
            midi.inject("Keyboard 24:0", on, 3);
            pump(20);
            KeyHear_Update();
            pump(60);
            ++rounds;
        };
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(LoadProject(g_composer.window, demo.u16string().c_str(), nullptr, nullptr));
            Unit_Select(0, true);
            hold();
            ASSERT_TRUE(LoadProject(g_composer.window, demo.u16string().c_str(), nullptr, nullptr));
            hold();
            c.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                                   const std::u16string p =
                                                       (c.base / "my_material" / "new.wav").u16string();
                                                   rzp_dlg_user_pick(d, 1002, p.c_str());
                                                   rzp_dlg_user_click(d, IDOK);
                                               }});
            Woice_Reload(0);
            hold();
            c.presenter.dialog_acts.push_back({"DLG_YESNO", {}});
            ASSERT_TRUE(Woice_Remove(0));
            hold();
            ASSERT_GT(Edit_Clear(0, 1 << 20), 0);
            hold();
            ASSERT_TRUE(Cmd_Undo());
            hold();
            c.presenter.dialog_acts.push_back({"DLG_YESNO", {}});
            g_composer.title_mark->clear();
            ASSERT_TRUE(Project_Initialize(g_composer.window));
            hold();
        }
    };
    c.in_loop = [&] {
        body();
        const uint8_t off[3] = {0x80, 69, 0};
        midi.inject("Keyboard 24:0", off, 3);
        pump(20);
        KeyHear_Update();
        c.presenter.answers.clear();
        c.presenter.answer = qoID_NO;
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
    EXPECT_EQ(rounds, 3 * 7);
    composer_set_midi_backend(nullptr);
}

} // namespace
