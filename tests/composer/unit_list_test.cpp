// The unit list drawn, as the drawing log records it: name rows by target with the played
// switch only while unit mute is on, names from their glyph rows, the field's rows by target,
// each unit's events as bars with caps, marks or nothing, and nothing but the backgrounds
// without a current unit.
#include "engine/unit.h"
#include "views_fixture.h"
#include "composer/ui/unit_list.h"

namespace rztest {
namespace {

constexpr qoFRect k_name_column{368, 0, 512, 160};

class UnitListTest : public ViewsTest {
  protected:
    // Three units: 1 current, 2 operated; 0 and 2 played.
    void three_units(int mode) {
        empty_song(3, 8);
        service_->unit_set_operated_all(false);
        service_->unit_get_writable(2)->set_operated(true);
        service_->unit_get_writable(0)->set_played(true);
        service_->unit_get_writable(1)->set_played(false);
        service_->unit_get_writable(2)->set_played(true);
        Unit_Select(1, false);
        open_views(640, 480, mode, false);
    }
    static Put name(int unit, float y) {
        return {32, y + 2, if_NameSurface(if_UnitName_first_surface, unit), if_NameCell(unit)};
    }
    static Put cell(float y, const qoFRect& c) { return {16, y, if_surface_fields, c}; }
};

TEST_F(UnitListTest, NameRowsShowTargetsAndThePlayedSwitchOnlyWhileUnitMuteIsOn) {
    struct Case {
        const char* what;
        int mode;
        bool mute;
        std::vector<Put> rows;
    };
    const Case cases[] = {
        {"units tab, mute on",
         1,
         true,
         {cell(96, qoCell_rzk_unit_row_other), cell(96, qoCell_rzk_unit_mute_other),
          cell(96, qoCell_rzk_unit_played), name(0, 96), cell(112, qoCell_rzk_unit_row_target),
          cell(112, qoCell_rzk_unit_mute_target), cell(112, qoCell_rzk_row_highlight), name(1, 112),
          cell(128, qoCell_rzk_unit_row_target), cell(128, qoCell_rzk_unit_mute_target),
          cell(128, qoCell_rzk_unit_played), name(2, 128)}},
        {"units tab, mute off",
         1,
         false,
         {cell(96, qoCell_rzk_unit_row_other), name(0, 96), cell(112, qoCell_rzk_unit_row_target),
          cell(112, qoCell_rzk_row_highlight), name(1, 112), cell(128, qoCell_rzk_unit_row_target),
          name(2, 128)}},
        // One row: the current unit's, scrolled to; the operated unit is no target here.
        {"keyboard tab",
         2,
         true,
         {cell(96, qoCell_rzk_unit_row_target), cell(96, qoCell_rzk_unit_mute_target),
          cell(96, qoCell_rzk_row_highlight), name(1, 96)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        three_units(c.mode);
        set_unit_mute(c.mute);
        if_UnitName_ScrollToCurrent();
        layout();
        logged([] { if_UnitName_Put(); });
        const std::vector<Put> got = puts();
        const float first = 96.0f - static_cast<float>(scrl_unit.get_offset());
        // The column's background from the scroll offset down, then the rows.
        std::vector<Put> want;
        const float bottom = if_UnitName_GetRect().bottom;
        for (float y = first; y <= bottom; y += 160)
            want.push_back({0, y, if_surface_fields, k_name_column});
        want.insert(want.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(got, want);
        for (const DrawCall& call : log_.calls)
            EXPECT_TRUE(same(call.clip, if_UnitName_GetRect()));
        set_unit_mute(true);
        if_Interface_Release();
    }
}

TEST_F(UnitListTest, TheEleventhUnitsNameIsRowZeroOfTheSecondSurface) {
    empty_song(12, 8);
    ASSERT_TRUE(service_->unit_get_writable(10)->set_name("K", 1));
    ASSERT_TRUE(service_->unit_get_writable(11)->set_name("", 0));
    Unit_Select(0, false);
    open_views(640, 480, 1, false);
    if_UnitName_RenderAll(nullptr);
    // Rendered: "K" at the start of surface 31's first row, the unnamed unit's stand-in below it.
    const qowDxDrawSurface* s = draw_->get_surface(31);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->cell_count, 2);
    EXPECT_EQ(s->cells[0].x, 4);
    EXPECT_EQ(s->cells[0].y, 0);
    EXPECT_EQ(s->cells[0].code, 'K');
    std::string second;
    for (int i = 1; i < s->cell_count; ++i) {
        EXPECT_EQ(s->cells[i].y, 16);
        second += static_cast<char>(s->cells[i].code);
    }
    EXPECT_EQ(second, "-REZONA UNIT-");
    EXPECT_EQ(draw_->get_surface(30)->cells[0].code, 'n'); // "no name", as units are made
    // Put from there.
    logged([] { if_UnitName_Put(); });
    const std::vector<Put> names = puts_from(31);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], (Put{32, 96 + 160 + 2, 31, {0, 0, 112, 14}}));
    EXPECT_EQ(names[1], (Put{32, 96 + 176 + 2, 31, {0, 16, 112, 30}}));
}

TEST_F(UnitListTest, RenderingAgainStartsFromEmptySurfaces) {
    empty_song(3, 8);
    open_views(640, 480, 1, false);
    if_UnitName_RenderAll(nullptr);
    const int once = draw_->get_surface(30)->cell_count;
    ASSERT_GT(once, 0);
    if_UnitName_RenderAll(nullptr);
    EXPECT_EQ(draw_->get_surface(30)->cell_count, once);
    service_->unit_remove(2);
    if_UnitName_RenderAll(nullptr);
    EXPECT_EQ(draw_->get_surface(30)->cell_count, once * 2 / 3);
}

TEST_F(UnitListTest, FieldRowsAreFilledByTarget) {
    struct Case {
        int mode;
        std::vector<Fill> rows;
    };
    const Case cases[] = {
        {1, {{{144, 97, 624, 112}, 112}, {{144, 113, 624, 128}, 113}, {{144, 129, 624, 144}, 113}}},
        {2, {{{144, 97, 624, 112}, 113}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        three_units(c.mode);
        if_UnitName_ScrollToCurrent();
        layout();
        logged([&] { if_UnitField_PutRows(c.mode == 1); });
        EXPECT_EQ(fills(), c.rows);
        // The bar in the units tab, its corner in the keyboard tab.
        if (c.mode == 2) {
            EXPECT_EQ(puts(), (std::vector<Put>{{624, 96, if_surface_fields, qoCell_rzk_unit_field_corner}}));
        } else {
            EXPECT_EQ(puts_except(if_surface_tables), std::vector<Put>{});
        }
        if_Interface_Release();
    }
}

TEST_F(UnitListTest, ARowScrolledHalfOutIsCutAtTheFieldsEdge) {
    empty_song(40, 8);
    Unit_Select(0, false);
    service_->unit_set_operated_all(false);
    open_views(640, 480, 1, false);
    scrl_unit.set_offset(8);
    logged([] { if_UnitField_PutRows(true); });
    const std::vector<Fill> f = fills();
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[0], (Fill{{144, 96, 624, 104}, 113}));
    EXPECT_EQ(f[1], (Fill{{144, 105, 624, 120}, 112}));
    EXPECT_EQ(f.back(), (Fill{{144, 457, 624, 464}, 112}));
}

TEST_F(UnitListTest, EventsAreBarsWithCapsMarksOrNothing) {
    empty_song(2, 40);
    service_->unit_set_operated_all(false);
    Unit_Select(0, false);
    // Unit 0, the current one: a note of a beat from beat 1, a key and a velocity (nothing), a
    // pan (a mark). Unit 1: a note at 0, a volume.
    events().add_event(480, 0, rznaEVENTKIND_ON, 480);
    events().add_event(1000, 0, rznaEVENTKIND_KEY, 0x6000);
    events().add_event(1000, 0, rznaEVENTKIND_VELOCITY, 100);
    events().add_event(1920, 0, rznaEVENTKIND_PAN_VOLUME, 64);
    events().add_event(0, 1, rznaEVENTKIND_ON, 480);
    events().add_event(960, 1, rznaEVENTKIND_VOLUME, 50);
    open_views(640, 480, 1, false);
    logged([] { if_UnitField_PutEvents(); });
    EXPECT_EQ(fills(), (std::vector<Fill>{{{194, 102, 238, 106}, 18}, {{146, 118, 190, 122}, 16}}));
    EXPECT_EQ(puts(), (std::vector<Put>{
                          {192, 96, 3, {0, 480, 2, 496}},
                          {240, 96, 3, {2, 480, 4, 496}},
                          {336, 108, 3, {120, 496, 122, 498}},
                          {144, 112, 3, {0, 496, 2, 512}},
                          {192, 112, 3, {2, 496, 4, 512}},
                          {240, 124, 3, {122, 496, 124, 498}},
                      }));
    for (const DrawCall& c : log_.calls)
        EXPECT_TRUE(same(c.clip, if_UnitField_GetRect()));
}

TEST_F(UnitListTest, CapsShowOnlyWhereTheNoteStartsAndEndsInView) {
    empty_song(2, 40);
    service_->unit_set_operated_all(false);
    Unit_Select(0, false);
    // 10 clocks a dot; the view scrolled by 96 dots. Unit 0 (target) starts 2 dots left of the
    // field and ends one dot inside its right edge; unit 1 starts 3 dots left and ends on the edge.
    events().add_event(940, 0, rznaEVENTKIND_ON, 480);
    events().add_event(5000, 0, rznaEVENTKIND_ON, 750);
    events().add_event(930, 1, rznaEVENTKIND_ON, 480);
    events().add_event(5000, 1, rznaEVENTKIND_ON, 760);
    open_views(640, 480, 1, false);
    frame(); // the time bar learns the song's length
    scrl_time.set_offset(96);
    layout();
    logged([] { if_UnitField_PutEvents(); });
    EXPECT_EQ(fills(), (std::vector<Fill>{{{144, 102, 188, 106}, 18},
                                          {{550, 102, 621, 106}, 18},
                                          {{144, 118, 187, 122}, 16},
                                          {{550, 118, 622, 122}, 16}}));
    EXPECT_EQ(puts(), (std::vector<Put>{
                          {142, 96, 3, {0, 480, 2, 496}},
                          {190, 96, 3, {2, 480, 4, 496}},
                          {548, 96, 3, {0, 480, 2, 496}},
                          {623, 96, 3, {2, 480, 4, 496}},
                          {189, 112, 3, {2, 496, 4, 512}},
                          {548, 112, 3, {0, 496, 2, 512}},
                      }));
}

TEST_F(UnitListTest, WithoutACurrentUnitOnlyTheBackgroundsAreDrawn) {
    empty_song(0, 8);
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        open_views(640, 480, mode, false);
        logged([&] {
            if_UnitName_Put();
            if_UnitField_PutRows(mode == 1);
            if_UnitField_PutEvents();
        });
        EXPECT_TRUE(fills().empty());
        for (const Put& p : puts_from(if_surface_fields))
            EXPECT_TRUE(same(p.cell, k_name_column) || same(p.cell, qoCell_rzk_unit_field_corner)) << p;
        EXPECT_TRUE(puts_from(if_UnitName_first_surface).empty());
        if_Interface_Release();
    }
}

} // namespace
} // namespace rztest
