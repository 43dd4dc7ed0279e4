// The panel set's frame over the real panels: which panels each page shows, hover and offers
// in their orders, the point focus, a frame that must not redraw, the frame counter, the maps
// marked by an edit; and the overview drawn offscreen with the shipped sheet, checked at named
// pixels. RZ_SCREEN_PNG_DIR, when set, keeps the frame as a PNG file to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/pulse_oscillator.h"
#include "panels_fixture.h"
#include "voice_editor/ui/page_panels.h"

namespace rztest {
namespace {

std::vector<bool> panel_shown_flags(const rzuiPanelSet& set) {
    std::vector<bool> out;
    for (int i = 0; i < set.panel_count(); i++)
        out.push_back(set.panel(i)->is_shown());
    return out;
}

TEST(VoicePanelFrame, EachPageShowsItsPanels) {
    PanelScreen s;
    struct Case {
        const char* name;
        int page, b_volume, wave_type;
        std::vector<bool> shown;
    };
    // header, slots, organ, velocity, rack A, wave A, env A, rack B, wave B, env B, short rack,
    // wave, wave head, overtones, presets, envelope, envelope head, release time
    const Case cases[] = {
        {"overview, B left out", 0, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"overview, B in", 0, 32, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"wave page", 1, 0, 0, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0}},
        {"wave page, overtones", 1, 0, 1, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"envelope page", 2, 0, 0, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.unit(1).volume = c.b_volume;
        s.unit(0).wave_type = c.wave_type;
        s.doc().set_page(c.page);
        s.frame();
        EXPECT_EQ(panel_shown_flags(s.set), c.shown);
    }
}

TEST(VoicePanelFrame, TheEarlierPanelTakesTheHoverAndTheLaterIsOfferedFirst) {
    PanelScreen s;
    // Rack B (created after the organ) reaches under the organ's left columns.
    s.move(565, 200);
    EXPECT_TRUE(s.set.organ()->hover());
    EXPECT_FALSE(s.set.rack(1)->hover());
    EXPECT_TRUE(s.set.rack(1)->rect().right > 565);
}

TEST(VoicePanelFrame, ALeftPressThatNoPanelTakesClearsThePointFocus) {
    PanelScreen s;
    s.focus.set(rzuiPointFocus::k_wave, 3, nullptr);
    s.click(528, 100); // rack A's volume knob takes it
    EXPECT_EQ(s.focus.get(nullptr), rzuiPointFocus::k_wave);
    s.click(300, 350); // below the racks, beside the organ
    EXPECT_EQ(s.focus.get(nullptr), rzuiPointFocus::k_none);
}

TEST(VoicePanelFrame, AFrameWithoutRedrawRunsTheActionButDrawsNothing) {
    PanelScreen s;
    s.move(628, 448);
    s.left(true);
    const int drawn = s.set.frames_drawn();
    const int presented = s.target->get_present_count();
    input_cursor_record(600, 448);
    s.mouse.update_cursor();
    s.frame(false); // a MIDI message's frame
    EXPECT_EQ(Velocity_Get(), 104 - 56) << "the drag ran";
    EXPECT_EQ(s.set.frames_drawn(), drawn);
    EXPECT_EQ(s.target->get_present_count(), presented);
    s.frame(true);
    EXPECT_EQ(s.set.frames_drawn(), drawn + 1);
    s.left(false);
}

TEST(VoicePanelFrame, TheFrameCounterShowsFramesOfTheLastSecondAtTheTopRight) {
    PanelScreen s;
    for (int i = 0; i < 60; i++)
        s.frame();
    s.logged_frame();
    bool label = false;
    std::vector<float> digit_x;
    int shown = 0;
    for (const PanelDrawCall& c : s.log.calls) {
        if (c.y != 2) continue;
        if (same_rect(c.rect, qoCell_fps_label) && c.x == 656 - 44) label = true;
        if (c.x >= 636 && c.rect.top == 96 && c.rect.left < 80) {
            digit_x.push_back(c.x);
            shown = shown * 10 + static_cast<int>(c.rect.left / 8);
        }
    }
    EXPECT_TRUE(label);
    EXPECT_EQ(digit_x, (std::vector<float>{636, 644}));
    EXPECT_NEAR(shown, 50, 1) << "frames 20 ms apart";
}

TEST(VoicePanelFrame, AVolumeEditMarksOnlyItsUnitsSmallWave) {
    PanelScreen s;
    s.unit(1).volume = 32;
    s.frame();
    for (int i = 2; i < 6; i++)
        ASSERT_FALSE(s.set.map(i)->redraw_needed()) << i;
    s.move(528, 100);
    s.left(true);
    s.mouse.set_left(false);
    input_cursor_record(500, 100);
    s.mouse.update_cursor();
    s.frame(false);
    EXPECT_EQ(s.unit(0).volume, 64 - 28 / 2);
    EXPECT_TRUE(s.set.wave_mini(0)->redraw_needed());
    EXPECT_FALSE(s.set.wave_mini(1)->redraw_needed());
    EXPECT_FALSE(s.set.enve_mini(0)->redraw_needed());
    EXPECT_FALSE(s.set.enve_mini(1)->redraw_needed());
}

// ---- the overview as drawn ---------------------------------------------------------------------

class VoiceOverviewPng : public testing::Test {
  protected:
    void draw(const char* name) {
        s.frame();
        if (const char* dir = std::getenv("RZ_SCREEN_PNG_DIR")) {
            EXPECT_TRUE(s.target->write_png((std::filesystem::path(dir) / name).string().c_str()));
        }
    }
    uint32_t px(int x, int y) const { return s.pixel(x, y); }
    // The sheet's texel under a cell's dot, as presented (the sheet's opaque dots only).
    uint32_t sheet(int x, int y) const { return rzpImage_pixel(s.draw->get_surface(2)->texture, x, y); }
    PanelScreen s;
};

TEST_F(VoiceOverviewPng, TheMapsShowTheirGridColoursAndTheWaveCurve) {
    // Unit B brought in with a wave of its own so that all four maps show.
    s.unit(1).volume = 32;
    s.unit(1).wave_points[1] = {128, 100};
    s.unit(1).wave_num = 2;
    ASSERT_TRUE(s.doc().ready_tone(44100));
    s.set.redraw_maps();
    draw("voice_overview_maps.png");
    for (int u = 0; u < 2; u++) {
        SCOPED_TRACE(u);
        const int top = 104 + 144 * u;
        // The grid above the curve at the small maps' top-left dots.
        EXPECT_EQ(px(32, top), texel_argb(rzuiWave_mini_back_high));
        EXPECT_EQ(px(136 + 147, top), texel_argb(rzuiEnve_mini_back));
        EXPECT_EQ(px(136 + 147, top + 63), texel_argb(rzuiEnve_mini_fill));
        // The wave's curve row against the oscillator.
        const rznaVoiceUnit& unit = s.unit(u);
        rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
        osc.ready(unit.wave_points, unit.wave_num, unit.volume, 64, unit.wave_reso);
        for (int j : {0, 10, 16, 31, 40, 48, 63}) {
            const int row = std::clamp(32 - static_cast<int>(std::trunc(64 * osc.get_coordinate(j))), 0, 63);
            const uint32_t fill = row < 32 ? rzuiWave_mini_fill_high : rzuiWave_mini_fill_low;
            EXPECT_EQ(px(32 + j, top + row), texel_argb(fill)) << "column " << j << " row " << row;
            if (row > 0) {
                const uint32_t back = row - 1 < 32 ? rzuiWave_mini_back_high : rzuiWave_mini_back_low;
                EXPECT_EQ(px(32 + j, top + row - 1), texel_argb(back)) << "column " << j;
            }
        }
    }
}

TEST_F(VoiceOverviewPng, AKnobALitKeyAndTheFrameCounterLabel) {
    draw("voice_overview.png");
    const uint32_t knob = px(528, 100);
    const uint32_t unlit = px(620, 170);
    // The fps label's opaque dots come from its cell.
    int compared = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 24; x++) {
            const uint32_t t = sheet(112 + x, 96 + y);
            if (t >> 24 != 0xFF) continue;
            EXPECT_EQ(px(656 - 44 + x, 2 + y), t) << x << "," << y;
            compared++;
        }
    EXPECT_GT(compared, 0);
    // Volume 0 moves the knob to 400 + 0 / 0.5; key 48 (row 39) lit at 168 - 144 + 8 × 39.
    s.unit(0).volume = 0;
    s.set.organ()->light_key(48, true);
    draw("voice_overview_moved.png");
    EXPECT_EQ(px(400, 100), knob) << "the knob at its computed x";
    EXPECT_NE(px(528, 100), knob);
    EXPECT_NE(px(620, 170), unlit) << "the lit key's row";
    EXPECT_EQ(px(620, 170), sheet(336 + (620 - 596), 256 + 8 * (39 % 12) + 2));
}

} // namespace
} // namespace rztest
