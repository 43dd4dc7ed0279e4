// The dialogs in the running composer: every opener but the about and property boxes stops
// playback before its dialog, and a stream that will not stop gets the timeout box and no
// dialog; the Japanese interface puts the table's texts on every template and leaves the values
// the dialogs show; and a user's round: a selection dragged on the selection bar, the volume of
// the selection raised, measures copied, a unit added with the tab's button, the song saved and read back by
// a fresh service.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "composer/current.h"
#include "composer/preview.h"
#include "composer/project.h"
#include "composer/ui/interface.h"
#include "composer/ui/ruler.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer/units.h"
#include "composer/voices.h"
#include "composer/ui/player_panel.h"
#include "dialog_fixture.h"
#include "engine/master.h"
#include "engine/render_preparation.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/qt/app_window.h"
#include "framework/platform/qt/window_ops.h"
#include "framework/sound/player.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/device_config.h"
#include "qt_events.h"
#include "song_generator.h"
#include "tests/framework/audio_tap.h"
#include "song_stopped.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;
using rztest::text_of;
using rztest::type_into;

// One opener: how it is called, the template it opens and whether it stops playback first.
struct Opener {
    const char* what;
    std::function<void()> open;
    const char* name;
    bool stops;
};

std::vector<Opener> openers() {
    rzpWindow* w = g_composer.window;
    return {
        {"about", [] { rzp_menu_choose(g_composer.menu, 40003); }, "DLG_ABOUT", false},
        {"property", [] { rzp_menu_choose(g_composer.menu, 40025); }, "DLG_PROPERTY", false},
        {"copy meas", [] { rzp_menu_choose(g_composer.menu, 40024); }, "DLG_COPYMEAS", true},
        {"config", [] { rzp_menu_choose(g_composer.menu, 40036); }, "DLG_CONFIG", true},
        {"velocity", [] { rzp_menu_choose(g_composer.menu, 40043); }, "DLG_EVENTVOLUME", true},
        {"volume", [] { rzp_menu_choose(g_composer.menu, 40044); }, "DLG_EVENTVOLUME", true},
        {"pan volume", [] { rzp_menu_choose(g_composer.menu, 40057); }, "DLG_EVENTVOLUME", true},
        {"pan time", [] { rzp_menu_choose(g_composer.menu, 40058); }, "DLG_EVENTVOLUME", true},
        {"transpose", [w] { Dialog_EventVolume(w, EVENTVOLUME_TRANSPOSE); }, "DLG_EVENTVOLUME", true},
        {"scope", [w] { Main_OnCommand(w, 40045); }, "DLG_SCOPE", true},
        {"comment", [w] { Dialog_Comment(w); }, "DLG_COMMENT", true},
        {"delay", [] { Dialog_Delay(-1); }, "DLG_DELAY", true},
        {"overdrive", [] { Dialog_Overdrive(-1); }, "DLG_OVERDRIVE", true},
        {"project", [] { Project_EditProperties(); }, "DLG_PROJECT", true},
        {"add unit", [] { Unit_Add(); }, "DLG_ADDUNIT", true},
        {"unit", [] { Unit_Config(0); }, "DLG_UNIT", true},
        {"voice", [] { Woice_Config(0); }, "DLG_WOICE", true},
        {"build options", [] { rzp_menu_choose(g_composer.menu, 40033); }, "DLG_BUILDOPTION", true},
    };
}

// A song of one unit sounding one voice, so every dialog has something to show.
void one_unit_and_voice(ComposerRun& c, int frames = 4410) {
    const fs::path tone = c.base / "tone.wav";
    rztest::write_bytes(tone, rztest::wav_file(rztest::constant_frames(frames, 3000), 1, 44100));
    ASSERT_TRUE(g_composer.service->unit_add());
    ASSERT_TRUE(Woice_AddFile(g_composer.window, tone.u16string().c_str()));
    Unit_Select(0, true);
}

// Looping: the song of one measure ends only when something stops it, however long a slow
// runner takes to reach the dialog.
void play() {
    rznaRenderPreparation prep{};
    prep.master_volume = 1.0f;
    prep.flags = rznaRENDER_FLAG_LOOP;
    ASSERT_TRUE(g_composer.player->play(&prep));
    ASSERT_TRUE(g_composer.player->is_playing());
}

void no_sleep(int) {}

TEST(DialogPlayback, EveryOpenerButAboutAndPropertyStopsPlaybackFirst) {
    ComposerRun c;
    c.presenter.driver = rztest::run_dialog_script;
    std::vector<std::string> playing_at_open, missing;
    c.in_loop = [&] {
        one_unit_and_voice(c);
        for (const Opener& o : openers()) {
            play();
            bool playing = false;
            bool opened = false;
            c.presenter.dialog_acts.push_back({o.name, [&](rzpWindow* d) {
                                                   opened = true;
                                                   playing = o.stops
                                                                 ? !rztest::song_stopped(*g_composer.player)
                                                                 : g_composer.player->is_playing();
                                                   rzp_dlg_user_click(d, 2);
                                               }});
            o.open();
            if (!opened) missing.push_back(o.what);
            if (playing != !o.stops) playing_at_open.push_back(o.what);
            g_composer.player->fade_out(0);
            rztest::eventually([] { return !g_composer.player->is_playing(); });
        }
        c.presenter.answer = qoID_NO;
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(playing_at_open, std::vector<std::string>{}) << "played on (or stopped) against its kind";
    EXPECT_TRUE(c.presenter.shown.empty());
}

// Each dialog is laid out with its texts before it is placed: its centre is the main window's.
TEST(DialogPlacement, EveryDialogOpensCentredOnTheMainWindow) {
    ComposerRun c;
    c.presenter.driver = rztest::run_dialog_script;
    std::vector<std::string> off_centre;
    c.in_loop = [&] {
        one_unit_and_voice(c);
        rzpRect main{};
        ASSERT_TRUE(rzp_window_get_rect(g_composer.window, &main));
        for (const Opener& o : openers()) {
            c.presenter.dialog_acts.push_back({o.name, [&](rzpWindow* d) {
                                                   rzpRect r{};
                                                   rzp_window_get_rect(d, &r);
                                                   const int dx =
                                                       (r.left + r.right) - (main.left + main.right);
                                                   const int dy =
                                                       (r.top + r.bottom) - (main.top + main.bottom);
                                                   if (std::abs(dx) > 2 || std::abs(dy) > 2)
                                                       off_centre.push_back(o.what);
                                                   rzp_dlg_user_click(d, 2);
                                               }});
            o.open();
        }
        c.presenter.answer = qoID_NO;
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(off_centre, std::vector<std::string>{});
}

// A stream that stops using buffers never lets the song stop: each opener that waits for it
// tells the user and opens nothing; the about and property boxes still open. The device moves
// only when stepped and is not stepped: a device stalled on its own clock fails the stream once
// its wait bound passes, which ends the song, and a slow runner could reach the last openers
// after that.
TEST(DialogPlayback, AStreamThatWillNotStopShowsTheTimeoutAndNoDialog) {
    ComposerRun c(true);
    c.presenter.driver = rztest::run_dialog_script;
    std::vector<std::string> wrong;
    std::unique_ptr<rztest::Stepper> stepper;
    c.in_loop = [&] {
        one_unit_and_voice(c);
        Player_SetSleep(no_sleep);
        play();
        c.presenter.answer = qoID_OK;
        for (const Opener& o : openers()) {
            const size_t boxes = c.presenter.shown.size();
            const size_t dialogs = c.presenter.dialogs.size();
            if (!o.stops)
                c.presenter.dialog_acts.push_back({o.name, [](rzpWindow* d) { rzp_dlg_user_click(d, 2); }});
            o.open();
            const bool told = c.presenter.shown.size() == boxes + 1 &&
                              c.presenter.shown.back().text == u"stopping timeout." &&
                              c.presenter.shown.back().caption == u"rezona Kalidor";
            const bool opened = c.presenter.dialogs.size() == dialogs + 1;
            if (o.stops ? (!told || opened) : (!opened || c.presenter.shown.size() != boxes))
                wrong.push_back(o.what);
        }
        Player_SetSleep(nullptr);
        c.presenter.answer = qoID_NO;
        stepper = std::make_unique<rztest::Stepper>(c.device, 4410);
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    stepper.reset();
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_TRUE(c.presenter.dialog_acts.empty());
}

// A preview voice that the stream never lets go keeps the voices from being prepared again after
// the project's properties changed: the user is told, and the change, already in the song, still
// marks the title, so that closing asks to save it. The device moves only when stepped, so the
// stream holds the voice for as long as the test wants: a device that stops on its own clock
// fails the stream, which lets the voice go, and a slow runner could see that first.
TEST(DialogPlayback, APropertyChangeTheStreamCannotTakeStillMarksTheTitle) {
    ComposerRun c(true);
    c.presenter.driver = rztest::run_dialog_script;
    float tempo = 0;
    bool marked = false;
    std::unique_ptr<rztest::Stepper> stepper;
    c.in_loop = [&] {
        // Ten seconds of tone: the voice outlasts the one buffer the stream fills with it.
        one_unit_and_voice(c, 441000);
        g_composer.title_mark->clear();
        ASSERT_GT(Preview_NewWoiceVoice(0), 0);
        // The stream takes the order with the next buffer it fills, then waits for a device
        // that takes no more.
        const uint64_t submitted = c.device.get_counters().submits;
        c.device.step(4410);
        ASSERT_TRUE(c.device.wait_submits(submitted + 1, 5000));
        ASSERT_TRUE(g_composer.player->is_woice_sounding(nullptr));
        c.presenter.answer = qoID_OK;
        c.presenter.dialog_acts.push_back({"DLG_PROJECT", [](rzpWindow* d) {
                                               type_into(d, 1011, u"150");
                                               rzp_dlg_user_click(d, 1);
                                           }});
        Project_EditProperties();
        tempo = g_composer.service->master->get_tempo();
        marked = g_composer.title_mark->is_set();
        c.presenter.answer = qoID_NO;
        stepper = std::make_unique<rztest::Stepper>(c.device, 4410);
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    stepper.reset();
    EXPECT_TRUE(c.presenter.dialog_acts.empty());
    ASSERT_EQ(c.presenter.shown.size(), 2u) << "the timeout, then the question on closing";
    EXPECT_EQ(c.presenter.shown[0].text, u"stopping timeout.");
    EXPECT_EQ(tempo, 150.0f);
    EXPECT_TRUE(marked);
}

// ---- the Japanese interface ------------------------------------------------------------------------

class JapaneseDialogs : public rztest::DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        composer_set_midi_backend(&midi_);
        Localize_SetLanguage(true);
    }
    void TearDown() override {
        composer_set_midi_backend(nullptr);
        DialogFixture::TearDown();
    }
    rzpMidiFake midi_;
};

struct Shown {
    int id;
    std::u16string text;
};

// Each template run by its own procedure: the labels carry the table's texts, and the values
// the procedure put in are still there.
TEST_F(JapaneseDialogs, EveryTemplateShowsTheTablesTextsAndKeepsItsValues) {
    add_units(1);
    add_wav_woices({"pcm"});
    ASSERT_TRUE(song()->unit_get_writable(0)->set_name("bass", 4));
    put({{0, 0, rznaEVENTKIND_ON, 480}});
    if_Selection_Set(1920, 3840);
    rzDeviceConfig config(nullptr, 44100, 2, 0.1f);
    DelayRequest delay;
    OverdriveRequest overdrive;
    AddUnitRequest add;
    char16_t version[96];
    ASSERT_TRUE(About_VersionText(version, 96));
    const struct {
        const char* name;
        qoDialogProc proc;
        intptr_t param;
        std::vector<Shown> values;
    } rows[] = {
        {"DLG_ABOUT", dlg_About, 0, {{1035, version}, {1002, u"beta test"}}},
        {"DLG_PROPERTY", dlg_Property, 0, {{1041, u"1"}, {1045, u"100"}, {1038, u"1"}, {1037, u"500000"}}},
        {"DLG_COMMENT", dlg_Comment, 0, {{1127, u""}}},
        {"DLG_CONFIG",
         dlg_Config,
         reinterpret_cast<intptr_t>(&config),
         {{1114, u"0.10"}, {1035, u"1.0000"}, {1155, u"ステレオ"}, {1157, u"44100Hz"}, {1121, u"-"}}},
        {"DLG_COPYMEAS", dlg_CopyMeas, 0, {{1034, u"bass"}, {1026, u"1"}, {1027, u"2"}, {1129, u"1"}}},
        {"DLG_DELAY",
         dlg_Delay,
         reinterpret_cast<intptr_t>(&delay),
         {{1083, u"拍"}, {1025, u"3.3"}, {1077, u"33"}}},
        {"DLG_EVENTVOLUME",
         dlg_EventVolume,
         EVENTVOLUME_VELOCITY,
         {{1104, u"≪ベロシティ≫"}, {1034, u"bass"}, {1026, u"1"}, {1130, u"0"}}},
        {"DLG_OVERDRIVE",
         dlg_OverDrive,
         reinterpret_cast<intptr_t>(&overdrive),
         {{1140, u"90.0"}, {1145, u"2.0"}}},
        {"DLG_PROJECT",
         dlg_Project,
         0,
         {{1019, u"4"}, {1011, u"120"}, {1018, u"1"}, {1033, u"480"}, {1016, u"352.80"}, {1021, u"2.00"}}},
        {"DLG_SCOPE", dlg_Scope, 0, {{1026, u"1"}, {1027, u"2"}}},
        {"DLG_UNIT", dlg_Unit, 0, {{1014, u"bass"}, {1036, u"1"}}},
        {"DLG_WOICE",
         dlg_Woice,
         0,
         {{1147, u"PCM"}, {1014, u"pcm"}, {1023, u"Mono 16bit 44100Hz 2000sample"}}},
        {"DLG_ADDUNIT", dlg_AddUnit, reinterpret_cast<intptr_t>(&add), {{1153, u"pcm"}, {1014, u"u-pcm"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::u16string> values, labels, want_labels;
        act(r.name, [&](rzpWindow* d) {
            for (const Shown& v : r.values)
                values.push_back(text_of(d, v.id));
            rzpWindow* all[128];
            const int n = rzp_dlg_controls(d, all, 128);
            for (int i = 0; i < n && i < 128; ++i) {
                const char16_t* japanese = Localize_DialogText(rzp_control_id(all[i]));
                if (!japanese) continue;
                char16_t buf[200] = {};
                rzp_window_get_text(all[i], buf, 200);
                labels.push_back(buf);
                want_labels.push_back(japanese);
            }
            rzp_dlg_user_click(d, 2);
        });
        qoDialog_box(nullptr, r.name, r.proc, r.param);
        std::vector<std::u16string> want;
        for (const Shown& v : r.values)
            want.push_back(v.text);
        EXPECT_EQ(values, want);
        EXPECT_FALSE(labels.empty());
        EXPECT_EQ(labels, want_labels);
    }
}

// ---- a user's round ----------------------------------------------------------------------------

void left(int x, int y, bool press) {
    rztest::mouse(rztest::view_of(g_composer.window),
                  press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::LeftButton,
                  press ? Qt::LeftButton : Qt::NoButton, QPoint(x, y));
}
void move_to(int x, int y, bool held) {
    rztest::mouse(rztest::view_of(g_composer.window), QEvent::MouseMove, Qt::NoButton,
                  held ? Qt::LeftButton : Qt::NoButton, QPoint(x, y));
}

int client_x_of(int32_t clock) {
    return static_cast<int>(if_left_column) + if_Ruler_SongXOfClock(clock);
}

TEST(DialogUser, ASelectionRaisedCopiedAUnitAddedAndSavedIsInTheFile) {
    ComposerRun c;
    c.presenter.driver = rztest::run_dialog_script;
    const fs::path saved = c.base / "round.rzkop";
    int32_t start = -1, end = -1;
    int tab_mode = -1;
    c.in_loop = [&] {
        rznaService* s = g_composer.service;
        ASSERT_TRUE(s->unit_add());
        Unit_Select(0, true);
        s->master->set_meas_num(4);
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(s->evelist->add_event(i * 480, 0, rznaEVENTKIND_ON, 240));
            ASSERT_TRUE(s->evelist->add_event(i * 480, 0, rznaEVENTKIND_VOLUME, 80));
        }
        // The keyboard tab, chosen with the mouse, shows the selection bar; drag on it from the
        // first cell to the last cell of measure 0, where a drawn frame laid it out.
        rzpAppWindow_send_message(g_composer.window, WM_PAINT, 0, 0);
        const qoFRect tab = if_Tab_GetRect();
        const int tab_y = static_cast<int>(tab.top + qoGeo_tab_row_top) + 8;
        const auto click = [](int x, int y) {
            move_to(x, y, false);
            left(x, y, true);
            left(x, y, false);
        };
        click(static_cast<int>(tab.left + (qoGeo_tab_keyboard[0] + qoGeo_tab_keyboard[1]) / 2), tab_y);
        ASSERT_EQ(if_Tab_GetMode(), 2);
        rzpAppWindow_send_message(g_composer.window, WM_PAINT, 0, 0);
        const qoFRect bar = if_Selection_GetRect();
        ASSERT_GT(bar.bottom, bar.top);
        const int y = static_cast<int>((bar.top + bar.bottom) / 2);
        move_to(client_x_of(0) + 2, y, false);
        left(client_x_of(0) + 2, y, true);
        move_to(client_x_of(1920) - 4, y, true);
        left(client_x_of(1920) - 4, y, false);
        if_Selection_Get(&start, &end);

        // Volume +10 over the selection.
        c.presenter.dialog_acts.push_back({"DLG_EVENTVOLUME", [](rzpWindow* d) {
                                               rzp_control_set_int(rzp_dlg_item(d, 1130), 10);
                                               rzp_dlg_user_click(d, 1);
                                           }});
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40044));
        // The selected measure copied twice from measure 2.
        c.presenter.dialog_acts.push_back({"DLG_COPYMEAS", [](rzpWindow* d) {
                                               type_into(d, 1029, u"2");
                                               type_into(d, 1129, u"2");
                                               rzp_dlg_user_click(d, 1);
                                           }});
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40024));
        // A unit added with the unit tab's button, named in its dialog.
        click(static_cast<int>(tab.left + (qoGeo_tab_units[0] + qoGeo_tab_units[1]) / 2), tab_y);
        tab_mode = if_Tab_GetMode();
        c.presenter.dialog_acts.push_back({"DLG_ADDUNIT", [](rzpWindow* d) {
                                               type_into(d, 1014, u"bass");
                                               rzp_dlg_user_click(d, 1);
                                           }});
        const int add_x = static_cast<int>(tab.left + (qoGeo_tab_button[0][0] + qoGeo_tab_button[0][1]) / 2);
        const int add_y = static_cast<int>(tab.top + (qoGeo_tab_button_top + qoGeo_tab_button_bottom) / 2);
        click(add_x, add_y);
        // Saved through the menu: the first save asks for the file.
        c.presenter.file_answers.push_back(saved.u16string());
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40017));
        c.presenter.answer = qoID_NO;
        ComposerRun::close();
    };
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(c.presenter.dialog_acts.empty());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1920);

    rznaService fresh(io_read, io_write, io_seek, io_pos);
    ASSERT_EQ(fresh.init_for_edit(k_composer_event_pool), 0);
    FILE* f = std::fopen(saved.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fresh.read_project(f), 0);
    std::fclose(f);
    std::vector<rztest::Ev> volumes;
    for (const rztest::Ev& e : rztest::events_of(fresh.evelist))
        if (std::get<2>(e) == rznaEVENTKIND_VOLUME) volumes.push_back(e);
    std::vector<rztest::Ev> want;
    for (int m : {0, 2, 3})
        for (int i = 0; i < 4; ++i)
            want.emplace_back(m * 1920 + i * 480, 0, rznaEVENTKIND_VOLUME, 90);
    EXPECT_EQ(volumes, want);
    EXPECT_EQ(fresh.master->get_meas_num(), 4);
    EXPECT_EQ(tab_mode, 1) << "the unit tab";
    ASSERT_EQ(fresh.unit_num(), 2);
    EXPECT_STREQ(fresh.unit_get(1)->get_name(nullptr), "bass");
}

} // namespace
