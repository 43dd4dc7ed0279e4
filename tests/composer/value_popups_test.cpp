// The group popup, the voice chooser and the tuning keypad the value track opens: the rows the
// pointer chooses (stacked upward from the press, columns of voices), the voices played on the
// way and stopped at once, a chooser opened near the top, the keypad's entry summed in single
// precision and written as the float's bits, and its enter refused while a song plays.
#include <cstring>

#include "composer/undo.h"
#include "composer/ui/name_glyphs.h"
#include "composer/ui/woice_list.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/mouse.h"
#include "composer/ui/value_track.h"
#include "engine/numeric.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/sheet_geometry_composer.h"
#include "panels_fixture.h"
#include "queued_orders.h"
#include "views_fixture.h"

namespace rztest {
namespace {

// ---- the group popup ------------------------------------------------------------------------------

TEST_F(ScreenTest, TheGroupPopupChoosesTheRowStackedAboveThePress) {
    empty_song(1, 4);
    open(640, 480);
    // Rows are 16 dots tall, stacked upward from the press at y 500, and found from the distance
    // above it. 470 is 30 above, so row 1. 485 is row 0, but 484, exactly 16 above, is already row
    // 1. Points at or below the press give row 0. 405 (95 above) is row 5, and everything from 96
    // above on stays at 6, the topmost of the seven rows.
    const struct {
        float y;
        int row;
    } cases[] = {{470, 1}, {484, 1}, {485, 0}, {500, 0}, {510, 0},   {900, 0},
                 {405, 5}, {404, 6}, {389, 6}, {0, 6},   {-1e30f, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        // Each case opens the popup afresh, and opening sets the chosen row back to 0 before any
        // hover.
        if_GroupPopup_Open(100, 500);
        EXPECT_EQ(if_GroupPopup_GetChosen(), 0);
        if_GroupPopup_Hover(c.y);
        EXPECT_EQ(if_GroupPopup_GetChosen(), c.row);
        // Closing hands back the chosen row and shuts the popup, so the next case must open it
        // again.
        EXPECT_EQ(if_GroupPopup_Close(c.y), c.row);
        EXPECT_FALSE(if_GroupPopup_IsOpen());
    }
    // Closed, it gives no group and hovering changes nothing.
    EXPECT_EQ(if_GroupPopup_Close(470), -1);
    // The last case left row 6 chosen. A closed popup ignores hovering and keeps that value, even
    // though Close itself reports -1.
    if_GroupPopup_Hover(0);
    EXPECT_EQ(if_GroupPopup_GetChosen(), 6);
}

TEST_F(ScreenTest, TheGroupPopupDrawsItsRowsUpwardWithTheChosenOneLit) {
    empty_song(1, 4);
    open(640, 480);
    if_GroupPopup_Open(100, 300);
    // 260 is 40 dots above the press at 300, inside the 32-to-48 band of row 2, so the lit row's
    // top is 300 - 48.
    if_GroupPopup_Hover(260); // row 2
    logged([] { if_GroupPopup_Put(); });
    std::vector<DrawCall> rows, lit;
    for (const DrawCall& c : log_.calls) {
        // Rows are told apart by the cell copied from surface 3: the plain row cell once for each
        // of the seven rows, and the chosen cell once more at the lit row's place.
        if (c.kind == 'p' && c.surface == 3 && same(c.rect, qoCell_rzk_group_row)) rows.push_back(c);
        if (c.kind == 'p' && c.surface == 3 && same(c.rect, qoCell_rzk_group_row_chosen)) lit.push_back(c);
    }
    ASSERT_EQ(rows.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)].x, 100) << i;
        // Row i has its top 16 (i + 1) dots above the press, so row 0 sits directly on it, and all
        // rows share the press's x.
        EXPECT_EQ(rows[static_cast<size_t>(i)].y, 300 - 16 * i - 16) << i;
    }
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].y, 300 - 48);
    if_GroupPopup_Close(260);
    logged([] { if_GroupPopup_Put(); });
    EXPECT_TRUE(log_.calls.empty());
}

// ---- the voice chooser ------------------------------------------------------------------------------

class Chooser : public ViewsTest {
  protected:
    // A song of n PCM voices.
    void voices(int n) {
        // Builds a project with n identical PCM voices, one unit and no events, loads it, and
        // checks that the service sees all n voices.
        ProjectBuilder b = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        for (int i = 0; i < n; ++i)
            b.mate_pcm(0x6000, 0, 1, 16, 44100, 1.0f, pcm_bytes(1, 16, 100));
        b.num_unit(1);
        b.event_v5({});
        load(b.end().bytes());
        ASSERT_EQ(service_->woice_num(), n);
    }
};

TEST_F(Chooser, ColumnsHoldOneVoicePer16DotsAboveThePress) {
    open_views(640, 480, 1, true);
    voices(30);
    // 400 dots above the press hold 25 rows of 16, so each column takes 25 voices and voice 25
    // begins the next column.
    EXPECT_EQ(if_WoiceChooser_Rows(400), 25);
    // A voice is its column times 25 plus its row. Columns are 128 dots wide from the press's x,
    // so 227 is column 0 and 228 is column 1. 384 (16 above) is still row 0 and 383 is row 1.
    // Points left of the press count as column 0, and points below it as row 0. Below the press in
    // column 1, though, the result is 24, not 25. (356, 399) would be voice 50 and gives 29, the
    // last voice.
    const struct {
        float x, y;
        int voice;
    } cases[] = {
        {100, 399, 0},  {100, 384, 0},  {100, 383, 1}, {100, 0, 24},   {227, 399, 0}, {228, 399, 25},
        {228, 383, 26}, {356, 399, 29}, {99, 399, 0},  {-100, 399, 0}, {100, 420, 0}, {228, 420, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        if_WoiceChooser_Open(100, 400);
        ASSERT_TRUE(if_WoiceChooser_IsOpen());
        if_WoiceChooser_Hover(c.x, c.y);
        EXPECT_EQ(if_WoiceChooser_GetChosen(), c.voice);
        EXPECT_EQ(if_WoiceChooser_Close(), c.voice);
    }
    // A second close, with the chooser already shut, gives -1.
    EXPECT_EQ(if_WoiceChooser_Close(), -1);
    // Voice 25 opens the second column, 128 dots to the right, at the bottom.
    if_WoiceChooser_Open(100, 400);
    // 230 lies in column 1 and 390 is 10 dots above the press (row 0), so voice 25 is chosen.
    if_WoiceChooser_Hover(230, 390);
    logged([] { if_WoiceChooser_Put(); });
    std::vector<DrawCall> rows;
    const DrawCall* lit = nullptr;
    const DrawCall* name25 = nullptr;
    for (const DrawCall& c : log_.calls) {
        if (c.kind == 'p' && c.surface == 3 && same(c.rect, qoCell_rzk_woice_row)) rows.push_back(c);
        if (c.kind == 'p' && c.surface == 3 && same(c.rect, qoCell_rzk_row_highlight)) lit = &c;
        if (c.kind == 'p' && c.surface == if_WoiceName_first_surface + 2 && same(c.rect, if_NameCell(25)))
            name25 = &c;
    }
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[24].x, 100);
    // Voice 24, the last of the first column, has its top at 400 - 400 = 0. Voice 25 starts the
    // second column back at the bottom row, 128 dots to the right.
    EXPECT_EQ(rows[24].y, 400 - 24 * 16 - 16);
    EXPECT_EQ(rows[25].x, 228);
    EXPECT_EQ(rows[25].y, 400 - 16);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->x, 228);
    EXPECT_EQ(lit->y, 400 - 16);
    ASSERT_NE(name25, nullptr);
    // A name is drawn 24 dots right of its row's left edge and 2 dots below its top.
    EXPECT_EQ(name25->x, 228 + 24);
    EXPECT_EQ(name25->y, 400 - 16 + 2);
    if_WoiceChooser_Close();
}

TEST_F(Chooser, OpenedNearTheTopItKeepsOneVoicePerColumn) {
    open_views(640, 480, 1, true);
    voices(3);
    for (const float y0 : {0.0f, 10.0f, 15.9f}) {
        SCOPED_TRACE(y0);
        // With less than 16 dots above the press, even 0, the chooser still keeps one row, so each
        // voice gets a column of its own. 32 dots give 2 rows.
        EXPECT_EQ(if_WoiceChooser_Rows(y0), 1);
        if_WoiceChooser_Open(100, y0);
        // Five dots into the third column chooses voice 2, even where y0 - 3 lies above the
        // screen's top.
        if_WoiceChooser_Hover(100 + 128 * 2 + 5, y0 - 3);
        EXPECT_EQ(if_WoiceChooser_GetChosen(), 2);
        logged([] { if_WoiceChooser_Put(); });
        EXPECT_FALSE(log_.calls.empty());
        EXPECT_EQ(if_WoiceChooser_Close(), 2);
    }
    EXPECT_EQ(if_WoiceChooser_Rows(32), 2);
}

TEST_F(Chooser, ASongWithoutVoicesOpensNoChooser) {
    open_views(640, 480, 1, true);
    // With no voices in the song, opening leaves the chooser shut, hovering does nothing, and
    // Close gives -1.
    if_WoiceChooser_Open(100, 400);
    EXPECT_FALSE(if_WoiceChooser_IsOpen());
    if_WoiceChooser_Hover(100, 300);
    EXPECT_EQ(if_WoiceChooser_Close(), -1);
}

TEST_F(PanelsTest, PassingOverVoicesPlaysEachOnceStoppingTheOneBeforeAtOnce) {
    add_wav_woices({"a", "b", "c", "d", "e", "f"});
    // The orders queued while the voices were added are drained first, so only the chooser's own
    // orders are counted below.
    rztest::take_queued_orders(*player_);
    if_WoiceChooser_Open(300, 400);
    // Rows of voices 3, 4, 4 (another point of the same row) and 5.
    for (const float y : {400.0f - 1 - 50, 400.0f - 1 - 66, 400.0f - 1 - 70, 400.0f - 1 - 82})
        if_WoiceChooser_Hover(310, y);
    // The hovers are 51, 67, 71 and 83 dots above the press. The second visit to row 4 queues
    // nothing new, and the last row chosen, 5, is what Close returns.
    EXPECT_EQ(if_WoiceChooser_Close(), 5);
    const std::vector<VoiceOrder> orders = rztest::queued_orders(*player_);
    // New 0 (the opening), then 3, 4 and 5, each after stopping the one before at once; the
    // close lets the last one go.
    const int played[] = {0, 3, 4, 5};
    // Four plays, each paired with its stop, make eight orders.
    ASSERT_EQ(orders.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const VoiceOrder& n = orders[static_cast<size_t>(2 * i)];
        EXPECT_EQ(n.type, VoiceOrder::TYPE_NEW);
        // Each new order names the song's voice at the chosen index and carries a positive id,
        // which its stop repeats.
        EXPECT_EQ(n.woice, song()->woice_get(played[i]));
        EXPECT_GT(n.id, 0);
        const VoiceOrder& s = orders[static_cast<size_t>(2 * i + 1)];
        EXPECT_EQ(s.type, VoiceOrder::TYPE_STOP);
        EXPECT_EQ(s.id, n.id);
        // Only the stops caused by moving on are immediate. The stop that closing sends for the
        // last voice is not.
        EXPECT_EQ(s.immediately != 0, i < 3);
    }
}

// ---- the tuning keypad ----------------------------------------------------------------------------

// The keypad opened for (200, 200) lies at (156, 152); the centre of key k.
qoFPoint key_at(int k) {
    // Adds 12 and 8, half of the 24 by 16 pressed-key cell, to key k's top-left from the geometry
    // table, which is relative to the keypad's corner.
    return {156 + qoGeo_keypad_key[k].x + 12, 152 + qoGeo_keypad_key[k].y + 8};
}

void type(std::initializer_list<int> keys) {
    for (const int k : keys) {
        const qoFPoint p = key_at(k);
        // Each key must be hit and is released at once, so a press that misses stops the case.
        ASSERT_TRUE(if_TuneKeypad_Press(p.x, p.y)) << k;
        if_TuneKeypad_Release();
    }
}

uint32_t bits(float f) {
    // Floats are compared by bit pattern, so a result one ulp off fails the test.
    return rzna_float_bits(f);
}

TEST_F(PanelsTest, TheKeypadSumsItsDigitsInSinglePrecision) {
    // Each row opens the keypad, types its keys and reads the value back. The first digit stands
    // before the point, as the drawing test shows for 1, 2 and 5. Key 10 clears, so 5, clear, 2
    // leaves 2.0. An entry that is zero or empty makes GetValue false.
    const struct {
        const char* what;
        std::initializer_list<int> keys;
        bool value;
        uint32_t want;
    } cases[] = {
        {"1 2 5", {1, 2, 5}, true, bits(1.25f)},
        {"0", {0}, false, 0},
        {"0 0 0 0 0 1", {0, 0, 0, 0, 0, 1}, true, 0x3727c5abu},
        // In double precision these would end an ulp higher.
        {"1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}, true, 0x3f9e060fu},
        {"seven digits keep the first six", {1, 2, 3, 4, 5, 6, 7}, true, 0x3f9e060fu},
        {"9 9 9 9 9 9", {9, 9, 9, 9, 9, 9}, true, 0x411ffff5u},
        {"clear empties the entry", {5, 10, 2}, true, bits(2.0f)},
        {"clear alone", {10}, false, 0},
        {"nothing", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened at (200, 200) for unit 1 at clock 960; GetValue hands these two back with the
        // value.
        if_TuneKeypad_Open(200, 200, 1, 960);
        // The keypad's rectangle follows layout (after a close and a layout it reads all zeros),
        // so layout comes before any key is pressed.
        layout();
        type(c.keys);
        // The outputs start at -1 so an unwritten one would show; they are checked only when a
        // value is given.
        float value = -1;
        int unit = -1;
        int32_t clock = -1;
        EXPECT_EQ(if_TuneKeypad_GetValue(&value, &unit, &clock), c.value);
        if (c.value) {
            EXPECT_EQ(bits(value), c.want) << value;
            EXPECT_EQ(unit, 1);
            EXPECT_EQ(clock, 960);
        }
        if_TuneKeypad_Close();
    }
    // Closed, it gives no value.
    EXPECT_FALSE(if_TuneKeypad_GetValue(nullptr, nullptr, nullptr));
}

TEST_F(PanelsTest, KeypadKeysAreHitInsideTheirRims) {
    if_TuneKeypad_Open(200, 200, 0, 0);
    layout();
    // Offsets are from the keypad's top-left at (156, 152). Points just inside a key's rim hit
    // that key: (10, 26) and (29, 37) both give key 7. Points such as (30, 30) and (9, 30) give
    // 12.
    const struct {
        float dx, dy;
        int key;
    } cases[] = {
        {10, 26, 7}, {29, 37, 7},  {30, 30, 12}, {9, 30, 12},  {34, 26, 8},  {58, 42, 6},
        {10, 74, 0}, {34, 74, 10}, {77, 85, 11}, {78, 80, 12}, {40, 86, 12}, {40, 57, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(if_TuneKeypad_Press(156 + c.dx, 152 + c.dy), c.key != if_TuneKeypad_none);
        EXPECT_EQ(if_TuneKeypad_GetPressed(), c.key);
    }
    if_TuneKeypad_Close();
    // Once closed, the keypad takes no press, even at a key's place.
    EXPECT_FALSE(if_TuneKeypad_Press(156 + 10, 152 + 26));
}

TEST_F(PanelsTest, TheKeypadOpensAboveThePointAndKeepsInsideOnlyAtTheRightAndBottom) {
    // The keypad is 88 by 96 and opens 44 dots left of and 48 above the point. At (790, 590) it is
    // moved so its right edge is 800 and its bottom 584. At (10, 10) it is left reaching past the
    // left and top edges.
    const struct {
        float x, y;
        qoFRect want;
    } cases[] = {
        {200, 200, {156, 152, 244, 248}},
        {790, 590, {712, 488, 800, 584}},
        {10, 10, {-34, -38, 54, 58}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        if_TuneKeypad_Open(c.x, c.y, 0, 0);
        layout();
        EXPECT_TRUE(same(if_TuneKeypad_GetRect(), c.want));
        // Hits include the left and top edges and exclude the right and bottom ones.
        EXPECT_TRUE(if_TuneKeypad_IsHit(c.want.left, c.want.top));
        EXPECT_FALSE(if_TuneKeypad_IsHit(c.want.right, c.want.top));
        EXPECT_FALSE(if_TuneKeypad_IsHit(c.want.left, c.want.bottom));
    }
    if_TuneKeypad_Close();
    layout();
    // Closed and laid out again, its rectangle is all zeros.
    EXPECT_TRUE(same(if_TuneKeypad_GetRect(), {0, 0, 0, 0}));
}

TEST_F(PanelsTest, EnterStaysDrawnPressedAndTheEntryReadsWithItsPoint) {
    if_TuneKeypad_Open(200, 200, 0, 0);
    layout();
    type({1, 2, 5});
    const qoFPoint enter = key_at(if_TuneKeypad_enter);
    ASSERT_TRUE(if_TuneKeypad_Press(enter.x, enter.y));
    // Enter is released after 1, 2 and 5; the release reports true and the key stays pressed.
    EXPECT_TRUE(if_TuneKeypad_Release());
    EXPECT_EQ(if_TuneKeypad_GetPressed(), if_TuneKeypad_enter);
    input_cursor_record(200, 200);
    redraw();
    // Surface 22 holds the keypad picture, drawn once, and the pressed-key cell, drawn at the
    // enter key's place, 56 and 72 into the keypad.
    ASSERT_EQ(puts_of(22, qoCell_rzk_keypad).size(), 1u);
    const auto pressed = puts_of(22, {112, 0, 136, 16});
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].x, 156 + 56);
    EXPECT_EQ(pressed[0].y, 152 + 72);
    // 1, the point, 2 and 5 from (167, 162), 8 dots apart.
    const struct {
        qoFRect cell;
        float x;
    } entry[] = {{qoCell_digit(1), 167}, {qoCell_point, 175}, {qoCell_digit(2), 183}, {qoCell_digit(5), 191}};
    for (const auto& e : entry) {
        bool found = false;
        // A cell may be drawn more than once, so any put at the expected x and at y 162 counts.
        for (const DrawCall& c : puts_of(22, e.cell))
            found = found || (c.x == e.x && c.y == 162);
        EXPECT_TRUE(found) << e.x;
    }
    // Clearing the press removes the pressed picture on the next redraw.
    if_TuneKeypad_ClearPress();
    redraw();
    EXPECT_TRUE(puts_of(22, {112, 0, 136, 16}).empty());
}

// The keypad through the value track: kind 7 chosen, the track shown.
class KeypadOnTheTrack : public PanelsTest {
  protected:
    void SetUp() override {
        PanelsTest::SetUp();
        if_KindSelect_ShowTrack(true);
        // Kind 7 is the kind the track labels with tuning factors, so enter writes tuning events.
        if_KindSelect_SetKind(7);
        layout();
    }
    // A click on the track over cell 2 (clock 240) opens the keypad around the click.
    void open_keypad() {
        left_click(cell_x(2), 500);
        ASSERT_TRUE(if_TuneKeypad_IsOpen());
        // The keypad's corner is read back from its rectangle, so key clicks follow wherever it
        // opened.
        origin_ = {if_TuneKeypad_GetRect().left, if_TuneKeypad_GetRect().top};
    }
    void click_key(int k) {
        left_click(origin_.x + qoGeo_keypad_key[k].x + 12, origin_.y + qoGeo_keypad_key[k].y + 8);
    }
    qoFPoint origin_{0, 0};
};

TEST_F(KeypadOnTheTrack, EnterWritesTheFactorsBitsAtTheClockAsOneUndoStep) {
    open_keypad();
    for (const int k : {1, 2, 3, 4, 5, 6})
        click_key(k);
    // Digits alone change neither the events nor the undo list; only enter writes.
    EXPECT_TRUE(rztest::events_of(list()).empty());
    EXPECT_TRUE(Undo_IsEmpty());
    click_key(if_TuneKeypad_enter);
    EXPECT_FALSE(if_TuneKeypad_IsOpen());
    // One tuning event at clock 240 in unit 0, whose value is the same bits the keypad test
    // expects for these six digits.
    EXPECT_EQ(sorted_unit(list(), 0), (std::vector<Ev>{{240, 0, rznaEVENTKIND_TUNING, 0x3f9e060f}}));
    EXPECT_FALSE(Undo_IsEmpty());
    // A single undo removes it, so the write was one step.
    EXPECT_TRUE(Undo_Do(true));
    EXPECT_TRUE(rztest::events_of(list()).empty());
    // Entered 0, the enter writes nothing and closes.
    open_keypad();
    // A zero entry gives no value, so enter only closes the keypad.
    click_key(0);
    click_key(if_TuneKeypad_enter);
    EXPECT_FALSE(if_TuneKeypad_IsOpen());
    EXPECT_TRUE(rztest::events_of(list()).empty());
}

TEST_F(KeypadOnTheTrack, AKeyPressIsCalledOffByTheOtherButtonAndLeavingTheKeypadClosesIt) {
    open_keypad();
    const qoFPoint two{origin_.x + qoGeo_keypad_key[2].x + 12, origin_.y + qoGeo_keypad_key[2].y + 8};
    left_down(two.x, two.y);
    EXPECT_EQ(if_TuneKeypad_GetPressed(), 2);
    // Pressing the other button while key 2 is down cancels the press, and the releases that
    // follow type nothing.
    right_down(two.x, two.y);
    EXPECT_EQ(if_TuneKeypad_GetPressed(), if_TuneKeypad_none);
    left_up(two.x, two.y);
    right_up(two.x, two.y);
    EXPECT_FALSE(if_TuneKeypad_GetValue(nullptr, nullptr, nullptr)) << "no digit went in";
    // Moving the pointer one dot left of the keypad closes it.
    at(origin_.x - 1, two.y);
    EXPECT_FALSE(if_TuneKeypad_IsOpen());
}

TEST_F(KeypadOnTheTrack, WhileASongPlaysEnterWritesNothingAndTheKeypadCloses) {
    open_keypad();
    // Playing starts after the keypad is open, so the refusal happens at enter.
    start_playing();
    for (const int k : {1, 5})
        click_key(k);
    click_key(if_TuneKeypad_enter);
    EXPECT_FALSE(if_TuneKeypad_IsOpen());
    EXPECT_TRUE(rztest::events_of(list()).empty());
    EXPECT_TRUE(Undo_IsEmpty());
}

} // namespace
} // namespace rztest
