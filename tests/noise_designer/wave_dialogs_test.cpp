// The main window's dialogs in the running noise designer, played by the scripted presenter:
// the stream settings and their checks, defaults, cancel, a failed save, a stream that will not
// stop or start again; the volume rate of a known sound; the about box; the message dialog;
// the Japanese control texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/pulse_pcm.h"
#include "framework/base/tool_io.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/sound/player.h"
#include "framework/ui/device_config.h"
#include "framework/ui/words.h"
#include "noise_designer/dialogs.h"
#include "noise_designer/sound.h"
#include "noise_run.h"
#include "scripted_dialogs.h"
#include "tests/framework/audio_tap.h"

namespace {

namespace fs = std::filesystem;
using rztest::NoiseRun;

// Id 0 reads the dialog's own text (its title). At most 200 UTF-16 units are read, and a negative
// count gives the marker instead.
std::u16string text(rzpWindow* dialog, int id) {
    char16_t buf[200];
    const int n = rzp_window_get_text(id ? rzp_dlg_item(dialog, id) : dialog, buf, 200);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

// The assertion ends only this helper on failure; the calling act goes on.
void type(rzpWindow* dialog, int id, const char16_t* t) {
    ASSERT_TRUE(rzp_window_set_text(rzp_dlg_item(dialog, id), t));
}

// The presenter's driver runs each act queued under a dialog's name against that dialog, so a test
// queues its acts before the command that opens the dialog.
struct Scripted : NoiseRun {
    explicit Scripted(bool manual = false) : NoiseRun(manual) {
        presenter.driver = rztest::run_dialog_script;
    }
    void act(const char* name, rztest::ScriptedPresenter::DialogAct a) {
        presenter.dialog_acts.push_back({name, std::move(a)});
    }
    // The stream settings are saved under the temp folder; the tests check its absence after a
    // cancel and its 44 bytes after a save.
    fs::path stream_file() const { return base.temp() / "rezona-config" / "strm_operate.conf"; }
};

struct Quality {
    int channels = 0, sps = 0;
    float seconds = 0;
};
Quality quality() {
    Quality q;
    // Reads the settings the player is running with, which can differ from those typed when a
    // restart failed.
    g_noise.player->get_quality(&q.channels, &q.sps, &q.seconds);
    return q;
}

// ---- configuration --------------------------------------------------------------------------------

struct BufferCase {
    const char16_t* typed;
    bool accepted;
    // Left 0 for a refused row; only accepted rows compare it.
    float seconds; // taken when accepted
};

// The box reads the longest number the text starts with (the framework's reader of typed
// numbers); a text that starts with none reads as 0, which the limits refuse, and so do "nan"
// and "inf", which are no numbers.
TEST(NoiseConfigDialog, BufferSecondsAreCheckedAgainstTheStatedLimits) {
    Scripted n;
    const std::vector<BufferCase> cases = {
        {u"1.5", false, 0},    {u"1.00", true, 1.0f},   {u"0.01", true, 0.01f}, {u"0.009", false, 0},
        {u"1.001", false, 0},  {u"0", false, 0},        {u"abc", false, 0},     {u"nan", false, 0},
        {u"0.5", true, 0.5f},  {u"", false, 0},         {u"1.5x", false, 0},    {u"inf", false, 0},
        {u"-0", false, 0},     {u"1e3", false, 0},      {u" 2", false, 0},      {u"0x10", false, 0},
        {u"0.5x", true, 0.5f}, {u" 0.25", true, 0.25f}, {u"5e-2", true, 0.05f}};
    std::vector<bool> ended;
    std::vector<float> taken;
    std::vector<intptr_t> results;
    // Each refusal shows an error box, answered with OK so the dialog stays open for the act.
    n.presenter.answer = qoID_OK;
    n.in_loop = [&] {
        // One config object serves every row, so after a refusal its buffer still holds the last
        // accepted value.
        rzDeviceConfig config(g_noise.temp, 44100, 2, 0.03f);
        for (const BufferCase& c : cases) {
            // The act captures c by reference; it is used before the next row replaces it, as the
            // dialog runs inside qoDialog_box.
            n.act("DLG_CONFIG", [&](rzpWindow* d) {
                // The text goes into the buffer box: "0.5x" reads 0.5 and is kept, "1.5x" reads
                // 1.5 and is refused, "1e3" reads 1000, " 0.25" skips the space, "0x10" reads 0.
                type(d, 1101, c.typed);
                rzp_dlg_user_click(d, 1);
                ended.push_back(rzp_dlg_is_ended(d, nullptr));
                // A refused OK leaves the dialog open; clicking 2 closes it so qoDialog_box
                // returns 0.
                if (!ended.back()) rzp_dlg_user_click(d, 2);
            });
            results.push_back(
                qoDialog_box(g_noise.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config)));
            taken.push_back(config.stream.buffer_sec);
        }
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(ended.size(), cases.size());
    size_t refused = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each UTF-16 unit is narrowed to a char, which is enough for these ASCII texts.
        SCOPED_TRACE(
            std::string(cases[i].typed, cases[i].typed + std::char_traits<char16_t>::length(cases[i].typed)));
        EXPECT_EQ(ended[i], cases[i].accepted);
        EXPECT_EQ(results[i], cases[i].accepted ? 1 : 0);
        if (cases[i].accepted) {
            EXPECT_EQ(taken[i], cases[i].seconds);
        } else {
            ++refused;
        }
    }
    // One box per refused row and none for accepted ones; every refusal shows the same limits
    // text.
    ASSERT_EQ(n.presenter.shown.size(), refused);
    EXPECT_EQ(n.presenter.shown[0].text, u"Sound Buffer :\r\nmin 0.01sec / max 1.00sec");
    EXPECT_EQ(n.presenter.shown[0].caption, u"error");
    EXPECT_EQ(n.presenter.shown[0].style, qoMB_OK);
}

TEST(NoiseConfigDialog, DefaultShowsTheDefaultsAndCancelSavesNothing) {
    Scripted n;
    int channel = -1, rate = -1;
    std::u16string buffer, shown_first;
    Quality after;
    n.in_loop = [&] {
        n.act("DLG_CONFIG", [&](rzpWindow* d) {
            // Read before any change: the box opens on the current 0.03.
            shown_first = text(d, 1101);
            rzp_dlg_user_select(d, 1097, 0);
            rzp_dlg_user_select(d, 1099, 0);
            type(d, 1101, u"0.5");
            // After the other selections and text were changed, control 1105 puts back channel
            // index 1, rate index 2 and "0.03", which are read next.
            rzp_dlg_user_click(d, 1105);
            channel = rzp_combo_selection(rzp_dlg_item(d, 1097));
            rate = rzp_combo_selection(rzp_dlg_item(d, 1099));
            buffer = text(d, 1101);
            // Cancel after the reset: nothing is written and the stream keeps 44100.
            rzp_dlg_user_click(d, 2);
        });
        rzp_menu_choose(g_noise.menu, 40004);
        after = quality();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(shown_first, u"0.03");
    EXPECT_EQ(channel, 1) << "stereo";
    EXPECT_EQ(rate, 2) << "44100Hz";
    EXPECT_EQ(buffer, u"0.03");
    EXPECT_FALSE(fs::exists(n.stream_file()));
    EXPECT_EQ(after.sps, 44100);
    EXPECT_TRUE(n.presenter.shown.empty());
}

// The device heading frames what it heads: the stream settings lie inside its box, so the box
// is never an empty heading above them.
TEST(NoiseConfigDialog, TheDeviceBoxHoldsTheStreamSettings) {
    Scripted n;
    std::string kind;
    std::vector<int> outside;
    n.in_loop = [&] {
        rzDeviceConfig config(g_noise.temp, 44100, 2, 0.03f);
        n.act("DLG_CONFIG", [&](rzpWindow* d) {
            kind = rzp_window_class_name(rzp_dlg_item(d, 1104));
            const QWidget* box = rzpq_widget(rzp_dlg_item(d, 1104));
            // A null box counts every listed control as outside, so the check fails instead of
            // passing vacuously.
            for (int id : {1070, 1130, 1097, 1050, 1099, 1100, 1101, 1102})
                if (!box || !box->isAncestorOf(rzpq_widget(rzp_dlg_item(d, id)))) outside.push_back(id);
            rzp_dlg_user_click(d, 2);
        });
        qoDialog_box(g_noise.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&config));
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(kind, "Button") << "a group box";
    EXPECT_EQ(outside, std::vector<int>{}) << "controls outside the box";
}

TEST(NoiseConfigCommand, NewSettingsAreSavedAndTheStreamRestartsWithThem) {
    Scripted n;
    Quality after;
    bool streaming = false;
    n.in_loop = [&] {
        n.act("DLG_CONFIG", [&](rzpWindow* d) {
            rzp_dlg_user_select(d, 1097, 0);
            // Rate index 1 with channel index 0 runs as one channel at 22050 Hz, as asserted
            // below.
            rzp_dlg_user_select(d, 1099, 1);
            type(d, 1101, u"0.05");
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_noise.menu, 40004);
        after = quality();
        streaming = g_noise.player->is_streaming();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(n.presenter.shown.empty());
    EXPECT_EQ(after.channels, 1);
    EXPECT_EQ(after.sps, 22050);
    EXPECT_FLOAT_EQ(after.seconds, 0.05f);
    EXPECT_TRUE(streaming);
    const std::string saved = rztest::read_file(n.stream_file());
    ASSERT_EQ(saved.size(), 44u);
    // The saved file opens with this 24-byte tag; only the tag and the 8 bytes at 32 to 39 are
    // checked.
    EXPECT_EQ(saved.substr(0, 24), "rzConfig_Stream_20160818");
    EXPECT_EQ(saved.substr(32, 4), std::string("\x22\x56\0\0", 4));
    EXPECT_EQ(saved.substr(36, 4), std::string("\1\0\0\0", 4));
}

TEST(NoiseConfigCommand, AFailedSaveIsToldAndTheStreamStillRestarts) {
    Scripted n;
    n.presenter.answer = qoID_OK;
    Quality after;
    bool streaming = false;
    n.in_loop = [&] {
        n.act("DLG_CONFIG", [&](rzpWindow* d) {
            rzp_dlg_user_select(d, 1099, 3);
            rzp_dlg_user_click(d, 1);
            // Armed after OK, so only the save that follows the closed dialog fails; it is cleared
            // once the menu command returns.
            rzp_fault_arm(rzpFault::write);
        });
        rzp_menu_choose(g_noise.menu, 40004);
        rzp_fault_clear();
        after = quality();
        streaming = g_noise.player->is_streaming();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(n.presenter.shown.size(), 1u);
    EXPECT_EQ(n.presenter.shown[0].text, u"Save Config.");
    EXPECT_EQ(n.presenter.shown[0].caption, u"Error");
    EXPECT_EQ(n.presenter.shown[0].style, qoMB_ICONERROR);
    // Rate index 3 is applied even though the save failed.
    EXPECT_EQ(after.sps, 48000);
    EXPECT_TRUE(streaming);
}

TEST(NoiseConfigCommand, AStreamThatWillNotStopIsToldAndNothingMoreHappens) {
    // A device stepped by hand that is never stepped: the stream thread waits on it for good,
    // however long the machine takes to get to the stop.
    Scripted n(true);
    n.presenter.answer = qoID_OK;
    Quality after;
    rezonawinPlayer* player = nullptr;
    n.in_loop = [&] {
        player = g_noise.player;
        n.act("DLG_CONFIG", [&](rzpWindow* d) {
            rzp_dlg_user_select(d, 1099, 1);
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_noise.menu, 40004);
        after = quality();
        NoiseRun::quit();
    };
    // The exit code is not checked here; the test is about the warning and the unchanged quality.
    n.run();
    ASSERT_EQ(n.presenter.shown.size(), 1u);
    EXPECT_EQ(n.presenter.shown[0].text, u"stream stop timeout.");
    EXPECT_EQ(n.presenter.shown[0].caption, u"error");
    EXPECT_EQ(n.presenter.shown[0].style, qoMB_ICONWARNING);
    // Quality still reports 44100, not the 22050 of rate index 1.
    EXPECT_EQ(after.sps, 44100) << "the stream was not started again";
    // Let the thread end before the device goes with the test.
    ASSERT_NE(player, nullptr);
    // The thread is stepped until it stops streaming; otherwise the device would be destroyed
    // while the thread still waits on it.
    EXPECT_TRUE(rztest::step_until(n.device, 441, [&] { return !player->is_streaming(); }));
    EXPECT_TRUE(player->stop_and_wait(0.01f, 10, 3.0f));
}

TEST(NoiseConfigCommand, AStreamThatWillNotStartGetsTheOldSettingsBack) {
    Scripted n;
    n.presenter.answer = qoID_OK;
    Quality after;
    bool streaming = false;
    n.in_loop = [&] {
        // Injected before the dialog, so the start with the new settings fails while the later
        // start with the old ones succeeds.
        n.device.inject_fault(rzpNullAudioDevice::FAULT_START);
        n.act("DLG_CONFIG", [&](rzpWindow* d) {
            rzp_dlg_user_select(d, 1097, 0);
            rzp_dlg_user_select(d, 1099, 1);
            type(d, 1101, u"0.2");
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_noise.menu, 40004);
        after = quality();
        streaming = g_noise.player->is_streaming();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(n.presenter.shown.size(), 1u);
    EXPECT_EQ(n.presenter.shown[0].text, u"stream start.");
    EXPECT_EQ(n.presenter.shown[0].caption, u"error");
    EXPECT_EQ(after.channels, 2);
    EXPECT_EQ(after.sps, 44100);
    EXPECT_FLOAT_EQ(after.seconds, 0.03f);
    EXPECT_TRUE(streaming);
    const std::string saved = rztest::read_file(n.stream_file());
    ASSERT_EQ(saved.size(), 44u);
    // The saved file holds the same bytes for the old settings, not for the ones typed.
    EXPECT_EQ(saved.substr(32, 8), std::string("\x44\xAC\0\0\2\0\0\0", 8)) << "the old settings are kept";
}

// ---- volume ---------------------------------------------------------------------------------------

struct VolumeCase {
    const char16_t* typed;
    // The expected samples as signed 16-bit values.
    std::vector<int> samples16;
    // The expected raw bytes of 8-bit samples, whose silence is 128.
    std::vector<int> samples8;
};

// The rate is the longest number the text starts with (the framework's reader of typed
// numbers, as the design window reads its boxes); a text that starts with none, "nan" and
// "inf" among them, leaves the sound as it was.
TEST(NoisePcmVolume, ScalesTheKnownSoundBySaturatingOrLeavesIt) {
    Scripted n;
    const std::vector<int> in16 = {1000, -1000, 20000, -20000, 0};
    // 8-bit samples are unsigned around 128: with rate 2, 200 gives 128+72*2=272, saturating to
    // 255, and 20 gives 128-108*2=-88, saturating to 0.
    const std::vector<int> in8 = {128, 200, 20, 255, 0};
    const std::vector<VolumeCase> cases = {
        {u"2", {2000, -2000, 32767, -32768, 0}, {128, 255, 0, 255, 0}},
        {u"0", {0, 0, 0, 0, 0}, {128, 128, 128, 128, 128}},
        {u"-1", {-1000, 1000, -20000, 20000, 0}, {128, 56, 236, 1, 255}},
        {u"abc", in16, in8},
        {u"nan", in16, in8},
        {u"inf", in16, in8},
        {u"", in16, in8},
        {u"1.5x", {1500, -1500, 30000, -30000, 0}, {128, 236, 0, 255, 0}},
        {u"-0", {0, 0, 0, 0, 0}, {128, 128, 128, 128, 128}},
        {u"1e3", {32767, -32768, 32767, -32768, 0}, {128, 255, 0, 255, 0}},
        {u" 2", {2000, -2000, 32767, -32768, 0}, {128, 255, 0, 255, 0}},
        // The reader takes no hexadecimal: the "0" it starts with is the rate.
        {u"0x10", {0, 0, 0, 0, 0}, {128, 128, 128, 128, 128}},
    };
    std::vector<std::vector<int>> got16, got8;
    std::vector<std::u16string> shown;
    auto load = [](int bits, const std::vector<int>& v) {
        rznaPulse_PCM* pcm = Sound_GetPcm();
        // The assertion ends only this lambda on failure, and the menu command still runs.
        ASSERT_EQ(pcm->create(1, 44100, bits, static_cast<int>(v.size())), 0);
        uint8_t* b = pcm->get_buffer_writable();
        for (size_t i = 0; i < v.size(); ++i) {
            if (bits == 8) {
                b[i] = static_cast<uint8_t>(v[i]);
            } else {
                // 16-bit samples are stored little-endian, low byte first.
                b[2 * i] = static_cast<uint8_t>(v[i] & 0xFF);
                b[2 * i + 1] = static_cast<uint8_t>((v[i] >> 8) & 0xFF);
            }
        }
    };
    auto read = [](int bits, size_t count) {
        const uint8_t* b = Sound_GetPcm()->get_buffer();
        std::vector<int> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(bits == 8 ? b[i] : static_cast<int16_t>(b[2 * i] | b[2 * i + 1] << 8));
        return out;
    };
    n.in_loop = [&] {
        for (const VolumeCase& c : cases) {
            for (int bits : {16, 8}) {
                // The sound is reloaded before each run, since the command scales the buffer in
                // place.
                load(bits, bits == 16 ? in16 : in8);
                n.act("DLG_PCM_VOLUME", [&](rzpWindow* d) {
                    // The box opens at "1.00" every time, not at the last rate typed.
                    shown.push_back(text(d, 1135));
                    type(d, 1135, c.typed);
                    rzp_dlg_user_click(d, 1);
                });
                rzp_menu_choose(g_noise.menu, 40029);
                (bits == 16 ? got16 : got8).push_back(read(bits, in16.size()));
            }
        }
        // Cancel leaves the sound.
        load(16, in16);
        // This cancel run is appended to got16 after the rows, which is why got16 has one entry
        // more.
        n.act("DLG_PCM_VOLUME", [&](rzpWindow* d) {
            type(d, 1135, u"3");
            rzp_dlg_user_click(d, 2);
        });
        rzp_menu_choose(g_noise.menu, 40029);
        got16.push_back(read(16, in16.size()));
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(got16.size(), cases.size() + 1);
    ASSERT_EQ(got8.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got16[i], cases[i].samples16);
        EXPECT_EQ(got8[i], cases[i].samples8);
    }
    EXPECT_EQ(got16.back(), in16);
    for (const std::u16string& s : shown)
        EXPECT_EQ(s, u"1.00");
    // No message box is shown, even for texts that leave the sound as it was.
    EXPECT_TRUE(n.presenter.shown.empty());
}

// ---- about, message, Japanese ---------------------------------------------------------------------

TEST(NoiseAbout, ShowsTheVersionAndDateOfTheBuild) {
    Scripted n;
    std::u16string version, state, heading, title;
    intptr_t ok = -1, cancel = -1;
    n.in_loop = [&] {
        n.act("DLG_ABOUT", [&](rzpWindow* d) {
            version = text(d, 1004);
            state = text(d, 1000);
            heading = text(d, 1001);
            // Id 0 reads the dialog's title.
            title = text(d, 0);
            rzp_dlg_user_click(d, 1);
        });
        rzp_menu_choose(g_noise.menu, 40007);
        n.act("DLG_ABOUT", [&](rzpWindow* d) { rzp_dlg_user_click(d, 1); });
        // Opened directly as well, so the return value of each button can be checked: 1 for button
        // 1 and 0 for button 2.
        ok = qoDialog_box(g_noise.window, "DLG_ABOUT", dlg_About, 0);
        n.act("DLG_ABOUT", [&](rzpWindow* d) { rzp_dlg_user_click(d, 2); });
        cancel = qoDialog_box(g_noise.window, "DLG_ABOUT", dlg_About, 0);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    int a = 0, b = 0, c = 0, d = 0, y = 0, m = 0, day = 0;
    Version_Get(&a, &b, &c, &d);
    BuildDate_Get(&y, &m, &day);
    char expected[96];
    // The expected line is built from the same version and build date the dialog reads.
    std::snprintf(expected, sizeof expected, "version.%d.%d.%d.%d - %04d/%02d/%02d", a, b, c, d, y, m, day);
    EXPECT_EQ(version, std::u16string(expected, expected + std::strlen(expected)));
    EXPECT_GE(y, 2020);
    EXPECT_EQ(state, u"beta test");
    EXPECT_EQ(heading, u"== About ==");
    EXPECT_EQ(title, u"rezona Noise");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 0);
}

TEST(NoiseMessageDialog, ShowsTextAndCaptionAndIsNeverTranslated) {
    Scripted n;
    std::u16string shown, caption;
    intptr_t result = -1;
    n.in_loop = [&] {
        // With Japanese on, the text and caption still come back unchanged.
        Localize_SetLanguage(true);
        n.act("DLG_MESSAGE", [&](rzpWindow* d) {
            shown = text(d, 1000);
            caption = text(d, 0);
            rzp_dlg_user_click(d, 1);
        });
        DialogMessage m{u"error", u"Device"};
        result = qoDialog_box(g_noise.window, "DLG_MESSAGE", dlg_Message, reinterpret_cast<intptr_t>(&m));
        // Reset before quitting so the language does not carry over to later tests.
        Localize_SetLanguage(false);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(shown, u"error");
    EXPECT_EQ(caption, u"Device");
    EXPECT_EQ(result, 1);
}

TEST(NoiseDialogs, JapaneseLabelsReplaceTheEnglishOnes) {
    Scripted n;
    std::vector<std::u16string> config, volume, about;
    n.in_loop = [&] {
        Localize_SetLanguage(true);
        rzDeviceConfig settings(g_noise.temp, 44100, 2, 0.03f);
        n.act("DLG_CONFIG", [&](rzpWindow* d) {
            // Labels are read in the order the expected list gives them.
            for (int id : {1085, 1104, 1070, 1130, 1050, 1100, 1102, 1105})
                config.push_back(text(d, id));
            char16_t item[40] = {};
            // The first item of the channel list is translated as well as the labels.
            rzp_combo_get_text(rzp_dlg_item(d, 1097), 0, item, 40);
            config.push_back(item);
            rzp_dlg_user_click(d, 2);
        });
        qoDialog_box(g_noise.window, "DLG_CONFIG", dlg_Config, reinterpret_cast<intptr_t>(&settings));
        float rate = 1.0f;
        n.act("DLG_PCM_VOLUME", [&](rzpWindow* d) {
            volume.push_back(text(d, 1134));
            rzp_dlg_user_click(d, 2);
        });
        qoDialog_box(g_noise.window, "DLG_PCM_VOLUME", dlg_PcmVolume, reinterpret_cast<intptr_t>(&rate));
        n.act("DLG_ABOUT", [&](rzpWindow* d) {
            about.push_back(text(d, 1001));
            rzp_dlg_user_click(d, 2);
        });
        qoDialog_box(g_noise.window, "DLG_ABOUT", dlg_About, 0);
        Localize_SetLanguage(false);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(config,
              (std::vector<std::u16string>{u"≪波形の設定≫", u"デバイス", u"編集音質", u"チャンネル",
                                           u"秒間サンプル", u"バッファ", u"秒", u"初期値", u"モノラル"}));
    EXPECT_EQ(volume, std::vector<std::u16string>{u"音量比率"});
    EXPECT_EQ(about, std::vector<std::u16string>{u"≪このソフトウェアについて≫"});
}

} // namespace
