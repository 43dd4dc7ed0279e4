// The views in the running composer, used as a user uses them: the tabs clicked, a unit's name
// dragged below the last, the voice list stepped with the arrow keys and a voice dragged to the
// top, the project saved from the menu; the saved file, read by a service of its own, holds the
// new orders with every voice-number event following its unit and its voice.
#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "composer/current.h"
#include "composer/project.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "composer_run.h"
#include "engine/evelist.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "framework/base/tool_io.h"
#include "project_builder.h"
#include "qt_events.h"
#include "read_back.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;

QWidget* views_view() {
    return rztest::view_of(g_composer.window);
}

void move_to(int x, int y) {
    rztest::move_to(views_view(), x, y);
}

void drag_move(int x, int y) {
    rztest::drag_move(views_view(), x, y);
}

void views_left(bool press, int x, int y) {
    rztest::left(views_view(), press, x, y);
}

void click(int x, int y) {
    rztest::click(views_view(), x, y);
}

// 12 PCM voices v0..v11 and 12 units u0..u11, unit i playing voice i from clock 0.
std::vector<uint8_t> twelve_by_twelve() {
    rztest::ProjectBuilder b = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    std::vector<rztest::SongEvent> events;
    for (int i = 0; i < 12; ++i) {
        b.mate_pcm(0x6000, 0, 1, 16, 44100, 1.0f, std::vector<uint8_t>(200, 0));
        events.push_back({0, static_cast<uint8_t>(i), rznaEVENTKIND_VOICE_NO, i});
        events.push_back({480 * i, static_cast<uint8_t>(i), rznaEVENTKIND_ON, 240});
    }
    std::sort(events.begin(), events.end(),
              [](const rztest::SongEvent& a, const rztest::SongEvent& b) { return a.clock < b.clock; });
    b.num_unit(12);
    for (uint16_t i = 0; i < 12; ++i) {
        b.assi_unit(i, "u" + std::to_string(i));
        b.assi_woice(i, "v" + std::to_string(i));
    }
    b.event_v5(events);
    return b.end().bytes();
}

TEST(ViewsRun, UnitsAndVoicesReorderedWithTheMouseAreSavedWithTheirEvents) {
    ComposerRun c;
    const fs::path song = c.base / "twelve.rzkop";
    {
        const std::vector<uint8_t> bytes = twelve_by_twelve();
        std::ofstream out(song, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    c.in_loop = [&] {
        struct Close {
            ~Close() {
                QCoreApplication::processEvents();
                ComposerRun::close();
            }
        } close;
        ASSERT_TRUE(LoadProject(g_composer.window, song.u16string().c_str(), nullptr, nullptr));
        ASSERT_EQ(g_composer.service->unit_num(), 12);
        move_to(300, 200);

        click(60, 56); // the units tab
        ASSERT_EQ(if_Tab_GetMode(), 1);
        const qoFRect names = if_UnitName_GetRect();
        views_left(true, 60, static_cast<int>(names.top) + 8);
        EXPECT_EQ(Unit_GetCurrent(), 0);
        // Below the column until the list has scrolled to its last row.
        const int below = static_cast<int>(names.bottom) + 4;
        for (int i = 0; i < 60; ++i)
            drag_move(60, below);
        views_left(false, 60, below);
        EXPECT_EQ(Unit_GetCurrent(), 11);
        EXPECT_STREQ(g_composer.service->unit_get(11)->get_name(nullptr), "u0");

        click(20, 56); // the voice tab
        ASSERT_EQ(if_Tab_GetMode(), 0);
        for (int i = 0; i < 2; ++i) {
            rztest::key(views_view(), true, Qt::Key_Down);
            rztest::key(views_view(), false, Qt::Key_Down);
        }
        EXPECT_EQ(Woice_GetCurrent(), 2);
        const qoFRect woices = if_WoiceName_GetRect();
        views_left(true, 60, static_cast<int>(woices.top) + 3 * 16 + 8);
        EXPECT_EQ(Woice_GetCurrent(), 3);
        drag_move(60, static_cast<int>(woices.top) + 8);
        views_left(false, 60, static_cast<int>(woices.top) + 8);
        EXPECT_EQ(Woice_GetCurrent(), 0);

        ASSERT_TRUE(rzp_menu_choose(g_composer.menu, 40017));
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);

    rznaService fresh(io_read, io_write, io_seek, io_pos);
    ASSERT_TRUE(rztest::read_back(song, &fresh));
    // Voice 3 went to the top: the others below it move down one place.
    auto moved_woice = [](int v) { return v == 3 ? 0 : v < 3 ? v + 1 : v; };
    ASSERT_EQ(fresh.woice_num(), 12);
    for (int v = 0; v < 12; ++v)
        EXPECT_EQ(std::string(fresh.woice_get(moved_woice(v))->get_name(nullptr)), "v" + std::to_string(v));
    // Unit 0 went to the end; each unit still plays the voice it played, by its new number.
    ASSERT_EQ(fresh.unit_num(), 12);
    for (int u = 0; u < 12; ++u) {
        const int was = u == 11 ? 0 : u + 1;
        SCOPED_TRACE(u);
        EXPECT_EQ(std::string(fresh.unit_get(u)->get_name(nullptr)), "u" + std::to_string(was));
        int voice = -1, notes = 0;
        int32_t note_clock = -1;
        for (const rznaEvent* e = fresh.evelist->get_first(); e; e = e->next) {
            if (e->unit != u) continue;
            if (e->kind == rznaEVENTKIND_VOICE_NO) voice = e->value;
            if (e->kind == rznaEVENTKIND_ON) {
                ++notes;
                note_clock = e->clock;
            }
        }
        EXPECT_EQ(voice, moved_woice(was));
        EXPECT_EQ(notes, 1);
        EXPECT_EQ(note_clock, 480 * was);
    }
}

} // namespace
