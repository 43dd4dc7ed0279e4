// Steps 3 and 4 of the suite, in the composer as its own tests start it. Step 3: a new project;
// the noise added as a voice by a drop on the window and the voice through the listen-and-select
// dialog; a unit for each through the add-unit dialog; each unit chosen from the unit names and
// its notes drawn in the roll with the mouse; the name, tempo and measures set in the project's
// property dialog; saved, played (heard on the device) and built to a WAV file through the build
// dialogs. Step 4: the saved project opened in a fresh composer from the command line, shown as
// saved, and saved again under another name for the suite to compare.
#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "build_fixture.h"
#include "composer/current.h"
#include "composer/ui/interface.h"
#include "composer/ui/projector.h"
#include "composer/ui/roll.h"
#include "composer/ui/ruler.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "engine/unit.h"
#include "framework/sound/player.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "loudness.h"
#include "pulse_sink.h"
#include "qt_events.h"
#include "qt_pump.h"
#include "suite_shot.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;

// The client a user has dragged the window to: the whole song fits the roll, and the top bar's
// panel switches start 472 dots left of the right edge.
constexpr int k_width = 1024, k_height = 768, k_bar_base = k_width - 472;
constexpr int k_projector_switch = 112, k_player_switch = 16;
// The template's controls: the listen-and-select file list, the add-unit voice list, the
// project's fields.
constexpr int k_hear_files = 1002;
constexpr int k_add_unit_voice = 1153, k_name_field = 1014;
constexpr int k_tempo_field = 1011, k_measures_field = 1018;

QWidget* view() {
    return rztest::view_of(g_composer.window);
}

void click(float x, float y) {
    rztest::click(view(), static_cast<int>(x), static_cast<int>(y));
}

void tab_click(const float (&range)[2]) {
    const qoFRect tab = if_Tab_GetRect();
    click(tab.left + (range[0] + range[1]) / 2, tab.top + qoGeo_tab_row_top + 8);
}

// The current tab's first button (add voice, add unit).
void tab_button_click() {
    const qoFRect tab = if_Tab_GetRect();
    click(tab.left + (qoGeo_tab_button[0][0] + qoGeo_tab_button[0][1]) / 2,
          tab.top + (qoGeo_tab_button_top + qoGeo_tab_button_bottom) / 2);
}

void type_into(rzpWindow* dialog, int id, const std::u16string& text) {
    ASSERT_TRUE(rzp_window_set_text(rzp_dlg_item(dialog, id), text.c_str())) << id;
}

std::u16string field(rzpWindow* dialog, int id) {
    char16_t buf[300];
    const int n = rzp_window_get_text(rzp_dlg_item(dialog, id), buf, 300);
    return n < 0 ? u"<none>" : std::u16string(buf, static_cast<size_t>(n));
}

std::string unit_name(int unit) {
    const rznaUnit* u = g_composer.service->unit_get(unit);
    return u ? u->get_name(nullptr) : "<none>";
}

std::string narrow(const char16_t* s) {
    return rztest::narrow(s);
}

// A unit chosen as a user does, by its name in the units tab.
void select_unit(int unit) {
    tab_click(qoGeo_tab_units);
    ASSERT_EQ(if_Tab_GetMode(), 1);
    const qoFRect names = if_UnitName_GetRect();
    click(names.left + 40, names.top + 16.0f * static_cast<float>(unit) + 8);
    ASSERT_EQ(Unit_GetCurrent(), unit);
}

// A note drawn on the keyboard tab's roll: pressed in the cell of its start and dragged to the
// cell of its last 120 clocks.
void draw_note(const rzsuite::Note& n) {
    tab_click(qoGeo_tab_keyboard);
    ASSERT_EQ(if_Tab_GetMode(), 2);
    const qoFRect roll = if_Roll_GetRect();
    const float y =
        roll.top + static_cast<float>(if_Roll_KeyToY(rzsuite::k_key) - scrl_keyboard.get_offset());
    ASSERT_GT(y, roll.top);
    ASSERT_LT(y, roll.bottom) << "the key's row is in sight";
    const auto x_of = [](int32_t clock) {
        return if_left_column + static_cast<float>(if_Ruler_SongXOfClock(clock)) + 3;
    };
    const float x0 = x_of(n.clock), x1 = x_of(n.clock + n.length - 120);
    ASSERT_LT(x1, roll.right) << "the note's end is in sight";
    QWidget* v = view();
    rztest::move_to(v, static_cast<int>(x0), static_cast<int>(y));
    rztest::left(v, true, static_cast<int>(x0), static_cast<int>(y));
    rztest::drag_move(v, static_cast<int>((x0 + x1) / 2), static_cast<int>(y));
    rztest::drag_move(v, static_cast<int>(x1), static_cast<int>(y));
    rztest::left(v, false, static_cast<int>(x1), static_cast<int>(y));
}

// The unit's notes as (clock, length, key at the note).
std::vector<std::tuple<int32_t, int32_t, int32_t>> notes_of(int unit) {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
    int32_t key = -1;
    for (const rznaEvent* e = g_composer.service->evelist->get_first(); e; e = e->next) {
        if (e->unit != unit) continue;
        if (e->kind == rznaEVENTKIND_KEY) key = e->value;
        if (e->kind == rznaEVENTKIND_ON) out.emplace_back(e->clock, e->value, key);
    }
    return out;
}

TEST(SuiteComposer, ASongOfTheNoiseAndTheVoiceIsMadeSavedPlayedAndBuilt) {
    if (rzsuite::folder().empty()) GTEST_SKIP() << "run by the suite, which names its folder";
    const bool real = rzsuite::on_real_device();
    ComposerRun c;
    if (real) c.output = nullptr;
    rztest::Loudness heard;
    heard.attach(c.device);
    const fs::path dir = rzsuite::folder();
    // The user keeps the voice among the materials the listen-and-select dialog opens on.
    const fs::path materials = c.base / "my_material";
    fs::create_directories(materials);
    fs::copy_file(dir / rzsuite::k_voice_file, materials / rzsuite::k_voice_file);
    const fs::path song = dir / rzsuite::k_song_file;
    const fs::path wav = dir / rzsuite::k_wav_file;
    std::unique_ptr<rztest::PulseRecorder> rec;
    int64_t from = 0, to = 0;
    std::u16string title_saved;
    c.in_loop = [&] {
        const rztest::ComposerClosedAfter close;
        ASSERT_TRUE(rzpAppWindow_set_client_size(g_composer.window, k_width, k_height));
        QCoreApplication::processEvents();
        rztest::move_to(view(), k_width - 20, k_height - 20);
        // On the real device the sink's monitor is recorded from the start: a sink that was idle
        // takes a new stream's first frames and then nothing for up to two seconds, and the
        // voices' previews below would wait on it as no user's seconds at the window do.
        if (real) {
            rec = std::make_unique<rztest::PulseRecorder>();
            ASSERT_TRUE(rec->start((dir / rzsuite::k_heard_file).string()));
            ASSERT_TRUE(rec->wait_flowing()) << "the sink's monitor delivers nothing";
        }

        // A new project.
        c.presenter.driver = rztest::build_driver;
        c.presenter.dialog_acts.push_back({"DLG_YESNO", [](rzpWindow* d) { rzp_dlg_user_click(d, IDOK); }});
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40021));
        ASSERT_EQ(g_composer.service->woice_num(), 0);

        // The noise dropped on the window; the voice through the voice tab's add button.
        const std::u16string noise = (dir / rzsuite::k_noise_file).u16string();
        const char16_t* dropped[] = {noise.c_str()};
        ASSERT_TRUE(rzp_drop_simulate(g_composer.window, dropped, 1));
        ASSERT_EQ(g_composer.service->woice_num(), 1);
        tab_click(qoGeo_tab_woices);
        ASSERT_EQ(if_Tab_GetMode(), 0);
        const std::u16string voice = (materials / rzsuite::k_voice_file).u16string();
        c.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                               ASSERT_TRUE(rzp_files_wait(d, k_hear_files, 10000));
                                               ASSERT_TRUE(rzp_dlg_user_pick(d, k_hear_files, voice.c_str()));
                                               rzp_dlg_user_click(d, IDOK);
                                           }});
        tab_button_click();
        ASSERT_EQ(g_composer.service->woice_num(), 2);
        ASSERT_EQ(g_composer.service->unit_num(), 0) << "the dialog's add-unit box was left off";
        rzsuite::shot("composer_voices");

        // A unit for each voice, named in the add-unit dialog.
        tab_click(qoGeo_tab_units);
        const std::u16string names[] = {rzsuite::k_noise_unit, rzsuite::k_voice_unit};
        for (int i = 0; i < 2; i++) {
            c.presenter.dialog_acts.push_back({"DLG_ADDUNIT", [&, i](rzpWindow* d) {
                                                   ASSERT_TRUE(rzp_dlg_user_select(d, k_add_unit_voice, i));
                                                   type_into(d, k_name_field, names[i]);
                                                   rzp_dlg_user_click(d, IDOK);
                                               }});
            tab_button_click();
        }
        ASSERT_EQ(g_composer.service->unit_num(), 2);

        // The name, tempo and measures in the project's property dialog, opened from the
        // projector panel's option button.
        click(static_cast<float>(k_bar_base + k_projector_switch + 40), 12);
        ASSERT_TRUE(if_Projector_IsVisible());
        float px = 0, py = 0;
        if_Projector_GetPosition(&px, &py);
        c.presenter.dialog_acts.push_back(
            {"DLG_PROJECT", [](rzpWindow* d) {
                 type_into(d, k_name_field, rzsuite::k_project_name);
                 type_into(d, k_tempo_field, rzsuite::number_text(rzsuite::k_tempo));
                 type_into(d, k_measures_field, rzsuite::number_text(rzsuite::k_measures));
                 rzp_dlg_user_click(d, IDOK);
             }});
        click(px + (qoGeo_projector_option.left + qoGeo_projector_option.right) / 2,
              py + (qoGeo_projector_option.top + qoGeo_projector_option.bottom) / 2);
        // The panel put away again: it lies over the roll.
        click(static_cast<float>(k_bar_base + k_projector_switch + 40), 12);
        ASSERT_FALSE(if_Projector_IsVisible());

        // The song plays once through (the loop off on the player panel), and the panel is
        // put away too, off the roll.
        if (if_Player_GetFlags() & if_Player_flag_loop) {
            float x = 0, y = 0;
            if_Player_GetPosition(&x, &y);
            click(x + 20, y + 20);
        }
        ASSERT_FALSE(if_Player_GetFlags() & if_Player_flag_loop);
        click(static_cast<float>(k_bar_base + k_player_switch + 40), 12);
        ASSERT_FALSE(if_Player_IsVisible());

        // Each unit chosen by its name, its notes drawn in the roll.
        for (const rzsuite::Note& n : rzsuite::k_notes) {
            select_unit(n.unit);
            draw_note(n);
        }
        for (const rzsuite::Note& n : rzsuite::k_notes)
            EXPECT_EQ(notes_of(n.unit), (std::vector<std::tuple<int32_t, int32_t, int32_t>>{
                                            {n.clock, n.length, rzsuite::k_key}}))
                << "unit " << n.unit;
        rzsuite::shot("composer");

        // Saved: the first save asks for the file.
        c.presenter.file_answers.push_back(song.u16string());
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40017));
        title_saved = ComposerRun::title();

        // Played from the start with the space key until the voice's measure has passed; heard
        // at the device.
        if (rec) from = rec->frames();
        rztest::key(view(), true, Qt::Key_Space);
        rztest::key(view(), false, Qt::Key_Space);
        ASSERT_TRUE(rztest::pump_until([] { return g_composer.player->is_playing(); }, 5000));
        rzsuite::shot("composer_playing");
        // The song ends by itself after its last measure (the loop is off); a slow machine may
        // see it end before it sees the voice's measure played.
        const int past_voice =
            static_cast<int>(2 * rzsuite::k_measure_frames + rzsuite::k_measure_frames / 2);
        int reached = 0;
        EXPECT_TRUE(rztest::pump_until(
            [&] {
                reached = std::max(reached, g_composer.player->get_position());
                return reached >= past_voice || !g_composer.player->is_playing();
            },
            60000))
            << "played to frame " << reached;
        if (rec) to = rec->frames();
        if (g_composer.player->is_playing()) {
            rztest::key(view(), true, Qt::Key_Space);
            rztest::key(view(), false, Qt::Key_Space);
        }
        EXPECT_TRUE(rztest::pump_until([] { return !g_composer.player->is_playing(); }, 5000));
        if (!real) {
            EXPECT_GT(heard.loud.load(), 0) << "the play reached the device";
        }

        // Built through the build dialogs: the options, the path, the progress to the end.
        rztest::script_build(c.presenter, {rzsuite::k_channels, rzsuite::k_rate}, wav.u16string());
        c.presenter.answer = qoID_OK;
        rztest::build_menu();
        EXPECT_EQ(narrow(c.presenter.shown.back().text.c_str()).rfind("Build Completed -> ", 0), 0u)
            << rztest::last_box(c.presenter);
        c.presenter.answer.reset();
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
    EXPECT_TRUE(c.presenter.dialog_acts.empty());
    // Only the build's end is told.
    for (size_t i = 0; i + 1 < c.presenter.shown.size(); i++)
        ADD_FAILURE() << "a box: " << rztest::narrow(c.presenter.shown[i].caption) << ": "
                      << rztest::narrow(c.presenter.shown[i].text);
    EXPECT_EQ(title_saved, u"rezona Kalidor [song.rzkop]");
    if (rec) {
        ASSERT_TRUE(rec->wait_frames(to, 5000));
        const int64_t sounding = rztest::sounding_frames(rec->samples(from, to));
        EXPECT_GE(sounding, rzsuite::k_noise_samples / 2)
            << "of " << to - from << " frames recorded while it played";
    }
}

TEST(SuiteComposer, TheSavedProjectOpensInAFreshComposerAsItWasSaved) {
    if (rzsuite::folder().empty()) GTEST_SKIP() << "run by the suite, which names its folder";
    ComposerRun c;
    c.presenter.driver = rztest::run_dialog_script;
    const fs::path dir = rzsuite::folder();
    std::u16string title, name, tempo, measures;
    std::vector<std::string> units;
    c.in_loop = [&] {
        const rztest::ComposerClosedAfter close;
        title = ComposerRun::title();
        for (int i = 0; i < g_composer.service->unit_num(); i++)
            units.push_back(unit_name(i));
        // The property dialog shows the name, tempo and measures; cancelled.
        c.presenter.dialog_acts.push_back({"DLG_PROJECT", [&](rzpWindow* d) {
                                               name = field(d, k_name_field);
                                               tempo = field(d, k_tempo_field);
                                               measures = field(d, k_measures_field);
                                               rzp_dlg_user_click(d, IDCANCEL);
                                           }});
        ASSERT_TRUE(rzpAppWindow_set_client_size(g_composer.window, k_width, k_height));
        QCoreApplication::processEvents();
        click(static_cast<float>(k_bar_base + k_projector_switch + 40), 12);
        float px = 0, py = 0;
        if_Projector_GetPosition(&px, &py);
        click(px + (qoGeo_projector_option.left + qoGeo_projector_option.right) / 2,
              py + (qoGeo_projector_option.top + qoGeo_projector_option.bottom) / 2);
        rzsuite::shot("composer_reopened");
        c.presenter.file_answers.push_back((dir / rzsuite::k_again_file).u16string());
        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40027));
    };
    ASSERT_EQ(c.run({(dir / rzsuite::k_song_file).string()}), 0);
    ASSERT_TRUE(c.hook_ran);
    EXPECT_TRUE(c.presenter.shown.empty());
    EXPECT_TRUE(c.presenter.dialog_acts.empty());
    EXPECT_EQ(title, u"rezona Kalidor [song.rzkop]");
    EXPECT_EQ(units,
              (std::vector<std::string>{narrow(rzsuite::k_noise_unit), narrow(rzsuite::k_voice_unit)}));
    EXPECT_EQ(name, rzsuite::k_project_name);
    EXPECT_EQ(tempo, rzsuite::number_text(rzsuite::k_tempo));
    EXPECT_EQ(measures, rzsuite::number_text(rzsuite::k_measures));
}

} // namespace
