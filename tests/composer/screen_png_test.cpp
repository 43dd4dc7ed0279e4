// A generated song in the keyboard tab, drawn with the sheets and the colour table the program
// ships, checked at named pixels of the presented frame. RZ_SCREEN_PNG_DIR, when set, keeps the
// frames as PNG files to look at.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "composer/ui/copier.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "screen_fixture.h"
#include "shipped_look.h"
#include "song_generator.h"

namespace rztest {
namespace {

class ScreenPngTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        look_.read_colours();
    }
    uint32_t colour(int index) const { return look_.colour(index); }
    void draw_song(int width, int height) {
        SongOptions o;
        o.seed = 41;
        o.units = 5;
        o.measures = 12;
        o.voice = false;
        o.noise = false;
        o.delays = 0;
        o.overdrives = 0;
        service_->clear();
        ASSERT_TRUE(generate_song_into(*service_, o));
        service_->master->set_beat(4, 120.0f, 480);
        // A known note of the current unit: key 0x6000 from beat 1 to beat 2, nothing else
        // of that unit in the first measure.
        events().delete_range(0, 1920, 0);
        events().add_event(0, 0, rznaEVENTKIND_KEY, 0x6000);
        events().add_event(480, 0, rznaEVENTKIND_ON, 480);
        Unit_Select(0, false);
        open(width, height, &look_.data, look_.palette());
        look_.load_sheets(draw_.get());
        if_Interface_ResetScrolls(); // as after a project loads: the roll centred on key 0x6000
        input_cursor_record(-1, -1);
        frame();
        if (const char* dir = std::getenv("RZ_SCREEN_PNG_DIR")) {
            const std::string name =
                "screen_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
            EXPECT_TRUE(target_->write_png((std::filesystem::path(dir) / name).string().c_str()));
        }
    }
    uint32_t pixel(int x, int y) const { return rzpImage_pixel(target_->get_presented(), x, y); }

    ShippedLook look_;
};

// Each channel of c lies between those of a and b.
bool between(uint32_t c, uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t x = (c >> shift) & 0xFF, p = (a >> shift) & 0xFF, q = (b >> shift) & 0xFF;
        if (x < std::min(p, q) || x > std::max(p, q)) return false;
    }
    return true;
}

TEST_F(ScreenPngTest, TheKeyboardTabAtNamedPixels) {
    struct Case {
        int width, height;
        int note_y; // row 39's centre on the screen: 632 - the centred offset + 120
    };
    for (const Case c : {Case{640, 480, 292}, Case{1280, 800, 452}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        draw_song(c.width, c.height);
        ASSERT_NE(target_->get_presented(), nullptr);
        const int left = 144, top = 48;
        // The ruler band: background above the play-range bar, the measure line of measure 0
        // above the beat line.
        EXPECT_EQ(pixel(left + 30, top + 8), colour(102));
        EXPECT_EQ(pixel(left, top + 15), colour(99));
        // The current unit's note from x 48 to 96 of the song on its row, over everything.
        EXPECT_EQ(pixel(left + 70, c.note_y), colour(17));
        EXPECT_EQ(pixel(left + 70, c.note_y - 4), colour(17));
        EXPECT_NE(pixel(left + 70, c.note_y - 6), colour(17));
        // Row stripes over the background, translucent: row 40 (black key) darker, row 41
        // (white) lighter, each between the background and its stripe's colour.
        const uint32_t black = pixel(left + 30, c.note_y + 16), white = pixel(left + 30, c.note_y + 32);
        EXPECT_TRUE(between(black, colour(102), colour(97) | 0xFF000000u)) << std::hex << black;
        EXPECT_TRUE(between(white, colour(102), colour(96) | 0xFF000000u)) << std::hex << white;
        EXPECT_NE(black, colour(102));
        EXPECT_NE(white, colour(102));
        // The dot row above each stripe is left: the background shows there.
        EXPECT_EQ(pixel(left + 30, c.note_y + 16 + 8), colour(102));
        if_Interface_Release();
    }
}

// The frame rate is read out at the bar's right end, over the panel switch bar: the copier's
// button, shown or hidden, stops short of it, so the readout lies on plain ground.
TEST_F(ScreenPngTest, TheFrameRateReadoutStaysClearOfTheCopierButton) {
    const int width = 640, right = width, base = width - static_cast<int>(qoCell_rzk_switch_bar.right);
    const int label_left = right - static_cast<int>(qoFps_label_from_right);
    // A hidden panel's darkened cell spans its button's whole width, its ground the time area's.
    const int dark_right = base + static_cast<int>(qoGeo_switch_copier.right);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "copier shown" : "copier hidden");
        draw_song(width, 480);
        if (if_Copier_IsVisible() != shown) {
            if_Copier_Toggle();
            frame();
        }
        ASSERT_EQ(if_Copier_IsVisible(), shown);
        ASSERT_NE(target_->get_presented(), nullptr);
        auto ground = [&](int x) { return colour(!shown && x < dark_right ? 102 : 101); };
        // Between the button and the readout, and below the readout's text to the bar's end.
        EXPECT_EQ(pixel(label_left - 2, 4), ground(label_left - 2));
        for (const int x : {label_left - 2, label_left, right - 30, right - 20, right - 6})
            for (const int y : {12, 19})
                EXPECT_EQ(pixel(x, y), ground(x)) << "at " << x << "," << y;
        // The button's right edge lies left of the readout.
        EXPECT_EQ(pixel(label_left - 5, 12), colour(100));
        if_Interface_Release();
    }
}

} // namespace
} // namespace rztest
