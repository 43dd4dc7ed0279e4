// The views drawn with the sheets, colour table and glyph font the program ships, per tab at
// two sizes, checked at named pixels of the presented frame: a target row over an other row,
// note bars, the voice field, the value track's step line and points, a voice name in its type's
// colour. RZ_SCREEN_PNG_DIR, when set, keeps the frames as PNG files to look at.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/unit.h"
#include "shipped_views.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"

namespace rztest {
namespace {

class ViewsPngTest : public ShippedViews {
  protected:
    // Three units (0 current and the only target), two PCM voices; unit 0 has a note from beat 1
    // to beat 3 and pans of 100 at 0 and 30 at measure 1, unit 1 a note on beat 0.
    void song() {
        ProjectBuilder b = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        b.mate_pcm(0x6000, 0, 1, 16, 44100, 1.0f, pcm_bytes(1, 16, 4410));
        b.mate_pcm(0x6000, 0, 2, 8, 22050, 1.0f, pcm_bytes(2, 8, 2205));
        b.num_unit(3);
        b.assi_unit(0, "Lead").assi_unit(1, "Bass").assi_unit(2, "Drums");
        b.assi_woice(0, "Piano").assi_woice(1, "Strings");
        b.event_v5({{0, 0, rznaEVENTKIND_PAN_VOLUME, 100},
                    {0, 1, rznaEVENTKIND_ON, 480},
                    {480, 0, rznaEVENTKIND_ON, 960},
                    {1920, 0, rznaEVENTKIND_PAN_VOLUME, 30}});
        load(b.end().bytes());
        service_->master->set_meas_num(16);
        service_->unit_set_operated_all(false);
        Unit_Select(0, false);
        Woice_SetCurrent(1);
    }
    void draw(int width, int height, int mode) {
        if_Tab_SetMode(mode);
        if_KindSelect_ShowTrack(true);
        open(width, height, &look_.data, look_.palette());
        if_KindSelect_SetKind(1); // pan by volume
        look_.load_sheets(draw_.get());
        make_name_surfaces(draw_.get(), rgba(107));
        if_UnitName_RenderAll(nullptr);
        if_WoiceName_RenderAll(nullptr);
        if_Interface_ResetScrolls();
        input_cursor_record(-1, -1);
        frame();
        if (const char* dir = std::getenv("RZ_SCREEN_PNG_DIR")) {
            const std::string name = "views_" + std::to_string(mode) + "_" + std::to_string(width) + "x" +
                                     std::to_string(height) + ".png";
            EXPECT_TRUE(target_->write_png((std::filesystem::path(dir) / name).string().c_str()));
        }
    }
};

// Each channel of c lies between those of a and b.
bool views_between(uint32_t c, uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t x = (c >> shift) & 0xFF, p = (a >> shift) & 0xFF, q = (b >> shift) & 0xFF;
        if (x < std::min(p, q) || x > std::max(p, q)) return false;
    }
    return true;
}

struct Size {
    int width, height;
};

TEST_F(ViewsPngTest, TheUnitsTabAtNamedPixels) {
    for (const Size s : {Size{640, 480}, Size{1280, 800}}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        song();
        draw(s.width, s.height, 1);
        // Unit 0's row (a target) and unit 1's (not), translucent over the background: both
        // between it and their colours, and unlike each other.
        const uint32_t target = pixel(400, 100), other = pixel(400, 116);
        EXPECT_TRUE(views_between(target, colour(102), colour(113) | 0xFF000000u)) << std::hex << target;
        EXPECT_TRUE(views_between(other, colour(102), colour(112) | 0xFF000000u)) << std::hex << other;
        EXPECT_NE(target, other);
        // The target's note bar (beat 1 to 3: x 194 to 286, y 102 to 106), the other unit's.
        EXPECT_EQ(pixel(240, 104), colour(18));
        EXPECT_EQ(pixel(250, 101), target);
        EXPECT_EQ(pixel(160, 120), colour(16));
        // The pan line: 100 from the left, down to 30 at measure 1 (x 336), on to the edge.
        const int bottom = s.height - 16;
        EXPECT_EQ(pixel(250, bottom - 100), colour(110));
        EXPECT_EQ(pixel(337, bottom - 30), colour(111));
        EXPECT_EQ(pixel(337, bottom - 60), colour(110));
        // (Left of the player panel, which floats over the track's right end at 640 × 480.)
        EXPECT_EQ(pixel(450, bottom - 30), colour(110));
        EXPECT_NE(pixel(450, bottom - 33), colour(110));
        // The current unit's name row is lit; a name is drawn in the names' colour.
        EXPECT_TRUE(shows(32, 98, 144, 110, colour(107)));
        if_Interface_Release();
    }
}

TEST_F(ViewsPngTest, TheKeyboardTabsUnitStripAtNamedPixels) {
    for (const Size s : {Size{640, 480}, Size{1280, 800}}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        song();
        draw(s.width, s.height, 2);
        const uint32_t target = pixel(400, 100);
        EXPECT_TRUE(views_between(target, colour(102), colour(113) | 0xFF000000u)) << std::hex << target;
        EXPECT_EQ(pixel(240, 104), colour(18));
        // The strip holds one row: unit 1's note is not in it.
        EXPECT_NE(pixel(160, 120), colour(16));
        const int bottom = s.height - 16;
        EXPECT_EQ(pixel(250, bottom - 100), colour(110));
        EXPECT_EQ(pixel(337, bottom - 30), colour(111));
        if_Interface_Release();
    }
}

TEST_F(ViewsPngTest, TheVoiceTabAtNamedPixels) {
    for (const Size s : {Size{640, 480}, Size{1280, 800}}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        song();
        draw(s.width, s.height, 0);
        // The field's background beside and below the rows, to its right edge.
        EXPECT_EQ(pixel(500, 104), colour(102));
        EXPECT_EQ(pixel(s.width - 17, s.height - 17), colour(102));
        // The names in their types' colour (PCM), the rows' icons in theirs.
        EXPECT_TRUE(shows(40, 98, 144, 110, colour(103)));
        EXPECT_TRUE(shows(40, 114, 144, 126, colour(103)));
        EXPECT_TRUE(shows(144, 96, 176, 112, colour(103)));
        // No value track in this tab: the field reaches the time bar.
        EXPECT_EQ(pixel(300, s.height - 100), colour(102));
        if_Interface_Release();
    }
}

} // namespace
} // namespace rztest
