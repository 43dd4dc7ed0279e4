// The keyboard roll, the key column and the header plate, by what they ask the drawer to draw.
#include "engine/unit.h"
#include "screen_fixture.h"

namespace rztest {
namespace {

constexpr int ON = rznaEVENTKIND_ON;
constexpr int ROLL_KEY = rznaEVENTKIND_KEY;

struct Bar {
    int entry;
    qoFRect rect;
};

bool operator==(const Bar& a, const Bar& b) {
    return a.entry == b.entry && same(a.rect, b.rect);
}

std::ostream& operator<<(std::ostream& os, const Bar& b) {
    return os << "{" << b.entry << ", " << b.rect.left << "," << b.rect.top << "," << b.rect.right << ","
              << b.rect.bottom << "}";
}

class RollTest : public ScreenTest {
  protected:
    // 640 × 480, keyboard tab, no value track: the roll is (144, 120)-(624, 464). The view
    // starts at the song's start, 48 dots per beat; row 39 (key 0x6000) is centred at y 352.
    void SetUp() override {
        ScreenTest::SetUp();
        empty_song(4, 8);
    }
    void show(int key_offset = 400) {
        open(640, 480);
        if_Ruler_Update(-1, -1);
        layout();
        scrl_keyboard.set_offset(key_offset);
        scrl_time.set_offset(0);
    }
    std::vector<Bar> notes() {
        logged([] { if_Roll_Draw(); });
        std::vector<Bar> out;
        for (const DrawCall& c : fills_of({16, 17, 18, 119, 120}))
            out.push_back({entry_of(c.argb), c.rect});
        return out;
    }
    // Two notes with a rest between, a rise to 0x6100 in the rest and a fall back after them.
    void two_notes(int unit) {
        events().add_event(480, unit, ON, 480);
        events().add_event(960, unit, ROLL_KEY, 0x6100);
        events().add_event(1440, unit, ON, 480);
        events().add_event(1920, unit, ROLL_KEY, 0x6000);
    }
};

TEST_F(RollTest, KeyRows) {
    struct Case {
        int32_t key, y;
    };
    const Case cases[] = {
        {0x8700, 8},
        {0x6000, 632},
        {0x6080, 632}, // half a semitone up stays on row 39
        {0x5F80, 648}, // half down is row 40
        {0x3000, 1400},
        {0x8800, -8},
        {0x2F00, 1416},
        {0x86FF, 24},           // a hair below 0x8700 is the row of 0x8600
        {INT32_MIN, 134219896}, // no overflow on the way
        {INT32_MAX, -134215544},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(if_Roll_KeyToY(c.key), c.y);
    }
}

TEST_F(RollTest, TheCurrentUnitShowsBarsKeyLineConnectorsAndMarks) {
    two_notes(0);
    Unit_Select(0, false);
    show();
    const std::vector<Bar> want = {
        {16, {144, 351, 192, 353}}, // key line up to the first note
        {17, {192, 348, 240, 356}}, // the first note, 8 dots taller than its row centre
        {16, {240, 335, 242, 353}}, // rising connector from row 39 to row 38
        {18, {240, 332, 242, 340}}, // the key-change mark
        {16, {242, 335, 288, 337}}, // the key line through the rest, on the new row
        {17, {288, 332, 336, 340}}, // the second note
        {16, {336, 335, 338, 353}}, // falling connector
        {18, {336, 348, 338, 356}}, // its mark
        {16, {338, 351, 624, 353}}, // the key line on to the roll's right edge
    };
    EXPECT_EQ(notes(), want);
}

TEST_F(RollTest, OtherUnitsShowOperatedNotesOnlyAndTheCurrentOneLiesOnTop) {
    two_notes(1);                         // operated, not current
    two_notes(2);                         // neither operated nor current
    events().add_event(0, 3, ON, 240);    // the current unit
    events().add_event(480, 60, ON, 480); // a unit the song does not have
    events().add_event(480, 60, ROLL_KEY, 0x5000);
    service_->unit_get_writable(2)->set_operated(false);
    Unit_Select(3, false);
    show();
    const std::vector<Bar> want = {
        {119, {192, 348, 240, 356}}, // unit 1's notes, nothing in its rest, no key marks
        {119, {288, 332, 336, 340}},
        {17, {144, 348, 168, 356}}, // then the current unit
        {16, {168, 351, 624, 353}},
    };
    EXPECT_EQ(notes(), want);
}

TEST_F(RollTest, EdgesOfTheView) {
    struct Case {
        const char* name;
        int time_offset, key_offset;
        std::vector<std::pair<int, int32_t>> notes; // clock and key; each note 1440 long
        std::vector<Bar> want;
    };
    const Case cases[] = {
        {"a note begun before the view starts at the roll's left",
         96,
         400,
         {{0, 0x6000}},
         {{17, {144, 348, 192, 356}}, {16, {192, 351, 624, 353}}}},
        {"a note past the right edge runs to it",
         0,
         400,
         {{4000, 0x6000}},
         {{16, {144, 351, 544, 353}}, {17, {544, 348, 624, 356}}}},
        {"a key above the top row is squeezed to the roll's first dot row",
         0,
         0,
         {{0, 0x8800}},
         // The connector from the default row, below the view, reaches up through the roll.
         {{16, {144, 120, 146, 464}},
          {18, {144, 120, 146, 121}},
          {17, {146, 120, 288, 121}},
          {16, {288, 120, 624, 121}}}},
        {"a key below the bottom row, to the last one",
         0,
         0,
         {{0, 0x2F00}},
         {{16, {144, 463, 146, 464}},
          {18, {144, 463, 146, 464}},
          {17, {146, 463, 288, 464}},
          {16, {288, 463, 624, 464}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_->clear();
        empty_song(1, 8);
        for (const auto& n : c.notes) {
            if (n.second != 0x6000) events().add_event(n.first, 0, ROLL_KEY, n.second);
            events().add_event(n.first, 0, ON, 1440);
        }
        Unit_Select(0, false);
        if_Interface_Release();
        show(c.key_offset);
        scrl_time.set_offset(c.time_offset);
        EXPECT_EQ(notes(), c.want);
    }
}

TEST_F(RollTest, NothingWithoutACurrentUnit) {
    service_->clear(); // no units
    show();
    EXPECT_TRUE(notes().empty());
    logged([] { if_Keys_Draw(); });
    for (const DrawCall& c : log_.calls)
        EXPECT_FALSE(c.kind == 'p' && same(c.rect, {368, 272, 384, 288}));
}

TEST_F(RollTest, RowStripesLeaveAGapAboveEachRow) {
    show(410);
    logged([] { if_Roll_DrawBack(); });
    const std::vector<DrawCall> rows = fills_of({96, 97});
    ASSERT_FALSE(rows.empty());
    // Offset 410 is inside row 25, 10 dots of which are above the roll: its stripe is cut.
    EXPECT_TRUE(same(rows[0].rect, {144, 120, 624, 126}));
    EXPECT_EQ(entry_of(rows[0].argb), 96); // row 25 is a white key (25 % 12 = 1)
    EXPECT_TRUE(same(rows[1].rect, {144, 127, 624, 142}));
    EXPECT_EQ(entry_of(rows[1].argb), 97); // row 26 (% 12 = 2) is black
    EXPECT_EQ(rows.back().rect.bottom, 464.0f);
}

TEST_F(RollTest, KeyColumnPressedKeysOctaveLabelsAndTheMark) {
    Unit_Select(0, false);
    show(400);
    if_Keys_SetPressed(87 - 39, true); // key 0x6000
    if_Keys_SetPressed(0, true);       // the lowest key, row 87, far below the view
    EXPECT_TRUE(if_Keys_IsPressed(48));
    logged([] { if_Keys_Draw(); });
    std::vector<std::pair<float, qoFRect>> pressed, marks;
    std::vector<std::pair<float, qoFRect>> digits;
    for (const DrawCall& c : log_.calls) {
        if (c.kind != 'p') continue;
        if (c.surface == if_surface_fields && c.rect.left == 144) pressed.push_back({c.y, c.rect});
        if (c.surface == if_surface_fields && same(c.rect, {368, 272, 384, 288}))
            marks.push_back({c.x, c.rect});
        if (c.surface == if_surface_dialogs) digits.push_back({c.y, c.rect});
        if (c.surface == if_surface_fields) {
            EXPECT_TRUE(same(c.clip, if_Keys_GetRect()));
        }
    }
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0].first, 39 * 16 - 400 + 120);
    EXPECT_TRUE(same(pressed[0].second, {144, 48, 232, 64})); // row 39 is the fourth of its octave
    EXPECT_TRUE(same(pressed[1].second, {144, 48, 232, 64})); // so is row 87
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].first, 128);
    // Octave labels 5 and 4 show (y 108 and 300); 4 is the octave of row 39.
    bool five = false, four = false;
    for (const auto& d : digits) {
        five |= d.first == 108 && d.second.left == 40;
        four |= d.first == 300 && d.second.left == 32;
    }
    EXPECT_TRUE(five);
    EXPECT_TRUE(four);
    if_Keys_SetPressed(48, false);
    EXPECT_FALSE(if_Keys_IsPressed(48));
    if_Keys_Clear();
    EXPECT_FALSE(if_Keys_IsPressed(0));
}

TEST_F(RollTest, CentreDefaultAndScrollToTheCurrentUnit) {
    Unit_Select(1, false);
    show(0);
    if_Roll_CenterDefault();
    EXPECT_EQ(scrl_keyboard.get_offset(), 632 - 344 / 2);
    struct Case {
        const char* name;
        std::vector<std::pair<int, int32_t>> events; // clock, key (0: a note)
        int32_t want;
    };
    const Case cases[] = {
        {"the first key in view", {{0, 0x5000}, {480, 0}, {960, 0x7000}}, 888 - 172},
        {"notes without a key", {{480, 0}}, 632 - 172},
        {"nothing in view leaves it", {}, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events().delete_range(0, 1 << 30, 1);
        for (const auto& e : c.events)
            events().add_event(e.first, 1, e.second ? ROLL_KEY : ON, e.second ? e.second : 240);
        scrl_keyboard.set_offset(123);
        if_Roll_ScrollToUnit();
        EXPECT_EQ(scrl_keyboard.get_offset(), c.want);
    }
}

TEST_F(RollTest, HeaderPlateTilesAcrossTheTopBar) {
    show();
    logged([] { if_Plate_Draw(); });
    ASSERT_EQ(log_.calls.size(), 2u); // 168 dots: two cells of 128, the second cut
    EXPECT_EQ(log_.calls[1].x, 128);
    EXPECT_TRUE(same(log_.calls[1].clip, {0, 0, 168, 48}));
}

} // namespace
} // namespace rztest
