// The WAV build's options dialog over a song of its own: the checks of OK (all run, the last
// failing one shown, fields that are no number read 0), Default, the play time that only a
// build by time takes, the song's times, the Japanese texts, and Esc and the close box.
#include <cmath>
#include <string>
#include <vector>

#include "composer/build/build.h"
#include "engine/master.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/ui/device_config.h"
#include "framework/ui/words.h"
#include "dialog_fixture.h"
#include "song_fixture.h"

namespace {

using rztest::combo_items;
using rztest::text_of;

// Fixture for the build options dialog. Setup registers the dialog table, sets English texts and
// makes the presenter answer OK. It keeps every opened dialog for teardown, and `seen_` counts how
// many presented boxes have already been returned by `boxes()`.
class BuildOptions : public rztest::SongFixture {
  protected:
    void SetUp() override {
        SongFixture::SetUp();
        // Teardown mirrors this order: every opened dialog is destroyed before the table is
        // removed.
        rzp_dialog_add_table(&rzdialogs_rzkalidor);
        // English is set here and again in teardown, so a test that switches to Japanese leaves
        // nothing behind for the next one.
        Localize_SetLanguage(false);
        presenter.answer = qoID_OK;
    }
    void TearDown() override {
        // Every dialog opened is destroyed here, including ones that OK or Esc already ended.
        for (rzpWindow* d : open_)
            rzp_dialog_destroy(d);
        Localize_SetLanguage(false);
        rzp_dialog_remove_table(&rzdialogs_rzkalidor);
        SongFixture::TearDown();
    }
    // The settings pointer travels as the dialog's parameter. OK writes the fields back into that
    // same struct, which is what the tests check.
    rzpWindow* open(rzConfig_Build* settings) {
        rzpWindow* d = rzp_dialog_build("DLG_BUILDOPTION", nullptr, dlg_BuildOption,
                                        reinterpret_cast<intptr_t>(settings));
        // EXPECT rather than ASSERT because gtest's ASSERT only works in functions returning void;
        // each caller asserts on the result itself.
        EXPECT_NE(d, nullptr);
        if (d) open_.push_back(d);
        return d;
    }
    static void type(rzpWindow* d, int id, const std::u16string& text) {
        // An ASSERT in this helper returns only from the helper. Streaming the id names the field
        // in a failure message.
        ASSERT_TRUE(rzp_window_set_text(rzp_dlg_item(d, id), text.c_str())) << id;
    }
    // The boxes shown since the last call.
    std::vector<std::u16string> boxes() {
        std::vector<std::u16string> out;
        // Starting at `seen_` returns only the boxes shown since the last call. For example, 3
        // shown with `seen_` 1 gives the last two and moves `seen_` to 3.
        for (size_t i = seen_; i < presenter.shown.size(); ++i)
            out.push_back(presenter.shown[i].text);
        seen_ = presenter.shown.size();
        return out;
    }
    std::vector<rzpWindow*> open_;
    size_t seen_ = 0;
};

TEST_F(BuildOptions, OkRunsEveryCheckAndShowsTheLastThatFails) {
    struct Row {
        const char* what;
        int scope;
        std::u16string play, fade, volume;
        // Fields by id: 1161 is the scope combo, 1169 the play time, 1174 the fade and 1130 the
        // volume.
        std::u16string box; // empty: none, the dialog ends with 1
        // What the settings hold after OK, whether or not a box is shown. A field that is no
        // number, or that is past the float range, reads 0.
        float read_play, read_fade, read_volume;
    } rows[] = {
        {"a volume too loud after a negative fade", 0, u"0", u"-1", u"1.5", u"Volume: 0.01 - 1.00", 0, -1,
         1.5f},
        {"a negative fade", 0, u"0", u"-0.5", u"1", u"Illegal Extra Fade Out", 0, -0.5f, 1},
        {"by time without a time", 1, u"0", u"0", u"1", u"Illegal Play Time", 0, 0, 1},
        {"by time, a time that is no number", 1, u"abc", u"-1", u"0.5", u"Illegal Play Time", 0, -1, 0.5f},
        {"a fade that is no number reads 0", 0, u"0", u"abc", u"1", u"", 0, 0, 1},
        {"a whole song ignores its play time", 0, u"0", u"2", u"0.01", u"", 0, 2, 0.01f},
        {"the loudest volume", 1, u"2.5", u"0", u"1.00", u"", 2.5f, 0, 1},
        {"too quiet", 0, u"0", u"0", u"0.009", u"Volume: 0.01 - 1.00", 0, 0, 0.009f},
        {"a shade too loud", 0, u"0", u"0", u"1.001", u"Volume: 0.01 - 1.00", 0, 0, 1.001f},
        {"a volume past every float reads 0", 0, u"0", u"0", u"1e99", u"Volume: 0.01 - 1.00", 0, 0, 0},
        {"nan is no number", 0, u"0", u"nan", u"1", u"", 0, 0, 1},
    };
    // Each row gets fresh settings and a fresh dialog, kept in `open_` until teardown.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rzConfig_Build settings(44100, 2);
        rzpWindow* d = open(&settings);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(rzp_dlg_user_select(d, 1161, r.scope));
        type(d, 1169, r.play);
        type(d, 1174, r.fade);
        type(d, 1130, r.volume);
        ASSERT_TRUE(rzp_dlg_user_click(d, IDOK));
        // Consuming the boxes here keeps one row's boxes out of the next row's count.
        const std::vector<std::u16string> shown = boxes();
        intptr_t result = -1;
        if (r.box.empty()) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(rzp_dlg_is_ended(d, &result));
            EXPECT_EQ(result, 1);
        } else {
            // Only one box appears even when two checks fail.
            ASSERT_EQ(shown.size(), 1u) << "one box, the last check's";
            EXPECT_EQ(shown[0], r.box);
            EXPECT_EQ(presenter.shown.back().caption, u"error");
            // A failing check leaves the dialog open. A null pointer is passed when the result is
            // not needed.
            EXPECT_FALSE(rzp_dlg_is_ended(d, nullptr)) << "the dialog stays";
        }
        // The fields are written even when a check fails and the dialog stays open.
        EXPECT_EQ(settings.scope, r.scope);
        EXPECT_EQ(settings.play_sec, r.read_play);
        EXPECT_EQ(settings.fadeout_sec, r.read_fade);
        EXPECT_EQ(settings.volume, r.read_volume);
    }
}

// At open, `ch_num` 1 selects "mono" (index 0), 22050 selects index 1, scope 1 selects "appoint by
// time", and `units_mute` 1 checks 1158.
TEST_F(BuildOptions, ShowsTheSettingsReadsTheQualityAndDefaultPutsTheDefaultsBack) {
    rzConfig_Build settings(44100, 2);
    settings.stream.ch_num = 1;
    settings.stream.sps = 22050;
    settings.units_mute = 1;
    settings.scope = 1;
    settings.play_sec = 12.345f;
    settings.fadeout_sec = 0.5f;
    settings.volume = 0.25f;
    rzpWindow* d = open(&settings);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(combo_items(d, 1155), (std::vector<std::u16string>{u"mono", u"stereo"}));
    EXPECT_EQ(combo_items(d, 1157),
              (std::vector<std::u16string>{u"11025Hz", u"22050Hz", u"44100Hz", u"48000Hz"}));
    EXPECT_EQ(combo_items(d, 1161), (std::vector<std::u16string>{u"top - last", u"appoint by time"}));
    EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(d, 1155)), 0);
    EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(d, 1157)), 1);
    EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(d, 1161)), 1);
    EXPECT_TRUE(rzp_control_get_check(rzp_dlg_item(d, 1158)));
    // Times show two decimals: 12.345f appears as "12.35".
    EXPECT_EQ(text_of(d, 1169), u"12.35");
    EXPECT_EQ(text_of(d, 1174), u"0.50");
    EXPECT_EQ(text_of(d, 1130), u"0.25");

    // 1134 is Default. It selects stereo, 44100Hz and the whole song, unchecks 1158, shows
    // 0.00/0.00/1.00, and disables the play time because the scope is back to 0.
    ASSERT_TRUE(rzp_dlg_user_click(d, 1134));
    EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(d, 1155)), 1);
    EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(d, 1157)), 2);
    EXPECT_EQ(rzp_combo_selection(rzp_dlg_item(d, 1161)), 0);
    EXPECT_FALSE(rzp_control_get_check(rzp_dlg_item(d, 1158)));
    EXPECT_EQ(text_of(d, 1169), u"0.00");
    EXPECT_EQ(text_of(d, 1174), u"0.00");
    EXPECT_EQ(text_of(d, 1130), u"1.00");
    EXPECT_FALSE(rzp_window_is_enabled(rzp_dlg_item(d, 1169)));

    // The user's choice is what OK keeps.
    ASSERT_TRUE(rzp_dlg_user_select(d, 1155, 0));
    // Index 3 is "48000Hz".
    ASSERT_TRUE(rzp_dlg_user_select(d, 1157, 3));
    rzp_control_set_check(rzp_dlg_item(d, 1158), true);
    ASSERT_TRUE(rzp_dlg_user_click(d, IDOK));
    intptr_t result = -1;
    ASSERT_TRUE(rzp_dlg_is_ended(d, &result));
    EXPECT_EQ(result, 1);
    // OK reads the controls as they are now: mono and 48000 from the user, scope 0 from Default.
    EXPECT_EQ(settings.stream.ch_num, 1);
    EXPECT_EQ(settings.stream.sps, 48000);
    EXPECT_EQ(settings.units_mute, 1);
    EXPECT_EQ(settings.scope, 0);
}

TEST_F(BuildOptions, ThePlayTimeAndItsLabelsAreOnlyForABuildByTime) {
    // For each starting scope, the play time and its two labels are enabled only when the scope is
    // 1. Selecting 1 - scope then flips them.
    for (int scope : {0, 1}) {
        rzConfig_Build settings(44100, 2);
        settings.scope = scope;
        rzpWindow* d = open(&settings);
        ASSERT_NE(d, nullptr);
        for (int id : {1169, 1172, 1168})
            EXPECT_EQ(rzp_window_is_enabled(rzp_dlg_item(d, id)), scope == 1) << id;
        ASSERT_TRUE(rzp_dlg_user_select(d, 1161, 1 - scope));
        for (int id : {1169, 1172, 1168})
            EXPECT_EQ(rzp_window_is_enabled(rzp_dlg_item(d, id)), scope == 0) << id;
        // The other fields stay as they are.
        for (int id : {1174, 1130, 1155, 1157, 1158})
            EXPECT_TRUE(rzp_window_is_enabled(rzp_dlg_item(d, id))) << id;
    }
}

// Seconds per beat are 60 / tempo. Row 2: 32 beats at 0.5 s gives 16.00 total, and the 2 head
// measures give 4.00, leaving 12.00 for the loop. Row 4: 35 × 60/133 = 15.79, head 21 beats =
// 9.47, loop 6.32. Row 3 ends at measure 6, so 18 beats × 2/3 = 12.00.
TEST_F(BuildOptions, ShowsTheSongsTotalLoopAndHeadTimes) {
    struct Row {
        int beats;
        float tempo;
        int measures, repeat, last;
        std::u16string total, loop, head;
    } rows[] = {
        {4, 120.0f, 8, 0, 0, u"16.00", u"16.00", u"0.00"}, {4, 120.0f, 8, 2, 0, u"16.00", u"12.00", u"4.00"},
        {3, 90.0f, 10, 1, 6, u"12.00", u"10.00", u"2.00"}, // to the last measure
        {7, 133.0f, 5, 3, 0, u"15.79", u"6.32", u"9.47"},  {4, 0.0f, 8, 2, 0, u"0.00", u"0.00", u"0.00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.beats << " beats at " << r.tempo);
        // Reset first, so nothing set for an earlier row carries into this one.
        song()->master->reset();
        song()->master->set_beat(r.beats, r.tempo, 480);
        song()->master->set_meas_num(r.measures);
        song()->master->set_repeat_meas(r.repeat);
        song()->master->set_last_meas(r.last);
        rzConfig_Build settings(44100, 2);
        rzpWindow* d = open(&settings);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(text_of(d, 1163), r.total);
        EXPECT_EQ(text_of(d, 1164), r.loop);
        EXPECT_EQ(text_of(d, 1182), r.head);
    }
}

TEST_F(BuildOptions, TheJapaneseInterfaceChoosesItsOwnTexts) {
    Localize_SetLanguage(true);
    rzConfig_Build settings(44100, 2);
    rzpWindow* d = open(&settings);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(combo_items(d, 1155), (std::vector<std::u16string>{u"モノラル", u"ステレオ"}));
    EXPECT_EQ(combo_items(d, 1161),
              (std::vector<std::u16string>{u"最初から最後まで", u"演奏時間で指定する"}));
    EXPECT_EQ(text_of(d, 1159), u"≪ビルド設定≫");
    EXPECT_EQ(text_of(d, 1180), u"前奏部");
    // All rows share one dialog, because each failing OK leaves it open.
    struct Row {
        int scope;
        std::u16string play, fade, volume, box;
    } rows[] = {
        {0, u"0", u"-1", u"1", u"追加フェードアウトが異常です"},
        {1, u"0", u"0", u"1", u"演奏時間が異常です"},
        {0, u"0", u"-1", u"2", u"ボリュームの範囲( 0.01 - 1.00 )"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(rzp_dlg_user_select(d, 1161, r.scope));
        type(d, 1169, r.play);
        type(d, 1174, r.fade);
        type(d, 1130, r.volume);
        ASSERT_TRUE(rzp_dlg_user_click(d, IDOK));
        const std::vector<std::u16string> shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], r.box);
        EXPECT_EQ(presenter.shown.back().caption, u"エラー");
    }
}

TEST_F(BuildOptions, TheCloseBoxDoesNothingAndEscCancels) {
    rzConfig_Build settings(44100, 2);
    settings.volume = 0.5f;
    rzpWindow* d = open(&settings);
    ASSERT_NE(d, nullptr);
    type(d, 1130, u"0.75");
    // The close box does not end the dialog.
    ASSERT_TRUE(rzp_dlg_user_close(d));
    EXPECT_FALSE(rzp_dlg_is_ended(d, nullptr));
    // Esc ends the dialog with 0, and the 0.75 typed into the volume field is never written to the
    // settings.
    ASSERT_TRUE(rzp_dlg_user_key(d, VK_ESCAPE));
    intptr_t result = -1;
    ASSERT_TRUE(rzp_dlg_is_ended(d, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(settings.volume, 0.5f) << "nothing read";
    EXPECT_TRUE(boxes().empty());
}

} // namespace
