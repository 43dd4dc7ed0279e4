// Step 2 of the suite, in the voice editor as its own tests start it: unit A turned into an
// overtone wave whose harmonics are dragged on their knobs, its envelope given a point on the
// envelope page, unit B brought in and its wave drawn point by point on the wave page, all with
// the mouse on the drawn view; then saved through Save As into the suite's folder.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>

#include "engine/woice.h"
#include "framework/base/tool_io.h"
#include "qt_events.h"
#include "scripted_dialogs.h"
#include "suite_shot.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/racks.h"
#include "voice_run.h"

namespace {

namespace fs = std::filesystem;
using rztest::VoiceRun;

QWidget* voice_view() {
    return rztest::view_of(g_voice.window);
}

void voice_drag(int x0, int y0, int x1, int y1) {
    QWidget* v = voice_view();
    rztest::move_to(v, x0, y0);
    rztest::left(v, true, x0, y0);
    for (int i = 1; i <= 8; i++)
        rztest::drag_move(v, x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
    rztest::left(v, false, x1, y1);
}

// A rack's button, at its centre as the rack draws it.
void rack_click(int unit, int part) {
    const rzuiRackFull* rack = g_voice.panels->rack(unit);
    const rzuiButton& b = rack->button(part);
    const int x = static_cast<int>(rack->rect().left + b.x + (b.cell->right - b.cell->left) / 2);
    const int y = static_cast<int>(rack->rect().top + b.y + (b.cell->bottom - b.cell->top) / 2);
    rztest::click(voice_view(), x, y);
}

// The pages' own places: the header's overtone switch and way back, an overtone row's knob
// (its centre moves with its amplitude), a wave point and an envelope point at zoom 1.
constexpr int k_overtone_x = 24 + 48 + 8, k_header_y = 112;
constexpr int k_back_x = 260, k_back_y = 110;
int knob_x(int amplitude) {
    return 8 + 192 + amplitude;
}
int knob_y(int row) {
    return 400 + 24 * row + 12;
}
int wave_x(int x) {
    return 24 + x;
}
int wave_y(int y) {
    return 256 - y;
}
int envelope_x(int ms) {
    return 24 + ms;
}
int envelope_y(int level) {
    return 384 - 2 * level;
}

struct Drawn {
    int x, y;
};
// Unit B's wave, drawn left to right.
constexpr Drawn k_wave_b[] = {{48, 90}, {96, 30}, {160, -60}, {208, -100}};
// Unit A's harmonics 2 and 3, dragged from 0.
constexpr Drawn k_harmonics[] = {{1, 64}, {2, 40}};

TEST(SuiteVoice, ATwoUnitVoiceIsDrawnWithTheMouseAndSavedThroughSaveAs) {
    if (rzsuite::folder().empty()) GTEST_SKIP() << "run by the suite, which names its folder";
    VoiceRun v;
    // On the real device the program opens the one RZ_AUDIO names, as a user's start does.
    if (rzsuite::on_real_device()) v.output = nullptr;
    v.presenter.driver = rztest::run_dialog_script;
    const fs::path saved = rzsuite::folder() / rzsuite::k_voice_file;
    std::u16string title;
    int pages[3] = {-1, -1, -1};
    v.in_loop = [&] {
        QWidget* view = voice_view();
        ASSERT_NE(view, nullptr);
        rztest::move_to(view, 600, 440);
        // Unit A: its wave page, switched to overtones (the switch asks first).
        rack_click(0, rzuiRackFull::k_part_wave_page);
        pages[0] = g_voice.document->page();
        v.presenter.answers.push_back(qoID_OK);
        rztest::click(view, k_overtone_x, k_header_y);
        for (const Drawn& h : k_harmonics)
            voice_drag(knob_x(0), knob_y(h.x), knob_x(h.y), knob_y(h.x));
        rzsuite::shot("voice_overtones");
        rztest::click(view, k_back_x, k_back_y);
        // Unit A's envelope: a point appended after the attack.
        rack_click(0, rzuiRackFull::k_part_envelope_page);
        pages[1] = g_voice.document->page();
        rztest::click(view, envelope_x(300), envelope_y(40));
        rzsuite::shot("voice_envelope");
        rztest::click(view, k_back_x, k_back_y);
        // Unit B brought in, and its wave drawn point by point.
        rack_click(1, rzuiRackFull::k_part_bring_in);
        rack_click(1, rzuiRackFull::k_part_wave_page);
        pages[2] = g_voice.document->page();
        for (const Drawn& p : k_wave_b)
            rztest::click(view, wave_x(p.x), wave_y(p.y));
        rzsuite::shot("voice_wave");
        rztest::click(view, k_back_x, k_back_y);
        rztest::move_to(view, 600, 440);
        rzsuite::shot("voice");
        v.presenter.file_answers.push_back(saved.u16string());
        ASSERT_TRUE(rzp_menu_choose(g_voice.menu, 40015));
        title = VoiceRun::title();
        VoiceRun::quit();
    };
    ASSERT_EQ(v.run(), 0);
    ASSERT_TRUE(v.hook_ran);
    EXPECT_EQ(pages[0], WoiceEdit::k_page_wave);
    EXPECT_EQ(pages[1], WoiceEdit::k_page_envelope);
    EXPECT_EQ(pages[2], WoiceEdit::k_page_wave);
    ASSERT_EQ(v.presenter.shown.size(), 1u) << "only the mode switch asks";
    EXPECT_EQ(v.presenter.shown[0].text, u"Change edit mode");
    EXPECT_EQ(title, u"rezona Voice [bell.rzvoice]");

    // The file holds what was drawn.
    rznaWoice voice(io_read, io_write, io_seek, io_pos);
    FILE* f = std::fopen(saved.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(voice.read_rzvoice(f), 0);
    std::fclose(f);
    ASSERT_EQ(voice.get_voice_num(), 2);
    const rznaVoiceUnit* a = voice.get_voice(0);
    const rznaVoiceUnit* b = voice.get_voice(1);
    EXPECT_EQ(a->wave_type, rznaWAVE_OVERTONE);
    for (const Drawn& h : k_harmonics)
        EXPECT_EQ(a->wave_points[h.x].y, h.y) << "harmonic " << h.x + 1;
    EXPECT_GT(a->volume, 0);
    EXPECT_EQ(b->wave_type, rznaWAVE_COORDINATE);
    EXPECT_GT(b->volume, 0) << "unit B is heard";
    ASSERT_EQ(b->wave_num, 1 + static_cast<int>(std::size(k_wave_b)));
    for (size_t i = 0; i < std::size(k_wave_b); i++) {
        EXPECT_EQ(b->wave_points[i + 1].x, k_wave_b[i].x) << i;
        EXPECT_EQ(b->wave_points[i + 1].y, k_wave_b[i].y) << i;
    }
    int levels_40 = 0;
    for (int i = 0; i < a->envelope_head_num; i++)
        levels_40 += a->envelope_points[i].y == 40 ? 1 : 0;
    EXPECT_EQ(levels_40, 1) << "the envelope point drawn";
}

} // namespace
