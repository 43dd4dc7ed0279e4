// Every command of the main menu reaches its action, seen in what it does (a dialog, a file
// dialog, a started mixer, an emptied song); ids the table does not list do nothing; a change
// of the device list reopens the MIDI input; the panic item silences every preview voice at
// the output.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "composer/app.h"
#include "composer/composer.h"
#include "composer/history.h"
#include "composer/preview.h"
#include "composer/voices.h"
#include "composer_run.h"
#include "engine/service.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/app_window.h"
#include "framework/ui/device_config.h"
#include "framework/ui/win_messages.h"
#include "loudness.h"
#include "song_generator.h"

namespace {

using rztest::ComposerRun;

// Each dialog command opens its template through the presenter, with its parameter (the
// event-volume dialog's mode; the settings object, not compared, for the configuration and the
// build options).
struct ToDialog {
    int id;
    const char* name;
    intptr_t param;
};

constexpr intptr_t k_any = -1;
const ToDialog k_to_dialogs[] = {
    {40003, "DLG_ABOUT", 0},           {40024, "DLG_COPYMEAS", 0},    {40025, "DLG_PROPERTY", 0},
    {40036, "DLG_CONFIG", k_any},      {40043, "DLG_EVENTVOLUME", 1}, {40044, "DLG_EVENTVOLUME", 4},
    {40057, "DLG_EVENTVOLUME", 3},     {40058, "DLG_EVENTVOLUME", 2}, {40045, "DLG_SCOPE", 0},
    {40033, "DLG_BUILDOPTION", k_any},
};

struct ToFileDialog {
    int id;
    bool save;
    const char16_t* extension;
};

const ToFileDialog k_file_dialogs[] = {
    {40016, false, u"rzkop"},
    {40017, true, u"rzkop"},
    {40027, true, u"rzkop"},
    {40038, true, u"rztune"},
};

// The MIDI ports the composer sees, and the mixers it asked for.
rzpMidiFake g_midi;
std::vector<std::string> g_mixers;

bool record_mixer(const char* program, const char*, void*) {
    g_mixers.push_back(program);
    return true;
}

TEST(ComposerCommands, EachMenuCommandReachesItsAction) {
    // A repeated run starts afresh: no port or mixer of the last one.
    for (const char* port : {"Keyboard 24:0", "Keyboard 28:0"})
        g_midi.remove_port(port);
    g_mixers.clear();
    ASSERT_TRUE(g_midi.add_port("Keyboard 24:0"));
    composer_set_midi_backend(&g_midi);
    open_volume_mixer_set_launcher(record_mixer, nullptr);
    ComposerRun c;
    // Dialogs are cancelled, but the yes/no question is answered yes.
    intptr_t param = 0;
    c.presenter.driver = [&param](void*, const char* name, qoDialogProc, intptr_t p,
                                  const auto&) -> intptr_t {
        param = p;
        return std::string(name) == "DLG_YESNO" ? 1 : 0;
    };
    c.in_loop = [&] {
        rzpMenu* menu = g_composer.menu;
        for (const ToDialog& row : k_to_dialogs) {
            SCOPED_TRACE(row.id);
            c.presenter.dialog_acts.push_back({row.name, {}});
            const size_t opened = c.presenter.dialogs.size();
            // The scope dialog has no menu item; its command still runs it.
            if (row.id == 40045)
                ASSERT_TRUE(Main_OnCommand(g_composer.window, row.id));
            else
                ASSERT_TRUE(rzp_menu_choose(menu, row.id));
            ASSERT_EQ(c.presenter.dialogs.size(), opened + 1);
            EXPECT_EQ(c.presenter.dialogs.back(), row.name);
            if (row.param != k_any) {
                EXPECT_EQ(param, row.param);
            }
        }
        // The volume mixer: the first program of the list that starts, and a word when none does.
        size_t boxes = c.presenter.shown.size();
        ASSERT_TRUE(rzp_menu_choose(menu, 40034));
        ASSERT_EQ(g_mixers.size(), 1u);
        EXPECT_EQ(g_mixers[0], "pavucontrol");
        EXPECT_EQ(c.presenter.shown.size(), boxes);
        open_volume_mixer_set_launcher([](const char*, const char*, void*) { return false; }, nullptr);
        c.presenter.answers.push_back(qoID_OK);
        ASSERT_TRUE(rzp_menu_choose(menu, 40034));
        ASSERT_EQ(c.presenter.shown.size(), boxes + 1);
        EXPECT_EQ(c.presenter.shown.back().text, k_no_volume_mixer_text);
        open_volume_mixer_set_launcher(record_mixer, nullptr);
        for (const ToFileDialog& row : k_file_dialogs) {
            SCOPED_TRACE(row.id);
            const size_t before = c.presenter.files.size();
            c.presenter.file_answers.push_back(std::nullopt);
            ASSERT_TRUE(rzp_menu_choose(menu, row.id));
            ASSERT_EQ(c.presenter.files.size(), before + 1);
            EXPECT_EQ(c.presenter.files.back().save, row.save);
            EXPECT_EQ(c.presenter.files.back().extension, row.extension);
        }

        // A new project, once confirmed, empties the song.
        ASSERT_TRUE(g_composer.service->unit_add());
        ASSERT_EQ(g_composer.service->unit_num(), 1);
        c.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow*) {}});
        ASSERT_TRUE(rzp_menu_choose(menu, 40021));
        ASSERT_FALSE(c.presenter.dialogs.empty());
        EXPECT_EQ(c.presenter.dialogs.back(), "DLG_YESNO");
        EXPECT_EQ(g_composer.service->unit_num(), 0);

        // A history entry loads its file; one that has gone is reported and removed.
        g_composer.history->add(u"/nowhere/gone.rzkop");
        c.presenter.answers.push_back(qoID_OK);
        boxes = c.presenter.shown.size();
        ASSERT_TRUE(rzp_menu_choose(menu, 40047));
        ASSERT_EQ(c.presenter.shown.size(), boxes + 1);
        EXPECT_EQ(c.presenter.shown.back().text,
                  u"Can't open /nowhere/gone.rzkop.\r\nNo such file or directory");
        EXPECT_EQ(g_composer.history->count(), 0);

        // Ids the table does not list do nothing.
        for (int id : {40002, 40059, 40070, 40071})
            EXPECT_FALSE(Main_OnCommand(g_composer.window, id)) << id;
        EXPECT_FALSE(rzp_menu_choose(menu, 40059));

        // A changed device list reads the settings again and reopens the stored device, which
        // came back under new port numbers; other device notices leave it as it is.
        {
            rzDeviceConfig config(g_composer.temp, 44100, 2, 0.1f);
            config.load_all();
            std::memset(config.midi.device_name, 0, sizeof config.midi.device_name);
            std::memcpy(config.midi.device_name, u"Keyboard", sizeof u"Keyboard");
            ASSERT_TRUE(config.save_all());
        }
        const uint8_t note[3] = {0x90, 60, 100};
        EXPECT_EQ(g_midi.inject("Keyboard 24:0", note, 3), 0) << "not open before the notice";
        rzpAppWindow_send_message(g_composer.window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        EXPECT_EQ(g_midi.inject("Keyboard 24:0", note, 3), 1);
        ASSERT_TRUE(g_midi.remove_port("Keyboard 24:0"));
        ASSERT_TRUE(g_midi.add_port("Keyboard 28:0"));
        rzpAppWindow_send_message(g_composer.window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
        EXPECT_EQ(g_midi.inject("Keyboard 28:0", note, 3), 0) << "only a changed list reopens";
        rzpAppWindow_send_message(g_composer.window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        EXPECT_EQ(g_midi.inject("Keyboard 28:0", note, 3), 1);

        ASSERT_TRUE(rzp_menu_choose(menu, 40001));
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
    composer_set_midi_backend(nullptr);
    open_volume_mixer_set_launcher(nullptr, nullptr);
}

TEST(ComposerCommands, ThePanicItemSilencesEveryPreviewVoice) {
    ComposerRun c;
    rztest::Loudness heard;
    heard.attach(c.device);
    c.in_loop = [&] {
        // Two voices of ten seconds, each previewed twice, with nothing else sounding.
        for (int v = 0; v < 2; ++v) {
            const std::string name = "long" + std::to_string(v) + ".wav";
            std::ofstream out(c.base / name, std::ios::binary);
            const std::vector<uint8_t> bytes = rztest::wav_file(
                rztest::constant_frames(441000, static_cast<int16_t>(3000 + 2000 * v)), 1, 44100);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            out.close();
            ASSERT_TRUE(Woice_AddFile(g_composer.window, (c.base / name).u16string().c_str()));
        }
        for (int v : {0, 1, 0, 1})
            ASSERT_GT(Preview_NewWoiceVoice(v), 0);
        ASSERT_TRUE(rztest::pump_until([&] { return heard.sounding(); }, 3000)) << "they sound";
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40072));
        EXPECT_TRUE(heard.falls_silent(*g_composer.player, c.device)) << "the panic silences them all";
        c.presenter.answer = qoID_NO;
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.hook_ran);
}

} // namespace
