// The panels in the running composer, used as a user uses them: every panel toggled from the
// switch bar and dragged by its body, a zoom and a grid division picked from their lists; the
// composer quit and started again brings back where each panel was, whether it shows, and the
// scales. Then everything selected and copied with the keys, the selection bar clicked at
// measure 4, the copy pasted there and the project saved with Ctrl+S: a service of its own
// reading the file finds the pasted copy.
#include <QCoreApplication>

#include <filesystem>
#include <fstream>

#include "composer/ui/copier.h"
#include "composer/ui/interface.h"
#include "composer/ui/effector.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/projector.h"
#include "composer/ui/ruler.h"
#include "composer/ui/scale.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "composer_run.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/service.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/app_window.h"
#include "project_builder.h"
#include "qt_events.h"
#include "read_back.h"

namespace {

namespace fs = std::filesystem;
using rztest::ComposerRun;

QWidget* view() {
    return rztest::view_of(g_composer.window);
}

void drag(int x0, int y0, int x1, int y1) {
    rztest::move_to(view(), x0, y0);
    rztest::left(view(), true, x0, y0);
    rztest::drag_move(view(), (x0 + x1) / 2, (y0 + y1) / 2);
    rztest::drag_move(view(), x1, y1);
    rztest::left(view(), false, x1, y1);
}

// A key typed with Ctrl held.
void ctrl(int qt_key) {
    rztest::key(view(), true, Qt::Key_Control);
    rztest::key(view(), true, qt_key, Qt::ControlModifier);
    rztest::key(view(), false, qt_key, Qt::ControlModifier);
    rztest::key(view(), false, Qt::Key_Control);
}

void type(int qt_key) {
    rztest::key(view(), true, qt_key);
    rztest::key(view(), false, qt_key);
}

// The composer is closed after the loop's body however it ended.
struct ClosedAfter {
    ~ClosedAfter() {
        QCoreApplication::processEvents();
        ComposerRun::close();
    }
};

// The client is made 1024 x 768: the strip's base is 552, the scale panel's origin (688, 24).
constexpr int k_width = 1024, k_height = 768, k_base = 1024 - 472;

void size_window() {
    ASSERT_TRUE(rzpAppWindow_set_client_size(g_composer.window, k_width, k_height));
    QCoreApplication::processEvents();
    int w = 0, h = 0;
    ASSERT_TRUE(rzpAppWindow_get_client_size(g_composer.window, &w, &h));
    ASSERT_EQ(w, k_width);
    ASSERT_EQ(h, k_height);
}

struct Placed {
    const char* name;
    void (*get)(float*, float*);
    bool (*visible)();
    int button;   // the switch button's left, from the base
    float x0, y0; // the default place
    int grab_dx, grab_dy;
    float x, y; // where it is dragged
};

const Placed k_run_panels[] = {
    {"projector", if_Projector_GetPosition, if_Projector_IsVisible, 112, 252, 240, 100, 60, 40, 520},
    {"effector", if_Effector_GetPosition, if_Effector_IsVisible, 216, 252, 368, 20, 20, 600, 500},
    {"copier", if_Copier_GetPosition, if_Copier_IsVisible, 328, 496, 240, 60, 10, 820, 200},
    {"player", if_Player_GetPosition, if_Player_IsVisible, 16, 496, 384, 60, 10, 300, 150},
};

// An 8-measure song of one unit with notes on beats 0, 1 and 2.
std::vector<uint8_t> song_bytes() {
    rztest::ProjectBuilder b = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    b.num_unit(1);
    b.assi_unit(0, "u0");
    b.event_v5({{0, 0, rznaEVENTKIND_ON, 240},
                {480, 0, rznaEVENTKIND_ON, 240},
                {960, 0, rznaEVENTKIND_ON, 240},
                {15359, 0, rznaEVENTKIND_VELOCITY, 100}});
    return b.end().bytes();
}

TEST(PanelsRun, PanelsAndScalesComeBackAfterARestartAndAKeyedCopyIsSavedWherePasted) {
    ComposerRun c;
    c.in_loop = [&] {
        const ClosedAfter close;
        size_window();
        // The player shows at first, the others do not: the player is hidden, then each panel
        // shown (which brings it to the front) and dragged by its body.
        EXPECT_TRUE(if_Player_IsVisible());
        rztest::click(view(), k_base + 16 + 40, 12);
        EXPECT_FALSE(if_Player_IsVisible());
        for (const Placed& p : k_run_panels) {
            SCOPED_TRACE(p.name);
            EXPECT_FALSE(p.visible());
            rztest::click(view(), k_base + p.button + 40, 12);
            ASSERT_TRUE(p.visible());
            float x = 0, y = 0;
            p.get(&x, &y);
            ASSERT_EQ(x, p.x0);
            ASSERT_EQ(y, p.y0);
            drag(static_cast<int>(p.x0) + p.grab_dx, static_cast<int>(p.y0) + p.grab_dy,
                 static_cast<int>(p.x) + p.grab_dx, static_cast<int>(p.y) + p.grab_dy);
            p.get(&x, &y);
            EXPECT_EQ(x, p.x);
            EXPECT_EQ(y, p.y);
        }
        // 96 dots a beat: the zoom button held, row 2 of its list released on.
        drag(776, 36, 750, 84);
        EXPECT_EQ(if_Ruler_GetBeatWidth(), 96);
        // 8 divisions a beat: row 5 of the division list.
        drag(888, 36, 860, 132);
        EXPECT_EQ(if_Ruler_GetDivisions(), 8);
    };
    ASSERT_EQ(c.run(), 0);
    ASSERT_TRUE(c.hook_ran);
    for (const char* file :
         {"projector.status", "effector.status", "copier.status", "player.status", "scales.bin"})
        EXPECT_TRUE(fs::exists(c.base.temp() / file)) << file;

    const fs::path song = c.base / "song.rzkop";
    {
        const std::vector<uint8_t> bytes = song_bytes();
        std::ofstream out(song, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    c.hook_ran = false;
    c.in_loop = [&] {
        const ClosedAfter close;
        size_window();
        for (const Placed& p : k_run_panels) {
            SCOPED_TRACE(p.name);
            EXPECT_TRUE(p.visible());
            float x = 0, y = 0;
            p.get(&x, &y);
            EXPECT_EQ(x, p.x);
            EXPECT_EQ(y, p.y);
        }
        EXPECT_EQ(if_Scale_GetZoomIndex(), 2);
        EXPECT_EQ(if_Scale_GetDivideIndex(), 5);
        EXPECT_EQ(if_Ruler_GetBeatWidth(), 96);
        EXPECT_EQ(if_Ruler_GetDivisions(), 8);
        ASSERT_EQ(g_composer.service->master->get_meas_num(), 8);

        // The keyboard tab (its unit is the copy's target), everything selected and copied.
        rztest::move_to(view(), 500, 400);
        type(Qt::Key_F3);
        ASSERT_EQ(if_Tab_GetMode(), 2);
        ctrl(Qt::Key_A);
        int32_t start = -1, end = -1;
        if_Selection_Get(&start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 15360);
        ctrl(Qt::Key_C);
        // Four measures on (a beat a step) measure 4 starts at the time area's left.
        for (int i = 0; i < 16; ++i)
            type(Qt::Key_Right);
        ASSERT_EQ(scrl_time.get_offset(), 4 * 4 * 96);
        rztest::click(view(), 144 + 5, 82);
        if_Selection_Get(&start, &end);
        EXPECT_EQ(start, 7680);
        EXPECT_EQ(end, 7680);
        ctrl(Qt::Key_V);
        ctrl(Qt::Key_S);
    };
    ASSERT_EQ(c.run({song.string()}), 0);
    ASSERT_TRUE(c.hook_ran);

    rznaService fresh(io_read, io_write, io_seek, io_pos);
    ASSERT_TRUE(rztest::read_back(song, &fresh));
    std::vector<int32_t> notes;
    for (const rznaEvent* e = fresh.evelist->get_first(); e; e = e->next)
        if (e->kind == rznaEVENTKIND_ON) notes.push_back(e->clock);
    EXPECT_EQ(notes, (std::vector<int32_t>{0, 480, 960, 7680, 8160, 8640}));
}

} // namespace
