// The wave page in both modes and the envelope page drawn offscreen with the shipped sheet,
// written as PNG files into the test's folder, read back by Qt's own decoder and checked at named
// pixels: the grid and grey-period colours, the curve's row against the oscillator, an overtone
// column at half scale, the envelope's fill edge. RZ_SCREEN_PNG_DIR, when set, keeps copies to
// look at.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/pulse_oscillator.h"
#include "framework/base/message_presenter.h"
#include "panels_fixture.h"
#include "scripted_presenter.h"
#include "tests/framework/temp_dir.h"
#include "voice_editor/ui/envelope_page.h"
#include "voice_editor/ui/wave_page.h"

namespace rztest {
namespace {

namespace fs = std::filesystem;

// Where the wave and envelope maps are put on the page.
constexpr int k_page_png_map_x = 24, k_page_png_map_y = 128;

struct PagePng : PanelScreen {
    TempDir dir;
    ScriptedPresenter presenter;
    QImage image;

    PagePng() { qoMessage_set_presenter(&presenter); }
    ~PagePng() { qoMessage_set_presenter(nullptr); }

    // Draws the frame, writes it into the test's folder and reads the file back.
    void write_and_read(const std::string& name) {
        frame();
        const fs::path file = dir / name;
        ASSERT_TRUE(target->write_png(file.string().c_str()));
        if (const char* keep = std::getenv("RZ_SCREEN_PNG_DIR")) fs::copy_file(file, fs::path(keep) / name);
        ASSERT_TRUE(image.load(QString::fromStdString(file.string()), "PNG"));
        ASSERT_EQ(image.width(), width);
        ASSERT_EQ(image.height(), height);
    }
    // A dot of the file, 0xAARRGGBB.
    uint32_t file_px(int x, int y) const { return image.pixel(x, y); }
    uint32_t map_px(int j, int r) const { return file_px(k_page_png_map_x + j, k_page_png_map_y + r); }
    // The curve's fill starts at the row of the map's column j, with the back above it.
    void expect_curve_top(int j, int row) const;
};

// A colour of the wave map's grid or grey period (no curve fill).
bool page_png_wave_back(uint32_t argb) {
    for (uint32_t word : {rzuiWave_back[0], rzuiWave_back[1], rzuiWave_back[2], rzuiWave_grey_back_high,
                          rzuiWave_grey_back_low})
        if (argb == texel_argb(word)) return true;
    return false;
}

void PagePng::expect_curve_top(int j, int row) const {
    SCOPED_TRACE(j);
    if (row > 0) {
        EXPECT_TRUE(page_png_wave_back(map_px(j, row - 1)));
    }
    EXPECT_FALSE(page_png_wave_back(map_px(j, row)));
}

struct PagePngCell {
    int j, r;
    uint32_t word;
};

TEST(VoicePagePng, TheWavePageOfTheDefaultCoordinateWave) {
    PagePng s;
    s.doc().set_page(WoiceEdit::k_page_wave);
    s.write_and_read("voice_wave_coordinate.png");
    // The grid, the curve's fill and the grey period (the second period, from column 256).
    const PagePngCell cells[] = {{10, 0, 0xFF436600},    {127, 0, 0xFF438000},   {31, 10, 0xFF437300},
                                 {10, 150, 0xFF5B9600},  {127, 200, 0xFF8BC922}, {300, 0, 0xFF404040},
                                 {300, 250, 0xFF606060}, {448, 150, 0xFF303030}};
    for (const PagePngCell& c : cells)
        EXPECT_EQ(s.map_px(c.j, c.r), texel_argb(c.word)) << c.j << "," << c.r;
    // The points (0, 0), (64, 64), (192, -64) at volume 64: the curve's top row at each column,
    // again in the grey period.
    for (const auto& [j, row] : {std::pair{0, 128}, {64, 64}, {192, 192}, {256 + 64, 64}})
        s.expect_curve_top(j, row);
}

TEST(VoicePagePng, TheWavePageInOvertoneModeDrawsItsColumnsAtHalfScale) {
    PagePng s;
    s.doc().set_page(WoiceEdit::k_page_wave);
    s.frame();
    s.presenter.answer = qoID_OK;
    s.click(24 + 48 + 8, 112); // the mode switch, answered OK
    ASSERT_EQ(s.unit(0).wave_type, 1);
    s.unit(0).wave_points[2].y = -60;
    s.set.wave()->request_redraw();
    s.write_and_read("voice_wave_overtones.png");
    rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
    osc.ready(s.unit(0).wave_points, 31, 32, 256, 256);
    for (int j : {0, 10, 40, 100, 300, 511})
        s.expect_curve_top(j, std::clamp(128 - rzna_f2i(osc.get_overtone(j) * 256 / 2), 0, 255));
}

TEST(VoicePagePng, TheEnvelopePageAtLevelSixtyFour) {
    PagePng s;
    s.doc().set_page(WoiceEdit::k_page_envelope);
    s.frame();
    rznaPoint* e = s.unit(0).envelope_points;
    for (int i = 0; i < 32; i++)
        e[i] = {0, 0};
    e[0] = {0, 64};
    s.set.envelope()->request_redraw();
    s.write_and_read("voice_envelope.png");
    // Level 64 is row 128: the grid's back above it, its fill from it down.
    const PagePngCell cells[] = {{0, 0, 0xFF004380},     {1, 63, 0xFF004380},   {25, 10, 0xFF004373},
                                 {1, 15, 0xFF004373},    {1, 10, 0xFF004366},   {0, 200, 0xFF53A1E1},
                                 {1, 191, 0xFF53A1E1},   {50, 200, 0xFF3A87D6}, {1, 143, 0xFF3A87D6},
                                 {1, 200, 0xFF226ECC},   {1, 127, 0xFF004380},  {1, 128, 0xFF226ECC},
                                 {511, 127, 0xFF004380}, {511, 128, 0xFF226ECC}};
    for (const PagePngCell& c : cells)
        EXPECT_EQ(s.map_px(c.j, c.r), texel_argb(c.word)) << c.j << "," << c.r;
}

} // namespace
} // namespace rztest
