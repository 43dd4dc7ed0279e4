// A song a hostile file makes: voice numbers that name no voice, a group far beyond the seven,
// key tunings that are no numbers or overflow, clocks at the end of the range, events of a unit
// the song does not have, a voice file without voices. Every tab and every kind draws it
// without a fault (the sanitizer builds run this too) and nothing of the missing unit.
#include <cmath>
#include <cstring>
#include <limits>

#include "views_fixture.h"
#include "composer/ui/tab.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/value_track.h"
#include "composer/ui/woice_list.h"

namespace rztest {
namespace {

int32_t float_bits(float f) {
    int32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

std::vector<uint8_t> hostile_song() {
    ProjectBuilder b = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    b.mate_pcm(0x6000, 0, 1, 8, 11025, 1.0f, pcm_bytes(1, 8, 16));
    b.mate_rzv(voice_file({}));
    b.num_unit(5);
    const int32_t end = std::numeric_limits<int32_t>::max();
    std::vector<SongEvent> events = {
        {0, 0, rznaEVENTKIND_VOICE_NO, -1},
        {100, 0, rznaEVENTKIND_VOICE_NO, -500},
        {200, 0, rznaEVENTKIND_VOICE_NO, std::numeric_limits<int32_t>::max()},
        {300, 0, rznaEVENTKIND_VOICE_NO, 1},
        {0, 0, rznaEVENTKIND_GROUP_NO, 99},
        {0, 0, rznaEVENTKIND_TUNING, float_bits(std::numeric_limits<float>::quiet_NaN())},
        {50, 0, rznaEVENTKIND_TUNING, float_bits(std::numeric_limits<float>::infinity())},
        {60, 0, rznaEVENTKIND_TUNING, float_bits(-std::numeric_limits<float>::infinity())},
        {70, 0, rznaEVENTKIND_TUNING, float_bits(1e30f)},
        {0, 0, rznaEVENTKIND_VELOCITY, std::numeric_limits<int32_t>::min()},
        {10, 0, rznaEVENTKIND_VELOCITY, std::numeric_limits<int32_t>::max()},
        {0, 0, rznaEVENTKIND_PAN_VOLUME, std::numeric_limits<int32_t>::max()},
        {20, 0, rznaEVENTKIND_PAN_VOLUME, std::numeric_limits<int32_t>::min()},
        {0, 0, rznaEVENTKIND_VOLUME, -1000000},
        {0, 0, rznaEVENTKIND_PORTAMENT, std::numeric_limits<int32_t>::max()},
        {480, 0, rznaEVENTKIND_PORTAMENT, -480},
        {0, 0, rznaEVENTKIND_ON, std::numeric_limits<int32_t>::max()},
        {end - 100, 1, rznaEVENTKIND_ON, std::numeric_limits<int32_t>::max()},
        {end - 50, 1, rznaEVENTKIND_PAN_TIME, 64},
        {end, 2, rznaEVENTKIND_VOLUME, 20},
        // A unit the song does not have.
        {0, 60, rznaEVENTKIND_ON, 480},
        {0, 60, rznaEVENTKIND_VOICE_NO, 0},
        {480, 60, rznaEVENTKIND_PAN_VOLUME, 10},
    };
    b.event_v5(events);
    return b.end().bytes();
}

TEST_F(ViewsTest, AHostileSongDrawsInEveryTabAndKind) {
    load(hostile_song());
    ASSERT_EQ(service_->unit_num(), 5);
    ASSERT_EQ(service_->woice_num(), 2);
    open_views(640, 480, 1, true);
    if_UnitName_RenderAll(nullptr);
    if_WoiceName_RenderAll(nullptr);
    for (const int unit : {0, 1, 2}) {
        Unit_Select(unit, false);
        Woice_SetCurrent(1);
        for (int mode = 0; mode < 3; ++mode) {
            for (int kind = 0; kind < if_KindSelect_kinds; ++kind) {
                SCOPED_TRACE(testing::Message() << "unit " << unit << " mode " << mode << " kind " << kind);
                if_Tab_SetMode(mode);
                if_KindSelect_ShowTrack(true);
                if_KindSelect_SetKind(kind);
                frame();
                for (const DrawCall& c : log_.calls) {
                    // Everything lands where a float holds it exactly enough to clip.
                    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
                    EXPECT_TRUE(std::isfinite(c.rect.left) && std::isfinite(c.rect.right));
                    // Only the song's own name surfaces are read.
                    if (c.kind == 'p' && c.surface >= if_UnitName_first_surface &&
                        c.surface < if_WoiceName_first_surface + 10) {
                        EXPECT_TRUE(c.surface == if_UnitName_first_surface ||
                                    c.surface == if_WoiceName_first_surface)
                            << c.surface;
                    }
                }
            }
        }
    }
}

TEST_F(ViewsTest, EventsOfAUnitTheSongDoesNotHaveAreDrawnByNoView) {
    empty_song(5, 8);
    service_->unit_set_operated_all(true);
    Unit_Select(0, false);
    ASSERT_TRUE(events().add_event(0, 60, rznaEVENTKIND_ON, 480));
    ASSERT_TRUE(events().add_event(0, 60, rznaEVENTKIND_PAN_VOLUME, 10));
    ASSERT_TRUE(events().add_event(0, 5, rznaEVENTKIND_ON, 480));
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        open_views(640, 480, mode, true);
        if_KindSelect_SetKind(1);
        scrl_unit.set_offset(0);
        frame();
        // No note bar of any unit in the unit field (the roll's key line of the current unit is
        // no note), no cap or mark below the ruler band; the value track's line lies flat at 64.
        EXPECT_TRUE(fills_of({17, 119}).empty());
        for (const DrawCall& f : fills_of({16, 18}))
            EXPECT_GE(f.rect.top, if_UnitField_GetRect().bottom);
        for (const Put& p : puts_from(if_surface_fields))
            if (p.cell.top >= 480) {
                EXPECT_LT(p.y, 96) << p;
            }
        const std::vector<DrawCall> lines = fills_of({110, 111});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(same(lines[0].rect, {144, 398, 624, 402}));
        if_Interface_Release();
    }
}

} // namespace
} // namespace rztest
