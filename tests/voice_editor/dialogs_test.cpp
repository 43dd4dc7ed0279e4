// The voice editor's About and Config dialogs in the running program, played by the scripted
// presenter with a fake MIDI back end: the buffer limits, the MIDI list with and without ports,
// defaults and cancel, the About text, the Japanese control texts; the Config command restarting
// the stream at a new rate with the voice prepared at it, and bringing the old settings back when
// the stream will not start; the text commands (Output text and a dropped ".txt").
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/woice.h"
#include "framework/base/file2.h"
#include "framework/base/tool_io.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/words.h"
#include "dialog_fit.h"
#include "scripted_dialogs.h"
#include "voice_editor/dialogs.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_fixtures.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::VoiceRun;

constexpr int kVdBuffer = 1029;
constexpr int kVdTuning = 1032;
constexpr int kVdChannels = 1026;
constexpr int kVdRate = 1027;
constexpr int kVdMidi = 1049;
constexpr int kVdVelocity = 1047;
constexpr int kVdDefault = 1034;

std::u16string vd_text(rzpWindow* dialog, int id) {
    char16_t buf[200];
    const int n = rzp_window_get_text(id ? rzp_dlg_item(dialog, id) : dialog, buf, 200);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

// Replaces a control's text the way typing would. Because ASSERT_TRUE sits inside a void helper, a
// failure returns only from this helper, and the script goes on clicking.
void vd_type(rzpWindow* dialog, int id, const char16_t* t) {
    ASSERT_TRUE(rzp_window_set_text(rzp_dlg_item(dialog, id), t));
}

// Fills a fixed name field. Every unit is cleared first, so the name ends in zeros and nothing
// from an earlier name is left behind. The name is then copied up to its terminator.
void vd_set_name(char16_t* block, const char16_t* name) {
    for (int i = 0; i < rzConfig_NAME_UNITS; i++)
        block[i] = 0;
    for (int i = 0; name[i]; i++)
        block[i] = name[i];
}

// A voice editor run with the scripted dialogs and a fake MIDI back end of the given ports.
struct VdRun : VoiceRun {
    // The fake MIDI back end. The ports added in the constructor are what the config dialog lists.
    rzpMidiFake midi;
    // Installs the fake back end for this run and sends every dialog through run_dialog_script,
    // which plays the acts queued by act() on dialogs opened from the matching template name.
    explicit VdRun(std::initializer_list<const char*> ports = {}) {
        for (const char* p : ports)
            midi.add_port(p);
        voice_editor_set_midi_backend(&midi);
        presenter.driver = rztest::run_dialog_script;
    }
    // Removes the back end, so nothing reaches this object after it is destroyed.
    ~VdRun() { voice_editor_set_midi_backend(nullptr); }
    // Appends a scripted action to dialog_acts, paired with the name of the dialog template it is
    // meant for.
    void act(const char* name, rztest::ScriptedPresenter::DialogAct a) {
        presenter.dialog_acts.push_back({name, std::move(a)});
    }
    // The file where the stream settings are saved, under the run's temporary folder. The tests
    // compare its bytes before and after a dialog.
    fs::path stream_file() const { return base.temp() / "rezona-config" / "strm_operate.conf"; }
    // Settings stored before the run starts, as a previous run left them.
    void store(const std::function<void(rzDeviceConfig&)>& change) {
        // The folder must exist before the config file is set up in it. Whatever is already saved
        // is loaded before the change is applied, so fields the lambda leaves alone keep their
        // current values.
        fs::create_directories(base.temp());
        qoFile2 temp;
        ASSERT_TRUE(temp.init(u"temp_rzv", true));
        rzDeviceConfig config(&temp, 44100, 2, 0.03f);
        config.load_all();
        change(config);
        ASSERT_TRUE(config.save_all());
    }
    struct Stored {
        rzConfig_Stream stream;
        rzConfig_MIDI midi;
    };
    // Reads back what is saved in the settings folder, with the same constructor values as
    // elsewhere, to check what OK or a failed restart left on disk.
    static Stored stored() {
        rzDeviceConfig config(GetSettingsFolder(), 44100, 2, 0.03f);
        config.load_all();
        return {config.stream, config.midi};
    }
};

TEST(VoiceConfigDialog, BufferSecondsOutsideTheLimitsKeepTheDialogOpen) {
    // Each case gives the text typed as the buffer length, whether OK should close the dialog, and
    // the seconds the config should then hold.
    struct Case {
        const char16_t* typed;
        bool accepted;
        float seconds;
    };
    // 0.005 and 1.5 lie outside the limits, 0.01 and 1.00 sit exactly on them, and x is not a
    // number.
    const std::vector<Case> cases = {{u"0.005", false, 0},
                                     {u"1.5", false, 0},
                                     {u"0.01", true, 0.01f},
                                     {u"1.00", true, 1.0f},
                                     {u"x", false, 0}};
    VdRun v;
    std::vector<bool> ended;
    std::vector<float> taken;
    v.in_loop = [&] {
        // One config object is shared by all cases and passed to dlg_Config by address as the
        // dialog parameter. An accepted dialog writes the typed seconds into it.
        rzDeviceConfig config(GetSettingsFolder(), 44100, 2, 0.03f);
        for (const Case& c : cases) {
            // Clicks button 1 and records whether the dialog ended. A refused value leaves the
            // dialog open, so button 2 closes it and the next case opens a fresh dialog.
            v.act("DLG_CONFIG", [&](rzpWindow* d) {
                vd_type(d, kVdBuffer, c.typed);
                rzp_dlg_user_click(d, 1);
                ended.push_back(rzp_dlg_is_ended(d, nullptr));
                if (!ended.back()) rzp_dlg_user_click(d, 2);
            });
            qoDialog_box(g_voice.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
            // Recorded after every dialog, but only accepted cases are checked against their
            // expected seconds.
            taken.push_back(config.stream.buffer_sec);
        }
        VoiceRun::quit();
    };
    // Every message box is answered OK. Each refused value must show exactly one box, which the
    // count check below relies on.
    v.presenter.answer = qoID_OK;
    EXPECT_EQ(v.run(), 0);
    ASSERT_EQ(ended.size(), cases.size());
    int refused = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ended[i], cases[i].accepted);
        if (cases[i].accepted)
            EXPECT_EQ(taken[i], cases[i].seconds);
        else
            refused++;
    }
    // The three refused cases give three boxes. The first box, raised by 0.005, carries the limits
    // text.
    ASSERT_EQ(static_cast<int>(v.presenter.shown.size()), refused);
    EXPECT_EQ(v.presenter.shown[0].text, u"Sound Buffer :\r\nmin 0.01sec / max 1.00sec");
    EXPECT_EQ(v.presenter.shown[0].caption, u"error");
    EXPECT_EQ(v.presenter.shown[0].style, static_cast<unsigned>(qoMB_OK));
}

TEST(VoiceConfigDialog, WithoutPortsTheListShowsTheStoredNameAndOkKeepsIt) {
    VdRun v;
    // A name saved as if by a previous run; no port of that name exists in this run.
    v.store([](rzDeviceConfig& c) { vd_set_name(c.midi.device_name, u"Gone Keys"); });
    bool enabled = true;
    std::u16string shown;
    std::u16string kept;
    v.in_loop = [&] {
        v.act("DLG_CONFIG", [&](rzpWindow* d) {
            // With no ports, the MIDI control is disabled but still shows the saved name.
            enabled = rzp_window_is_enabled(rzp_dlg_item(d, kVdMidi));
            shown = vd_text(d, kVdMidi);
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_voice.menu, 40004);
        // Read after the dialog has closed, so it reflects what OK saved. The name survives
        // instead of being blanked because the list is empty.
        kept = VdRun::stored().midi.device_name;
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(shown, u"Gone Keys");
    EXPECT_EQ(kept, u"Gone Keys");
    EXPECT_TRUE(v.presenter.shown.empty());
}

TEST(VoiceConfigDialog, ShowsTheStoredSettingsAndAVanishedDeviceSelectsTheFirst) {
    struct Case {
        const char16_t* stored;
        std::u16string selected;
    };
    // The ports carry a trailing suffix that the list does not show. A saved name that is still
    // present is selected, and one that has vanished falls back to the first entry, Keyboard.
    const Case cases[] = {{u"Synth:Synth MIDI 1", u"Synth:Synth MIDI 1"}, {u"Gone Keys", u"Keyboard"}};
    for (const Case& c : cases) {
        // Narrows each UTF-16 unit to a char, which is exact for these ASCII names.
        SCOPED_TRACE(std::string(c.selected.begin(), c.selected.end()));
        VdRun v({"Keyboard 24:0", "Synth:Synth MIDI 1 28:0"});
        // Each saved value differs from the defaults, so the checks show that the dialog really
        // loaded it.
        v.store([&](rzDeviceConfig& s) {
            s.stream.ch_num = 1;
            s.stream.sps = 22050;
            s.stream.buffer_sec = 0.25f;
            vd_set_name(s.midi.device_name, c.stored);
            s.midi.use_velocity = 0;
            s.midi.key_tuning = 1.5f;
        });
        std::vector<std::u16string> texts;
        std::vector<int> selections;
        std::u16string kept;
        v.in_loop = [&] {
            v.act("DLG_CONFIG", [&](rzpWindow* d) {
                // The buffer shows 0.25 as saved, the tuning shows four decimals (1.5000), and the
                // MIDI control shows the selected port name.
                for (int id : {kVdBuffer, kVdTuning, kVdMidi})
                    texts.push_back(vd_text(d, id));
                // ch_num 1 selects channel entry 0, 22050 selects rate entry 1, and use_velocity 0
                // leaves the velocity box unchecked, giving {0, 1, 0}.
                for (int id : {kVdChannels, kVdRate})
                    selections.push_back(rzp_combo_selection(rzp_dlg_item(d, id)));
                selections.push_back(rzp_control_get_check(rzp_dlg_item(d, kVdVelocity)) ? 1 : 0);
                rzp_dlg_user_click(d, 1);
            });
            rzp_menu_choose(g_voice.menu, 40004);
            kept = VdRun::stored().midi.device_name;
            VoiceRun::quit();
        };
        EXPECT_EQ(v.run(), 0);
        EXPECT_EQ(texts, (std::vector<std::u16string>{u"0.25", u"1.5000", c.selected}));
        EXPECT_EQ(selections, (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(kept, c.selected) << "Ok stores what the list shows";
    }
}

TEST(VoiceConfigDialog, DefaultThenCancelSavesNothing) {
    VdRun v({"Keyboard 24:0"});
    v.store([](rzDeviceConfig& s) {
        s.stream.sps = 11025;
        s.stream.buffer_sec = 0.5f;
        s.midi.key_tuning = 2.0f;
    });
    // The saved stream file is captured byte for byte, so the test can show that Cancel leaves it
    // untouched.
    const std::string before = rztest::read_file(v.stream_file());
    std::vector<std::u16string> defaults;
    int rate = -1;
    bool streaming = false;
    int sps = 0;
    v.in_loop = [&] {
        v.act("DLG_CONFIG", [&](rzpWindow* d) {
            // Default refills the fields without closing the dialog, and the values are read back
            // before button 2 discards them.
            rzp_dlg_user_click(d, kVdDefault);
            defaults = {vd_text(d, kVdBuffer), vd_text(d, kVdTuning)};
            rate = rzp_combo_selection(rzp_dlg_item(d, kVdRate));
            rzp_dlg_user_click(d, 2);
        });
        // After a cancel, Dialog_Config returns false and the stream keeps running at its earlier
        // rate.
        EXPECT_FALSE(Dialog_Config(g_voice.window));
        streaming = g_voice.player->is_streaming();
        sps = g_voice.document->stream_sps();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(defaults, (std::vector<std::u16string>{u"0.03", u"1.0000"}));
    EXPECT_EQ(rate, 2) << "44100 Hz";
    EXPECT_EQ(rztest::read_file(v.stream_file()), before);
    EXPECT_TRUE(streaming);
    EXPECT_EQ(sps, 11025) << "the stream runs on as it was";
}

TEST(VoiceConfigCommand, RestartsTheStreamAtTheNewRateWithTheVoicePreparedAtIt) {
    VdRun v({"Keyboard 24:0"});
    int sps = 0, channels = 0, release = 0;
    float seconds = 0;
    bool streaming = false;
    std::optional<VdRun::Stored> kept;
    v.in_loop = [&] {
        v.act("DLG_CONFIG", [&](rzpWindow* d) {
            // Channel entry 0 and rate entry 1 give 1 channel at 22050 Hz, as checked below.
            rzp_dlg_user_select(d, kVdChannels, 0);
            rzp_dlg_user_select(d, kVdRate, 1);
            vd_type(d, kVdBuffer, u"0.05");
            rzp_dlg_user_select(d, kVdMidi, 0);
            rzp_control_set_check(rzp_dlg_item(d, kVdVelocity), false);
            vd_type(d, kVdTuning, u"1.25");
            rzp_dlg_user_click(d, 1);
        });
        // OK makes Dialog_Config return true once the stream has restarted at the new quality.
        EXPECT_TRUE(Dialog_Config(g_voice.window));
        g_voice.player->get_quality(&channels, &sps, &seconds);
        streaming = g_voice.player->is_streaming();
        // release_samples of instance 0 shows the voice was prepared again at the new rate: 1 ms
        // at 22050 Hz is 22.05 samples, which becomes 22.
        release = g_voice.document->woice()->get_instance(0)->release_samples;
        // Read from the settings folder after OK, so these are the saved values and not only the
        // ones in memory.
        kept = VdRun::stored();
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_TRUE(v.presenter.shown.empty());
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(sps, 22050);
    EXPECT_FLOAT_EQ(seconds, 0.05f);
    EXPECT_TRUE(streaming);
    EXPECT_EQ(release, 22) << "the release of 1 ms at 22050 Hz";
    ASSERT_TRUE(kept);
    // MIDI entry 0 is Keyboard, the only port, and it is saved without its suffix.
    EXPECT_EQ(std::u16string(kept->midi.device_name), u"Keyboard");
    EXPECT_EQ(kept->midi.use_velocity, 0);
    EXPECT_EQ(kept->midi.key_tuning, 1.25f);
    EXPECT_EQ(kept->stream.sps, 22050);
}

TEST(VoiceConfigCommand, AStreamThatWillNotStartGetsTheOldSettingsBackSavedAndRunning) {
    VdRun v;
    int sps = 0, channels = 0, release = 0;
    bool streaming = false;
    std::string saved;
    v.presenter.answer = qoID_OK;
    v.in_loop = [&] {
        // The fake audio device is set to fail on stream start before the dialog applies the new
        // settings.
        v.device.inject_fault(rzpNullAudioDevice::FAULT_START);
        v.act("DLG_CONFIG", [&](rzpWindow* d) {
            rzp_dlg_user_select(d, kVdChannels, 0);
            rzp_dlg_user_select(d, kVdRate, 1);
            vd_type(d, kVdBuffer, u"0.2");
            rzp_dlg_user_click(d, 1);
        });
        // The failed restart makes Dialog_Config return false and shows one error box.
        EXPECT_FALSE(Dialog_Config(g_voice.window));
        float seconds = 0;
        g_voice.player->get_quality(&channels, &sps, &seconds);
        streaming = g_voice.player->is_streaming();
        // At 44100 Hz the 1 ms release is 44.1 samples, which becomes 44.
        release = g_voice.document->woice()->get_instance(0)->release_samples;
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    ASSERT_EQ(v.presenter.shown.size(), 1u);
    EXPECT_EQ(v.presenter.shown[0].text, u"stream start.");
    EXPECT_EQ(v.presenter.shown[0].caption, u"error");
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(sps, 44100);
    EXPECT_TRUE(streaming);
    EXPECT_EQ(release, 44) << "prepared again at the old rate";
    // The stream file must be 44 bytes long. The 8 bytes at offset 32 are compared with a fixed
    // pattern, which the test treats as the old settings being kept.
    saved = rztest::read_file(v.stream_file());
    ASSERT_EQ(saved.size(), 44u);
    EXPECT_EQ(saved.substr(32, 8), std::string("\x44\xAC\0\0\2\0\0\0", 8)) << "the old settings are kept";
}

TEST(VoiceAbout, TheVersionLineIsMadeFromTheVersionPartsAndTheDate) {
    qoBuildDate date{};
    // BuildDate_Parse splits a month-name, day and year string into numbers. The formatter joins
    // the version parts with dots and writes the month and day with two digits each.
    ASSERT_TRUE(BuildDate_Parse("Jun 09 2021", &date.year, &date.month, &date.day));
    char16_t text[64];
    ASSERT_TRUE(About_FormatVersion(text, 64, qoVersionParts{0, 9, 4, 53}, date));
    EXPECT_EQ(std::u16string(text), u"version.0.9.4.53 - 2021/06/09");
}

TEST(VoiceAbout, TheRealDialogShowsTheBuildsVersionAndEndsWithOk) {
    VdRun v;
    std::vector<std::u16string> texts;
    char16_t want[64];
    // The expected line comes from the same function the dialog uses, so the check does not depend
    // on the build's actual version.
    ASSERT_TRUE(About_VersionText(want, 64));
    v.in_loop = [&] {
        v.act("DLG_ABOUT", [&](rzpWindow* d) {
            // Reads five labels from the About template. Control 1008 is only checked for being
            // non-empty, not for a fixed text.
            for (int id : {1001, 1002, 1008, 1003, 1000})
                texts.push_back(vd_text(d, id));
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_voice.menu, 40007);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], u"== About ==");
    EXPECT_EQ(texts[1], u"rezona Voice");
    EXPECT_FALSE(texts[2].empty());
    EXPECT_EQ(texts[3], std::u16string(want));
    EXPECT_EQ(texts[4], u"beta test");
}

TEST(VoiceDialogs, JapaneseLabelsComeFromTheDialogTable) {
    VdRun v;
    std::vector<std::u16string> config_texts, about_texts;
    v.in_loop = [&] {
        // The language is switched inside the run before the dialogs open, and switched back
        // before quitting, so no later dialog stays in Japanese.
        Localize_SetLanguage(true);
        rzDeviceConfig config(GetSettingsFolder(), 44100, 2, 0.03f);
        v.act("DLG_CONFIG", [&](rzpWindow* d) {
            for (int id : {1016, 1034, 1023, 1024, 1025, 1028, 1030, 1048, 1047, 1041})
                config_texts.push_back(vd_text(d, id));
            // Button 2 closes the config dialog without accepting it.
            rzp_dlg_user_click(d, 2);
        });
        qoDialog_box(g_voice.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
        v.act("DLG_ABOUT", [&](rzpWindow* d) {
            about_texts.push_back(vd_text(d, 1001));
            rzp_dlg_user_click(d, 1);
        });
        Dialog_About(g_voice.window);
        Localize_SetLanguage(false);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    // 1016 takes the later of its two rows.
    EXPECT_EQ(config_texts, (std::vector<std::u16string>{u"≪波形の設定≫", u"初期値", u"編集音質",
                                                         u"チャンネル", u"秒間サンプル", u"バッファ", u"秒",
                                                         u"MIDIデバイス", u"ベロシティ", u"キー補正"}));
    EXPECT_EQ(about_texts, std::vector<std::u16string>{u"≪このソフトウェアについて≫"});
}

// Every dialog of the program shown as it opens, in either language: no label, title, list
// entry or value is cut at its control's edge (the templates are placed in fixed units).
TEST(VoiceDialogs, EveryTextFitsItsControlInEitherLanguage) {
    VdRun v({"Keyboard 24:0", "Synth:Synth MIDI 1 28:0"});
    struct Shown {
        std::string name;
        std::vector<std::string> cut;
    };
    std::vector<Shown> shown;
    // Queues an act that measures the named dialog and then closes it with the given button. name
    // and close are captured by value because the act runs after look has returned.
    auto look = [&](const char* name, int close) {
        v.act(name, [&shown, name, close](rzpWindow* d) {
            QWidget* dialog = rzpq_widget(d);
            // Showing the dialog and processing events lets Qt lay out its widgets, so their sizes
            // are real when the texts are measured.
            dialog->show();
            QApplication::processEvents();
            rzpWindow* all[64];
            // The count is clamped to 64, so the loop never reads past the array even if more
            // controls are reported.
            const int n = std::min(rzp_dlg_controls(d, all, 64), 64);
            std::vector<QWidget*> controls;
            std::vector<int> ids;
            for (int i = 0; i < n; i++) {
                controls.push_back(rzpq_widget(all[i]));
                ids.push_back(rzp_control_id(all[i]));
            }
            // dialog_cut_texts receives each control with its ID and returns the texts that do not
            // fit. An empty list means every text fits.
            shown.push_back({name, rztest::dialog_cut_texts(controls, ids)});
            rzp_dlg_user_click(d, close);
        });
    };
    v.in_loop = [&] {
        for (bool japanese : {false, true}) {
            Localize_SetLanguage(japanese);
            rzDeviceConfig config(GetSettingsFolder(), 44100, 2, 0.03f);
            // Non-default values, including a negative tuning, so the value fields hold more than
            // the defaults would show.
            config.stream.buffer_sec = 0.25f;
            config.midi.key_tuning = -12.5f;
            look("DLG_CONFIG", 2);
            qoDialog_box(g_voice.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
            look("DLG_ABOUT", 1);
            Dialog_About(g_voice.window);
            look("DLG_YESNO", 2);
            qoYesNo_ask(g_voice.window, u"Initialize the voice?");
        }
        Localize_SetLanguage(false);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    // Three dialogs per language give six records: the first three in English, the last three in
    // Japanese.
    ASSERT_EQ(shown.size(), 6u);
    for (size_t i = 0; i < shown.size(); i++)
        EXPECT_EQ(shown[i].cut, std::vector<std::string>{})
            << shown[i].name << (i < 3 ? " English" : " Japanese");
}

// ---- the text commands ----------------------------------------------------------------------------

TEST(VoiceTextCommands, OutputTextSuggestsTheVoiceFilesNameAndWritesTheText) {
    VdRun v;
    // The voice file's stem, bright, plus .txt in the same folder is the name the save box should
    // suggest.
    const fs::path voice = v.base / "bright.rzvoice";
    rztest::write_bytes(voice, rztest::voice_file({rztest::default_unit_a_in_file()}));
    const fs::path chosen = v.base / "out.txt";
    std::u16string offered;
    bool wrote = false;
    v.in_loop = [&] {
        ASSERT_TRUE(Voice_LoadPath(g_voice.window, voice.u16string().c_str()));
        // The queued answer for the file box. The chosen path, not the suggested one, is where the
        // text is written.
        v.presenter.file_answers.push_back(chosen.u16string());
        wrote = Voice_OutputText(g_voice.window);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_TRUE(wrote);
    ASSERT_EQ(v.presenter.files.size(), 1u);
    EXPECT_EQ(v.presenter.files[0].path_in, (v.base / "bright.txt").u16string());
    // The first 21 characters are the two header lines, rzvoice and version,0800, each ending in a
    // newline.
    EXPECT_EQ(rztest::read_file(chosen).substr(0, 21), "rzvoice\nversion,0800\n");
}

TEST(VoiceTextCommands, AFailedOutputSaysSo) {
    VdRun v;
    bool wrote = true;
    v.presenter.answer = qoID_OK;
    v.in_loop = [&] {
        // A path inside a folder that does not exist, so the write must fail.
        v.presenter.file_answers.push_back((v.base / "no_folder" / "out.txt").u16string());
        wrote = Voice_OutputText(g_voice.window);
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_FALSE(wrote);
    ASSERT_EQ(v.presenter.shown.size(), 1u);
    // The message names the target, then the missing folder with the system's error text, on lines
    // separated by newlines.
    EXPECT_EQ(v.presenter.shown[0].text,
              u"Error output text-file\n" + (v.base / "no_folder" / "out.txt").u16string() +
                  u"\nThe folder " + (v.base / "no_folder").u16string() +
                  u" can't be written (No such file or directory): nothing was saved.");
    EXPECT_EQ(v.presenter.shown[0].caption, u"error");
}

// The text written over the open voice's file (as it is named, through a link, or as a second
// hard link) would lose the voice: refused with a box naming it, nothing written. Another file,
// and any file once the voice has none, is written.
TEST(VoiceTextCommands, OutputTextOntoTheOpenVoicesFileIsRefused) {
    VdRun v;
    const fs::path voice = v.base / "bright.rzvoice";
    rztest::write_bytes(voice, rztest::voice_file({rztest::default_unit_a_in_file()}));
    // A symbolic link and a second hard link both lead to the open voice's file under other names.
    fs::create_symlink(voice, v.base / "link.txt");
    fs::create_hard_link(voice, v.base / "hard.txt");
    // The voice file's bytes before any attempt. They must still match at the end.
    const std::string before = rztest::read_file(voice);
    const std::vector<std::string> targets = {"bright.rzvoice", "link.txt", "hard.txt"};
    std::vector<bool> wrote;
    std::vector<std::u16string> titles;
    v.presenter.answer = qoID_OK;
    v.in_loop = [&] {
        ASSERT_TRUE(Voice_LoadPath(g_voice.window, voice.u16string().c_str()));
        for (const std::string& name : targets) {
            v.presenter.file_answers.push_back((v.base / name).u16string());
            wrote.push_back(Voice_OutputText(g_voice.window));
            // The window title after each refusal must equal the first one, so a refused output
            // leaves the title unchanged.
            titles.push_back(VoiceRun::title());
        }
        // After the three refusals, a different file is accepted and written.
        v.presenter.file_answers.push_back((v.base / "out.txt").u16string());
        wrote.push_back(Voice_OutputText(g_voice.window));
        VoiceRun::quit();
    };
    EXPECT_EQ(v.run(), 0);
    ASSERT_EQ(wrote.size(), targets.size() + 1);
    // One box for each refused target, and none for the accepted file.
    ASSERT_EQ(v.presenter.shown.size(), targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_FALSE(wrote[i]);
        EXPECT_EQ(v.presenter.shown[i].text,
                  (v.base / targets[i]).u16string() +
                      u" is the file being edited.\r\nChoose another file to output to.");
        EXPECT_EQ(titles[i], titles[0]);
    }
    EXPECT_EQ(rztest::read_file(voice), before);
    // The link is still a symlink, so the refusal did not replace it with a new file.
    EXPECT_TRUE(fs::is_symlink(v.base / "link.txt"));
    EXPECT_TRUE(wrote.back());
    EXPECT_EQ(rztest::read_file(v.base / "out.txt").substr(0, 8), "rzvoice\n");
}

TEST(VoiceTextCommands, ADroppedTextChangesTheVoiceAndARefusedOneSaysSoTwice) {
    VdRun v;
    const fs::path good = v.base / "good.txt";
    const fs::path bad = v.base / "bad.txt";
    // The good text gives a channel, a volume of 20 and a two-row coordinate block. The bad text
    // gives only a volume.
    rztest::write_file(good, "rzvoice\nchannel,0\nvolume,20\ncoodinate,2\n0,0\n10,99\n");
    rztest::write_file(bad, "rzvoice\nvolume,20\n");
    v.presenter.answer = qoID_OK;
    int volume_good = 0, volume_bad = 0;
    std::u16string title;
    std::vector<std::u16string> boxes_good;
    v.in_loop = [&] {
        const std::u16string g = good.u16string(), b = bad.u16string();
        const char16_t* one[] = {g.c_str()};
        // Simulates dropping this single path onto the window, which loads it as the new voice.
        rzp_drop_simulate(g_voice.window, one, 1);
        // Unit 0 takes the volume from the dropped text.
        volume_good = g_voice.document->unit(0)->volume;
        title = VoiceRun::title();
        // Boxes shown so far. None are expected, because the starting voice had no changes.
        for (const auto& s : v.presenter.shown)
            boxes_good.push_back(s.text);
        // The voice the text made is a change, asked about before the next text replaces it.
        v.presenter.answers.push_back(qoID_NO);
        const char16_t* other[] = {b.c_str()};
        rzp_drop_simulate(g_voice.window, other, 1);
        // The refused text leaves unit 0 at the good text's volume.
        volume_bad = g_voice.document->unit(0)->volume;
        // Ends the run and throws away the changed voice instead of saving it.
        v.quit_dropping_changes();
    };
    EXPECT_EQ(v.run(), 0);
    EXPECT_EQ(volume_good, 20);
    EXPECT_TRUE(boxes_good.empty()) << "an unchanged voice is replaced without a question";
    EXPECT_EQ(title, u"rezona Voice [-]*") << "the voice changed; the name stays";
    EXPECT_EQ(volume_bad, 20) << "a refused text changes nothing";
    // Four boxes in order: the save question before the second drop, the two read errors for the
    // refused text, and the save question once more.
    ASSERT_EQ(v.presenter.shown.size(), 4u);
    EXPECT_EQ(v.presenter.shown[0].text, u"Save changes to the new voice?");
    EXPECT_EQ(v.presenter.shown[1].text, u"read csv.");
    EXPECT_EQ(v.presenter.shown[2].text, u"ERROR: load txt");
    EXPECT_EQ(v.presenter.shown[3].text, u"Save changes to the new voice?");
}

} // namespace
