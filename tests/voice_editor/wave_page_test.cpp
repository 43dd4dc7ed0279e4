// The wave page through the panel set, driven with frames, a synthetic mouse and keys: the
// points of a coordinate wave, the mode switch answered by the scripted presenter, the presets of
// both modes from their tables (the random one from a fixed source), the overtone knobs and their
// scrolling, and the map against the oscillator with its grid and grey period.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/pulse_oscillator.h"
#include "engine/woice.h"
#include "framework/base/message_presenter.h"
#include "panels_fixture.h"
#include "scripted_presenter.h"
#include "voice_editor/app.h"
#include "voice_editor/ui/overtone_sines.h"
#include "voice_editor/ui/wave_page.h"

namespace {

using rztest::PanelScreen;
using WavePoints = std::vector<std::pair<int32_t, int32_t>>;

// The map's place on screen: (24, 128)-(536, 384); a point (x, y) lies at (24 + x, 256 - y).
int wave_sx(int x) {
    return 24 + x;
}
int wave_sy(int y) {
    // The map's middle row is y 0 at screen 256. y 127 lies at 129, so a click at screen 128 is y
    // 128, which the edge case clamps to 127.
    return 256 - y;
}

// A panel screen with a scripted presenter that answers the message boxes. It opens on the wave
// page and has drawn one frame before the test starts.
struct WaveScreen : PanelScreen {
    rztest::ScriptedPresenter presenter;
    WaveScreen() {
        // A program run in Japanese earlier in the process leaves its tables chosen.
        Localize_SetLanguage(false);
        // Installed so that the mode switch's question is answered from the script. The destructor
        // puts nullptr back so that no later test reaches a destroyed presenter.
        qoMessage_set_presenter(&presenter);
        doc().set_page(WoiceEdit::k_page_wave);
        frame();
    }
    ~WaveScreen() { qoMessage_set_presenter(nullptr); }
    rzuiWave& wave() { return *set.wave(); }
    // Sets unit A's points and count but leaves its wave type. The redraw and a frame make the map
    // show the new points before any input reaches it.
    void set_wave(const WavePoints& points) {
        rznaVoiceUnit& u = unit(0);
        for (int i = 0; i < WoiceEdit::k_wave_points; i++)
            u.wave_points[i] = {0, 0};
        for (size_t i = 0; i < points.size(); i++)
            u.wave_points[i] = {points[i].first, points[i].second};
        u.wave_num = static_cast<int32_t>(points.size());
        wave().request_redraw();
        frame();
    }
    WavePoints wave_points() {
        WavePoints out;
        for (int i = 0; i < unit(0).wave_num; i++)
            out.push_back({unit(0).wave_points[i].x, unit(0).wave_points[i].y});
        return out;
    }
    // All 31 slots, counted or not: the invert preset acts on slots past the count too.
    WavePoints all_points() {
        WavePoints out;
        for (int i = 0; i < WoiceEdit::k_wave_points; i++)
            out.push_back({unit(0).wave_points[i].x, unit(0).wave_points[i].y});
        return out;
    }
    // Preset buttons sit 16 px apart from x 432 on row 412, and each click lands 4 px inside.
    // Preset 0 is at 436 and preset 5 is at 516.
    void preset(int i) { click(432 + 16 * i + 4, 412); }
};

TEST(WaveEditor, TheEdgeCasesOfPoints) {
    struct Case {
        const char* name;
        WavePoints before;
        int x0, y0, x1, y1; // a left drag (a click when both ends are one)
        WavePoints after;
    };
    const WavePoints def = {{0, 0}, {64, 64}, {192, -64}};
    // 31 points with x 0, 8, …, 240: the wave is full, so no point can be added.
    WavePoints full;
    for (int i = 0; i < 31; i++)
        full.push_back({i * 8, 5});
    const Case cases[] = {
        {"x 0 neither selects nor adds", def, wave_sx(0), wave_sy(0), wave_sx(0), wave_sy(0), def},
        {"point 0 is never dragged", def, wave_sx(0), wave_sy(0), wave_sx(40), wave_sy(40), def},
        {"a click adds a point in order",
         def,
         wave_sx(100),
         wave_sy(10),
         wave_sx(100),
         wave_sy(10),
         {{0, 0}, {64, 64}, {100, 10}, {192, -64}}},
        {"a click at a point's x elsewhere takes its y",
         def,
         wave_sx(64),
         wave_sy(-50),
         wave_sx(64),
         wave_sy(-50),
         {{0, 0}, {64, -50}, {192, -64}}},
        {"with 31 points a click that hits none changes nothing", full, wave_sx(16), wave_sy(100),
         wave_sx(16), wave_sy(100), full},
        {"a drag stops at the neighbour's x",
         def,
         wave_sx(64),
         wave_sy(64),
         wave_sx(250),
         wave_sy(64),
         {{0, 0}, {192, 64}, {192, -64}}},
        {"the grey period acts at x 255",
         def,
         wave_sx(300),
         wave_sy(20),
         wave_sx(300),
         wave_sy(20),
         {{0, 0}, {64, 64}, {192, -64}, {255, 20}}},
        {"y clamps to 127 above the map",
         def,
         wave_sx(100),
         128,
         wave_sx(100),
         128,
         {{0, 0}, {64, 64}, {100, 127}, {192, -64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveScreen s;
        s.set_wave(c.before);
        // With equal ends the drag is a click. Dragging point 1 from x 64 toward 250 stops at 192,
        // its neighbour's x, so two points may share an x.
        s.drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(s.wave_points(), c.after);
    }
}

TEST(WaveEditor, ARightClickDeletesAndKeysMoveTheFocusedPoint) {
    WaveScreen s;
    s.set_wave({{0, 0}, {64, 64}, {128, 0}, {192, -64}});
    // Hovering over the point at x 128 and then pressing and releasing the right button deletes
    // it.
    s.move(wave_sx(128), wave_sy(0));
    s.right(true);
    s.right(false);
    EXPECT_EQ(s.wave_points(), (WavePoints{{0, 0}, {64, 64}, {192, -64}}));
    s.click(wave_sx(64), wave_sy(64));
    // The mouse leaves the map before the keys, so the keys act on the point that the click
    // focused.
    s.move(600, 440);
    s.key(VK_SHIFT, true);
    s.key(VK_DOWN, true);
    s.key(VK_DOWN, false);
    s.key(VK_SHIFT, false);
    // One Shift+Down moved y from 64 to 60, a step of 4.
    EXPECT_EQ(s.wave_points()[1], (std::pair<int32_t, int32_t>{64, 60}));
    // 70 presses from x 64 are more than enough. x stops at 0, the x of point 0, so the focused
    // point may share it.
    for (int i = 0; i < 70; i++) {
        s.key(VK_LEFT, true);
        s.key(VK_LEFT, false);
    }
    EXPECT_EQ(s.wave_points()[1], (std::pair<int32_t, int32_t>{0, 60})) << "the keys can reach x 0";
    s.key(VK_TAB, true);
    s.key(VK_TAB, false);
    int index = 0;
    // Tab moves the focus from point 1 to the next point, index 2, and the focus stays on the
    // wave.
    EXPECT_EQ(s.focus.get(&index), rzuiPointFocus::k_wave);
    EXPECT_EQ(index, 2);
}

TEST(WaveHeader, TheModeSwitchAsksAndOnlyOkChangesTheWave) {
    WaveScreen s;
    // Answers are used in order: the first overtone switch is cancelled, and the next two switches
    // (to overtone, then back) are accepted.
    s.presenter.answers = {qoID_CANCEL, qoID_OK, qoID_OK};
    const WavePoints def = s.wave_points();
    // x 80 on row 112 is the overtone button, and x 32 on the same row is the coordinate button.
    s.click(24 + 48 + 8, 112); // overtone, cancelled
    EXPECT_EQ(s.unit(0).wave_type, rznaWAVE_COORDINATE);
    EXPECT_EQ(s.wave_points(), def);
    s.click(24 + 48 + 8, 112); // overtone
    EXPECT_EQ(s.unit(0).wave_type, rznaWAVE_OVERTONE);
    EXPECT_EQ(s.unit(0).volume, 32);
    // Switching to overtone sets volume 32 and fills all 31 slots with harmonics 1 to 31, with
    // only the first at level 128.
    EXPECT_EQ(s.unit(0).wave_num, 31);
    EXPECT_EQ(s.unit(0).wave_points[0].y, 128);
    EXPECT_EQ(s.unit(0).wave_points[30].x, 31);
    s.click(24 + 8, 112); // back to coordinate
    EXPECT_EQ(s.unit(0).wave_type, rznaWAVE_COORDINATE);
    EXPECT_EQ(s.unit(0).volume, 64);
    EXPECT_EQ(s.wave_points(), def);
    s.click(24 + 8, 112); // already coordinate: no question
    // Only three questions were shown: choosing the mode the unit already has asks nothing.
    ASSERT_EQ(s.presenter.shown.size(), 3u);
    EXPECT_EQ(s.presenter.shown[0].text, u"Change edit mode");
    EXPECT_EQ(s.presenter.shown[0].caption, u"are you sure?");
    EXPECT_EQ(s.presenter.shown[0].style, static_cast<unsigned>(qoMB_OKCANCEL | qoMB_ICONQUESTION));
    // The click at (260, 110) returns to the page that shows both units.
    s.click(260, 110);
    EXPECT_EQ(s.doc().page(), WoiceEdit::k_page_both);
}

// Returns the front value and moves it to the back, so the values repeat in a cycle. `user` must
// be a non-empty std::vector<int>.
int wave_fixed_random(void* user) {
    auto* values = static_cast<std::vector<int>*>(user);
    const int v = values->front();
    values->erase(values->begin());
    values->push_back(v);
    return v;
}

TEST(WavePresets, CoordinatePresetsFollowTheirTable) {
    struct Case {
        int preset;
        WavePoints points;
    };
    const Case cases[] = {
        {0,
         {{0, 0},
          {16, 33},
          {32, 52},
          {50, 61},
          {64, 64},
          {80, 60},
          {96, 52},
          {110, 34},
          {141, -31},
          {160, -52},
          {174, -60},
          {192, -64},
          {208, -59},
          {224, -52},
          {242, -33}}},
        {1, {{0, 0}, {64, 64}, {192, -64}}},
        {2, {{0, 0}, {0, 32}, {255, -32}}},
        {3, {{0, 0}, {0, 32}, {128, 32}, {128, -32}, {255, -32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        WaveScreen s;
        // Volume 10 beforehand shows that each coordinate preset sets volume 64.
        s.unit(0).volume = 10;
        s.preset(c.preset);
        EXPECT_EQ(s.wave_points(), c.points);
        EXPECT_EQ(s.unit(0).volume, 64);
    }
    // Random: n = 1 + 4 % 30, then x and y pairs, sorted by x.
    std::vector<int> values = {4, 50, 10, 20, 30, 10, 250};
    rzuiWavePreset_set_random(wave_fixed_random, &values);
    WaveScreen s;
    // Traced: the count is 1 + 4 % 30 = 5, point 0 stays (0, 0), and four pairs follow. (50, 10)
    // gives (51, -90), (20, 30) gives (21, -70) and (10, 250) gives (11, -51). The cycle then
    // wraps to (4, 50), which gives (5, -50). Sorted by x this is 5, 11, 21, 51.
    s.preset(4);
    // The source is reset so that later tests use the default random source.
    rzuiWavePreset_set_random(nullptr, nullptr);
    // x = 1 + v % 199, y = -100 + v % 201.
    EXPECT_EQ(s.wave_points(), (WavePoints{{0, 0}, {5, -50}, {11, -51}, {21, -70}, {51, -90}}));
}

TEST(WavePresets, OvertonePresetsFollowTheirTableAndInvertingTwiceRestores) {
    struct Case {
        int preset;
        int volume;
        std::vector<int> first;
    };
    const Case cases[] = {
        {0, 32, {128, 0, 0, 0, 0, 0}},
        {1, 28, {128, 0, -42, 0, 14, 0, -4, 0, 1, 0, 0}},
        {2, 16, {128, 128, 128, 128, 128}},
        {3, 24, {128, 0, 128, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        WaveScreen s;
        s.presenter.answer = qoID_OK;
        s.click(24 + 48 + 8, 112);
        // A stray level in slot 7 that the presets must overwrite. Preset 1's longer list checks
        // that it comes back as 0.
        s.unit(0).wave_points[7].y = 99;
        s.preset(c.preset);
        EXPECT_EQ(s.unit(0).volume, c.volume);
        for (size_t i = 0; i < c.first.size(); i++)
            EXPECT_EQ(s.unit(0).wave_points[i].y, c.first[i]) << i;
        EXPECT_EQ(s.unit(0).wave_num, 31);
    }
    std::vector<int> values = {2, 0, 256, 5};
    // Three harmonics, 1 + 2 % 30. Their levels are -128 + 0 % 257, -128 + 256 % 257 and -128 + 5
    // % 257, which are -128, 128 and -123. Slot 3 stays silent.
    rzuiWavePreset_set_random(wave_fixed_random, &values);
    WaveScreen s;
    s.presenter.answer = qoID_OK;
    s.click(24 + 48 + 8, 112);
    s.preset(4);
    rzuiWavePreset_set_random(nullptr, nullptr);
    // c = 1 + 2 % 30 = 3; then -128 + v % 257.
    EXPECT_EQ(s.unit(0).wave_points[0].y, -128);
    EXPECT_EQ(s.unit(0).wave_points[1].y, -128 + 256);
    EXPECT_EQ(s.unit(0).wave_points[2].y, -128 + 5);
    EXPECT_EQ(s.unit(0).wave_points[3].y, 0);
    EXPECT_EQ(s.unit(0).volume, 28);

    for (bool overtone : {false, true}) {
        WaveScreen t;
        t.presenter.answer = qoID_OK;
        if (overtone) t.click(24 + 48 + 8, 112);
        // Slot 3 holds y -128, which inverts to 128 and back, in both modes. In coordinate mode it
        // lies past the count, so the inversion covers every slot.
        t.unit(0).wave_points[3] = {9, -128};
        const WavePoints before = t.all_points();
        t.preset(5);
        EXPECT_EQ(t.all_points()[1].second, -before[1].second);
        t.preset(5);
        // Two inversions restore all 31 slots exactly.
        EXPECT_EQ(t.all_points(), before);
    }
}

TEST(WaveOvertones, KnobsDragResetAndScrollOutOfSight) {
    WaveScreen s;
    s.presenter.answer = qoID_OK;
    s.click(24 + 48 + 8, 112);
    ASSERT_TRUE(s.set.is_initialised());
    // Row r's knob centre: (8 + 192 + amplitude, 400 + 24 r + 12).
    s.drag(8 + 192 + 128, 412, 8 + 192 + 100, 412);
    EXPECT_EQ(s.unit(0).wave_points[0].y, 100);
    s.drag(8 + 192, 436, 8 + 192 + 400, 436);
    EXPECT_EQ(s.unit(0).wave_points[1].y, 128) << "clamped";
    // A right click on a knob sets its harmonic's level to 0.
    s.move(8 + 192 + 128, 436);
    s.right(true);
    s.right(false);
    EXPECT_EQ(s.unit(0).wave_points[1].y, 0);
    // The list scrolls in rows: a row scrolled above the panel is clipped away.
    auto* sines = dynamic_cast<rzuiSines*>(s.set.panel(13));
    ASSERT_NE(sines, nullptr);
    // An offset of 24 scrolls one row. The logged frame then records each draw call with its clip.
    sines->scroll()->set_offset(24);
    s.logged_frame();
    int clipped_above = 0;
    for (const rztest::PanelDrawCall& call : s.log.calls)
        if (rztest::same_rect(call.rect, qoCell_rzv_sines_knob(0)) && call.y < 400) {
            EXPECT_EQ(call.clip.top, 400.0f);
            clipped_above++;
        }
    // Only row 0's knob is drawn above y 400, and its clip starts at the panel's top.
    EXPECT_EQ(clipped_above, 1) << "row 0 lies above the panel, clipped";
    rzuiCursor cursor;
    // (200, 412) is where row 0 sat before scrolling. It now hits row 1.
    cursor.set_mouse(8 + 192, 412, 0, 0);
    EXPECT_EQ(sines->knob_hit(cursor), 1) << "the row under the mouse is the scrolled one";
}

TEST(WaveMap, TheDefaultWavePassesItsPointsAndTheGreyPeriodRepeatsIt) {
    WaveScreen s;
    // The composite picture is 512 by 256 ARGB words in rows, and texel (j, r) is at r * 512 + j.
    const uint32_t* picture = s.wave().composite();
    // Returns the first row from the top whose word is not one of the background colours, or 256
    // if there is none.
    auto curve_row = [&](int j) {
        for (int r = 0; r < 256; r++)
            if (picture[r * 512 + j] != rzuiWave_back[0] && picture[r * 512 + j] != rzuiWave_back[1] &&
                picture[r * 512 + j] != rzuiWave_back[2] && picture[r * 512 + j] != rzuiWave_grey_back_high &&
                picture[r * 512 + j] != rzuiWave_grey_back_low)
                return r;
        return 256;
    };
    // The default wave traced: x 0 at y 0 gives row 128, x 64 at y 64 gives row 64, and x 192 at y
    // -64 gives row 192. Column 320 lies in the grey period and repeats column 64.
    EXPECT_EQ(curve_row(0), 128);
    EXPECT_EQ(curve_row(64), 128 - 64);
    EXPECT_EQ(curve_row(192), 128 + 64);
    EXPECT_EQ(curve_row(256 + 64), 128 - 64);
    struct Cell {
        int j, r;
        uint32_t word;
    };
    const Cell cells[] = {{10, 0, 0xFF436600},   {127, 0, 0xFF438000},   {31, 10, 0xFF437300},
                          {10, 150, 0xFF5B9600}, {127, 200, 0xFF8BC922}, {31, 200, 0xFF73AF11},
                          {300, 0, 0xFF404040},  {300, 250, 0xFF606060}, {448, 150, 0xFF303030}};
    // Exact words at chosen texels of the background bands and the grey period.
    for (const Cell& c : cells)
        EXPECT_EQ(picture[c.r * 512 + c.j], c.word) << c.j << "," << c.r;
    // The same texel on screen, offset by the map's origin (24, 128), after conversion by
    // texel_argb.
    EXPECT_EQ(s.pixel(24 + 300, 128 + 250), rztest::texel_argb(0xFF606060));
}

TEST(WaveMap, OvertoneColumnsAreAtHalfScale) {
    WaveScreen s;
    s.presenter.answer = qoID_OK;
    s.click(24 + 48 + 8, 112);
    s.unit(0).wave_points[2].y = -60;
    s.wave().request_redraw();
    s.frame();
    rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
    osc.ready(s.unit(0).wave_points, 31, 32, 256, 256);
    const uint32_t* picture = s.wave().composite();
    for (int j : {0, 10, 40, 100, 300, 511}) {
        // The curve's row at half scale: a level L sits L * 128 rows above the middle row 128,
        // clamped to the map.
        const int row = std::clamp(128 - rzna_f2i(osc.get_overtone(j) * 256 / 2), 0, 255);
        SCOPED_TRACE(j);
        const uint32_t above = picture[(row > 0 ? row - 1 : 0) * 512 + j];
        const uint32_t at = picture[row * 512 + j];
        const bool above_is_back = above == rzuiWave_back[0] || above == rzuiWave_back[1] ||
                                   above == rzuiWave_back[2] || above == rzuiWave_grey_back_high;
        const bool at_is_fill = at != rzuiWave_back[0] && at != rzuiWave_back[1] && at != rzuiWave_back[2] &&
                                at != rzuiWave_grey_back_high && at != rzuiWave_grey_back_low;
        if (row > 0) {
            // Above the curve is background and at the curve is fill, so the curve starts exactly
            // at the computed row.
            EXPECT_TRUE(above_is_back);
        }
        EXPECT_TRUE(at_is_fill);
    }
}

// Overtone settings the map must draw exactly as the oscillator sums them: harmonics in and out
// of the table, silent and zero harmonics, odd volumes.
struct OvertoneSinesCase {
    const char* name;
    std::vector<rznaPoint> points;
    int volume;
};

// "falling" sets harmonic i + 1 to 128 - 8i, and "alternating" sets -128 on odd slots and 127 - i
// on even ones. "beyond" mixes harmonics past 31 with one below 1.
std::vector<OvertoneSinesCase> overtone_sines_cases() {
    std::vector<rznaPoint> falling, alternating, beyond;
    for (int i = 0; i < 31; i++) {
        falling.push_back({i + 1, 128 - 8 * i});
        alternating.push_back({i + 1, i % 2 ? -128 : 127 - i});
    }
    beyond = {{1, 100}, {32, 90}, {40, -77}, {255, 128}, {100000, 5}, {-3, 64}};
    return {{"the default fundamental", {{1, 128}}, 64},
            {"all 31 falling", falling, 32},
            {"alternating signs at full volume", alternating, 128},
            {"harmonics past the table and below 1", beyond, 77},
            {"a zero harmonic and silent ones", {{0, 128}, {2, 0}, {3, -1}, {31, 1}}, 1},
            {"harmonics out of order and repeated", {{7, 50}, {2, -20}, {7, 33}, {1, 3}}, 127},
            {"a negative volume", {{1, 128}, {5, -60}}, -40},
            {"no volume", {{1, 128}, {2, 64}}, 0},
            {"no points", {}, 64}};
}

TEST(WaveMapOvertoneSines, LevelsAreTheOscillatorsOwnBits) {
    // 512 by 256 is repeated after 300 by 100, so one object is used again after a new init with
    // another size.
    for (auto [columns, cycle] : {std::pair{512, 256}, {300, 100}, {512, 256}}) {
        rzuiOvertoneSines sines;
        ASSERT_TRUE(sines.init(columns, cycle));
        ASSERT_EQ(sines.columns(), columns);
        for (const OvertoneSinesCase& c : overtone_sines_cases()) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(columns);
            // Columns start at -1 so that a column the sines never write stands out.
            std::vector<double> levels(columns, -1.0);
            const int n = static_cast<int>(c.points.size());
            sines.levels(c.points.data(), n, c.volume, levels.data());
            rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
            osc.ready(c.points.data(), n, c.volume, cycle, 256);
            int differing = 0;
            for (int j = 0; j < columns; j++) {
                const double want = osc.get_overtone(j);
                uint64_t a = 0, b = 0;
                // Compared bit for bit, so any difference in the double's bits, such as 0.0
                // against -0.0, counts. Only the first three differing columns are reported.
                std::memcpy(&a, &levels[j], 8);
                std::memcpy(&b, &want, 8);
                if (a != b && differing++ < 3)
                    ADD_FAILURE() << "column " << j << ": " << levels[j] << " vs " << want;
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(WaveMapOvertoneSines, ASizeThatCannotBeMadeIsRefused) {
    rzuiOvertoneSines sines;
    for (auto [columns, cycle] : {std::pair{0, 256}, {512, 0}, {-1, 256}}) {
        // A zero or negative size in either argument is refused, and columns() reads 0 after each
        // refusal.
        EXPECT_FALSE(sines.init(columns, cycle)) << columns << " " << cycle;
        EXPECT_EQ(sines.columns(), 0);
    }
}

TEST(WaveMap, AnOvertoneMapIsTheOscillatorsPictureInEveryTexel) {
    WaveScreen s;
    s.presenter.answer = qoID_OK;
    s.click(24 + 48 + 8, 112);
    ASSERT_EQ(s.unit(0).wave_type, rznaWAVE_OVERTONE);
    for (const OvertoneSinesCase& c : overtone_sines_cases()) {
        SCOPED_TRACE(c.name);
        rznaVoiceUnit& u = s.unit(0);
        for (int i = 0; i < WoiceEdit::k_wave_points; i++)
            u.wave_points[i] = i < static_cast<int>(c.points.size()) ? c.points[i] : rznaPoint{i + 1, 0};
        u.volume = c.volume;
        s.wave().request_redraw();
        s.frame();
        // Every point given to the oscillator, the silent ones too: they add nothing.
        rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
        osc.ready(u.wave_points, WoiceEdit::k_wave_points, c.volume, 256, 256);
        const uint32_t* back = s.wave().back_picture();
        const uint32_t* fill = s.wave().fill_picture();
        const uint32_t* picture = s.wave().composite();
        int differing = 0;
        for (int j = 0; j < 512; j++) {
            const int row = std::clamp(128 - rzna_f2i(osc.get_overtone(j) * 256 / 2), 0, 255);
            for (int r = 0; r < 256; r++) {
                // Each texel comes from the back picture above the curve's row and from the fill
                // picture from that row down.
                const uint32_t want = (r < row ? back : fill)[r * 512 + j];
                if (picture[r * 512 + j] != want && differing++ < 3)
                    ADD_FAILURE() << "column " << j << " row " << r << " (curve at " << row << ")";
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
