// The measure, edit, unit and voice popups: where they open and how they are clamped, the unit
// and voice popups opening upward near the bottom, the 16-dot margin toward where they were
// opened, the edit popup's items by the selection's emptiness, the items performed by a press
// (and, while a song plays, the ones that would change it refused), and the popup closing as
// the pointer leaves it.
#include "composer/edit.h"
#include "composer/undo.h"
#include "composer/ui/copier.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "engine/master.h"
#include "framework/ui/sheet_cells.h"
#include "panels_fixture.h"

namespace rztest {
namespace {

constexpr int POPUP_ON = rznaEVENTKIND_ON, POPUP_VEL = rznaEVENTKIND_VELOCITY, POPUP_KEY = rznaEVENTKIND_KEY;

// ---- placement ------------------------------------------------------------------------------------

TEST_F(PanelsTest, PopupsAreClampedIntoTheClient) {
    const qoFRect client{0, 0, 640, 480};
    struct Case {
        const char* what;
        void (*open)(float, float, bool);
        qoFRect (*rect)();
        float x, y;
        bool centred;
        qoFRect want;
    };
    const Case cases[] = {
        {"measure near the right",
         if_MeasMenu_Open,
         if_MeasMenu_GetRect,
         620,
         300,
         true,
         {544, 300, 632, 380}},
        {"measure near the left", if_MeasMenu_Open, if_MeasMenu_GetRect, 20, 300, true, {8, 300, 96, 380}},
        {"measure near the bottom",
         if_MeasMenu_Open,
         if_MeasMenu_GetRect,
         300,
         470,
         true,
         {256, 392, 344, 472}},
        {"measure not centred", if_MeasMenu_Open, if_MeasMenu_GetRect, 300, 4, false, {300, 8, 388, 88}},
        {"edit with a selection",
         if_EditMenu_Open,
         if_EditMenu_GetRect,
         300,
         470,
         true,
         {256, 360, 344, 472}},
    };
    if_Selection_Set(0, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if_MeasMenu_SetRect(&client);
        if_EditMenu_SetRect(&client);
        c.open(c.x, c.y, c.centred);
        c.rect(); // the popup's rectangle follows its place
        EXPECT_TRUE(same(c.rect(), c.want));
    }
    // The empty edit popup is 64 dots high, and clamps with that.
    if_Selection_Set(480, 480);
    if_EditMenu_Open(300, 470, true);
    EXPECT_TRUE(same(if_EditMenu_GetRect(), {256, 408, 344, 472}));
    // A smaller client clamps an open popup again; a closed one has no rectangle.
    const qoFRect small{0, 0, 300, 300};
    if_EditMenu_SetRect(&small);
    EXPECT_TRUE(same(if_EditMenu_GetRect(), {204, 228, 292, 292}));
    if_EditMenu_Close();
    if_EditMenu_SetRect(&small);
    EXPECT_TRUE(same(if_EditMenu_GetRect(), {0, 0, 0, 0}));
}

TEST_F(PanelsTest, NameMenusOpenUpwardWhenTheNameIsNearTheBottom) {
    // The client is 600 high: there is room below a name while y + height + 16 < 592.
    const struct {
        bool unit;
        float y;
        bool upward;
        float top;
    } cases[] = {
        {true, 200, false, 216}, {true, 527, false, 543},  {true, 528, true, 480},
        {true, 560, true, 512},  {false, 495, false, 511}, {false, 496, true, 416},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.unit ? "unit " : "voice ") << c.y);
        if (c.unit) {
            if_UnitMenu_Open(16, c.y, 1);
            EXPECT_EQ(if_UnitMenu_IsUpward(), c.upward);
            EXPECT_EQ(if_UnitMenu_GetRect().top, c.top);
            EXPECT_EQ(if_UnitMenu_GetUnit(), 1);
        } else {
            if_WoiceMenu_Open(16, c.y, 0);
            EXPECT_EQ(if_WoiceMenu_IsUpward(), c.upward);
            EXPECT_EQ(if_WoiceMenu_GetRect().top, c.top);
        }
    }
    // The tab points at the name: below an upward popup, above the other.
    if_Tab_SetMode(1);
    if_UnitMenu_Open(16, 560, 1);
    input_cursor_record(60, 530); // the frame's pointer keeps it open
    redraw();
    auto tabs = puts_of(if_surface_menus, qoCell_rzk_unit_popup_tab);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].x, 16);
    EXPECT_EQ(tabs[0].y, 560);
    ASSERT_EQ(puts_of(if_surface_menus, qoCell_rzk_unit_popup).size(), 1u);
    EXPECT_EQ(puts_of(if_surface_menus, qoCell_rzk_unit_popup)[0].y, 512);
    if_UnitMenu_Open(16, 200, 1);
    input_cursor_record(60, 230);
    redraw();
    tabs = puts_of(if_surface_menus, qoCell_rzk_unit_popup_tab);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].y, 200);
}

// ---- the margin and leaving ---------------------------------------------------------------------------

TEST_F(PanelsTest, APopupKeepsTheMarginTowardItsNameAndClosesElsewhere) {
    if_Tab_SetMode(1);
    layout();
    // Below the name at 200: the margin is the name's row, 200 to 216.
    const struct {
        bool upward;
        float x, y;
        bool stays;
    } cases[] = {
        {false, 60, 216, true},  {false, 60, 200, true},  {false, 60, 199, false}, {false, 60, 263, true},
        {false, 60, 264, false}, {false, 15, 220, false}, {false, 143, 220, true}, {false, 144, 220, false},
        {true, 60, 575, true},   {true, 60, 576, false},  {true, 60, 512, true},   {true, 60, 511, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.upward ? "upward " : "below ") << c.x << "," << c.y);
        if_UnitMenu_Open(16, c.upward ? 560 : 200, 0);
        at(c.x, c.y);
        EXPECT_EQ(if_UnitMenu_IsOpen(), c.stays);
        if (c.stays) {
            EXPECT_EQ(mouse().area, MOUSE_UNIT_MENU);
        }
        if_UnitMenu_Close();
    }
}

TEST_F(PanelsTest, MovingFromAUnitNameDownToItsPopupKeepsItOpenAndAPressChoosesTheItem) {
    if_Tab_SetMode(1);
    layout();
    const float name_y = 96 + 16 + 8; // unit 1's row
    right_down(60, name_y);
    right_up(60, name_y);
    ASSERT_TRUE(if_UnitMenu_IsOpen());
    EXPECT_EQ(if_UnitMenu_GetUnit(), 1);
    // Unit 1's name lies at 112; the popup from 128, its first item from 136.
    for (float y = name_y; y < 140; y += 4) {
        at(60, y);
        ASSERT_TRUE(if_UnitMenu_IsOpen()) << y;
    }
    // Item 1 (settings) of unit 1: its dialog, opened for that unit.
    script("DLG_UNIT", 0);
    left_down(60, 140);
    EXPECT_FALSE(if_UnitMenu_IsOpen());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].name, "DLG_UNIT");
    EXPECT_EQ(opened[0].param, 1);
    left_up(60, 140);
}

TEST_F(PanelsTest, LeavingAPopupClosesItWithoutChoosing) {
    song()->master->set_repeat_meas(0);
    if_MeasMenu_Open(300, 200, true);
    at(300, 220);
    EXPECT_EQ(mouse().area, MOUSE_MEAS_MENU);
    EXPECT_EQ(if_MeasMenu_HitItem(300, 220), 1);
    at(300, 290);
    EXPECT_FALSE(if_MeasMenu_IsOpen());
    left_click(300, 220);
    EXPECT_EQ(song()->master->get_repeat_meas(), 0);
    // A closed popup hits nothing.
    EXPECT_EQ(if_MeasMenu_HitItem(300, 220), 0);
    EXPECT_EQ(if_EditMenu_HitItem(300, 220), 0);
    EXPECT_EQ(if_UnitMenu_HitItem(300, 220), 0);
    EXPECT_EQ(if_WoiceMenu_HitItem(300, 220), 0);
}

// ---- items ----------------------------------------------------------------------------------------

TEST_F(PanelsTest, TheEditPopupOffersItemsByTheSelectionsEmptiness) {
    const struct {
        bool empty;
        int row;
        int item;
    } cases[] = {
        {false, 0, EDITMENU_COPY},
        {false, 1, EDITMENU_CUT},
        {false, 2, EDITMENU_CLEAR},
        {false, 3, EDITMENU_DELETE},
        {false, 4, EDITMENU_EVENT_VOLUME},
        {false, 5, EDITMENU_SCOPE},
        {false, 6, 0},
        {true, 0, EDITMENU_PASTE},
        {true, 1, EDITMENU_INSERT_PASTE},
        {true, 2, EDITMENU_SCOPE},
        {true, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.empty ? "empty, row " : "row ") << c.row);
        if_Selection_Set(480, c.empty ? 480 : 960);
        if_EditMenu_Open(300, 100, false);
        EXPECT_EQ(if_EditMenu_IsEmpty(), c.empty);
        const float y = 100 + 8 + 16.0f * static_cast<float>(c.row);
        EXPECT_EQ(if_EditMenu_HitItem(308, y), c.item);
        EXPECT_EQ(if_EditMenu_HitItem(379, y + 15), c.item);
        EXPECT_EQ(if_EditMenu_HitItem(307, y), 0);
        EXPECT_EQ(if_EditMenu_HitItem(380, y), 0);
    }
    // The emptiness is the one of the opening, whatever the selection became.
    if_Selection_Set(480, 480);
    if_EditMenu_Open(300, 100, false);
    if_Selection_Set(0, 960);
    EXPECT_EQ(if_EditMenu_HitItem(308, 108), EDITMENU_PASTE);
}

TEST_F(PanelsTest, TheHoveredItemIsDrawnWithItsHighlightCell) {
    const struct {
        bool empty;
        int row;
        qoFRect cell;
    } cases[] = {
        {false, 0, {96, 8, 168, 24}},   {false, 3, {96, 56, 168, 72}},  {false, 4, {96, 72, 168, 88}},
        {false, 5, {96, 88, 168, 104}}, {true, 0, {96, 120, 168, 136}}, {true, 1, {96, 136, 168, 152}},
        {true, 2, {96, 88, 168, 104}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.empty ? "empty, row " : "row ") << c.row);
        if_Selection_Set(480, c.empty ? 480 : 960);
        if_EditMenu_Open(300, 200, false);
        const float y = 200 + 8 + 16.0f * static_cast<float>(c.row);
        at(330, y + 3);
        redraw();
        const auto body =
            puts_of(if_surface_menus, c.empty ? qoCell_rzk_edit_popup_empty : qoCell_rzk_edit_popup);
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0].x, 300);
        const auto lit = puts_of(if_surface_menus, c.cell);
        ASSERT_EQ(lit.size(), 1u);
        EXPECT_EQ(lit[0].x, 308);
        EXPECT_EQ(lit[0].y, y);
        if_EditMenu_Close();
    }
}

// The measure popup opened over measure 2 (x 2.5 measures into the bar), its item rows.
class MeasureItems : public PanelsTest {
  protected:
    void open_over_measure_2() {
        at(0, 0); // the bar learns the song's length
        const float x = if_PlayRange_GetRect().left + 2.5f * 192;
        right_down(x, 66);
        right_up(x, 66);
        ASSERT_TRUE(if_MeasMenu_IsOpen());
        left_ = if_MeasMenu_GetRect().left;
        top_ = if_MeasMenu_GetRect().top;
    }
    void choose(int item) { left_click(left_ + 30, top_ + 8 + 16.0f * static_cast<float>(item - 1) + 4); }
    float left_ = 0, top_ = 0;
};

TEST_F(MeasureItems, EachItemSetsTheRepeatOrLastMeasureAndMarksTheProject) {
    const struct {
        int item;
        int repeat_before, last_before;
        int repeat, last;
    } cases[] = {{1, 0, 0, 2, 0}, {2, 0, 0, 0, 3}, {3, 5, 6, 0, 6}, {4, 5, 6, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        song()->master->set_repeat_meas(c.repeat_before);
        song()->master->set_last_meas(c.last_before);
        mark_.clear();
        open_over_measure_2();
        EXPECT_FLOAT_EQ(if_MeasMenu_GetPosition(), 2.5f);
        choose(c.item);
        EXPECT_FALSE(if_MeasMenu_IsOpen());
        EXPECT_EQ(song()->master->get_repeat_meas(), c.repeat);
        EXPECT_EQ(song()->master->get_last_meas(), c.last);
        EXPECT_TRUE(mark_.is_set());
    }
}

TEST_F(MeasureItems, WhileASongPlaysTheItemsChangeNothingAndThePopupCloses) {
    // Opened before playback starts (the bar takes no press while a song plays).
    open_over_measure_2();
    start_playing();
    for (const int item : {1, 2, 3, 4}) {
        SCOPED_TRACE(item);
        song()->master->set_repeat_meas(1);
        song()->master->set_last_meas(7);
        mark_.clear();
        if (item > 1) if_MeasMenu_Open(left_ + 44, top_, true);
        choose(item);
        EXPECT_FALSE(if_MeasMenu_IsOpen());
        EXPECT_EQ(song()->master->get_repeat_meas(), 1);
        EXPECT_EQ(song()->master->get_last_meas(), 7);
        EXPECT_FALSE(mark_.is_set());
    }
}

// Unit 0 (the only target) has notes at 0, 480 and 960; the selection bar at y 82.
class EditItems : public PanelsTest {
  protected:
    void SetUp() override {
        PanelsTest::SetUp();
        put({{0, 0, POPUP_ON, 240},
             {480, 0, POPUP_ON, 240},
             {480, 0, POPUP_KEY, 0x5000},
             {960, 0, POPUP_ON, 240},
             {1440, 0, POPUP_VEL, 90}});
    }
    // The popup opened by a click on the selection bar (empty) or after selecting [480, 960).
    void open(bool empty) {
        if_Selection_Set(480, empty ? 480 : 960);
        if_EditMenu_Open(300, 89, true);
        ASSERT_TRUE(if_EditMenu_IsOpen());
    }
    void choose(int row) {
        const qoFRect r = if_EditMenu_GetRect();
        left_click(r.left + 30, r.top + 8 + 16.0f * static_cast<float>(row) + 4);
        EXPECT_FALSE(if_EditMenu_IsOpen());
    }
};

TEST_F(EditItems, EachItemRunsItsEditOverTheSelection) {
    using Events = std::vector<Ev>;
    const Events song = {{0, 0, POPUP_ON, 240},
                         {480, 0, POPUP_ON, 240},
                         {480, 0, POPUP_KEY, 0x5000},
                         {960, 0, POPUP_ON, 240},
                         {1440, 0, POPUP_VEL, 90}};
    const struct {
        const char* what;
        bool empty;
        int row;
        Events after;
    } cases[] = {
        {"copy", false, 0, song},
        {"cut", false, 1, {{0, 0, POPUP_ON, 240}, {480, 0, POPUP_ON, 240}, {960, 0, POPUP_VEL, 90}}},
        {"clear", false, 2, {{0, 0, POPUP_ON, 240}, {960, 0, POPUP_ON, 240}, {1440, 0, POPUP_VEL, 90}}},
        {"delete", false, 3, {{0, 0, POPUP_ON, 240}, {480, 0, POPUP_ON, 240}, {960, 0, POPUP_VEL, 90}}},
        {"paste",
         true,
         0,
         {{0, 0, POPUP_ON, 240},
          {480, 0, POPUP_ON, 240},
          {480, 0, POPUP_KEY, 0x5000},
          {960, 0, POPUP_ON, 240},
          {1440, 0, POPUP_VEL, 90}}},
        {"insert paste",
         true,
         1,
         {{0, 0, POPUP_ON, 240},
          {480, 0, POPUP_ON, 240},
          {480, 0, POPUP_KEY, 0x5000},
          {960, 0, POPUP_ON, 240},
          {960, 0, POPUP_KEY, 0x5000},
          {1440, 0, POPUP_ON, 240},
          {1920, 0, POPUP_VEL, 90}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list()->clear_events();
        put(song);
        // The clipboard holds the note at 480 with its key, as a copy of [480, 960) gives.
        if_Selection_Set(480, 960);
        Edit_Copy(480, 960, nullptr);
        open(c.empty);
        choose(c.row);
        EXPECT_EQ(sorted_unit(list(), 0), c.after);
    }
    // The copy took the kinds of the ticked boxes: without the key box, the note alone.
    list()->clear_events();
    put(song);
    place(k_copier, 500, 100);
    ASSERT_TRUE(if_Copier_HitBox(520, 100 + 24 + 12 + 5, nullptr));
    open(false);
    choose(0);
    ASSERT_NE(Clipboard_Get(), nullptr);
    EXPECT_EQ(events_of(Clipboard_Get()), (Events{{0, 0, POPUP_ON, 240}}));
    // A cut ticks every box again.
    open(false);
    choose(1);
    EXPECT_EQ(if_Copier_GetFlags() & 0x1FF, 0x1FFu);
}

// Item 7 transposes (its dialog in mode 0: 12 keys up moves the key at 480 by 3072), item 8
// opens the scope; the press the dialog took leaves nothing held.
TEST_F(EditItems, TheTwoDialogItemsLeaveNothingHeld) {
    constexpr int k_value_field = 1130;
    const struct {
        bool empty;
        int row;
        const char* dialog;
        int32_t key_after;
    } cases[] = {{false, 4, "DLG_EVENTVOLUME", 0x5000 + 12 * 256},
                 {false, 5, "DLG_SCOPE", 0x5000 + 12 * 256},
                 {true, 2, "DLG_SCOPE", 0x5000 + 12 * 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        opened.clear();
        script(c.dialog, 1, [&](rzpWindow* d) {
            if (std::string(c.dialog) == "DLG_EVENTVOLUME")
                rzp_control_set_int(rzp_dlg_item(d, k_value_field), 12);
        });
        open(c.empty);
        const qoFRect r = if_EditMenu_GetRect();
        left_down(r.left + 30, r.top + 8 + 16.0f * static_cast<float>(c.row) + 4);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].name, c.dialog);
        EXPECT_EQ(opened[0].param, 0) << "the event volume's mode 0: transpose";
        int32_t key = -1;
        for (const Ev& e : events_of(list()))
            if (std::get<2>(e) == POPUP_KEY) key = std::get<3>(e);
        EXPECT_EQ(key, c.key_after);
        EXPECT_TRUE(input_clear());
        EXPECT_TRUE(mouse().idle());
        left_up(r.left + 30, r.top + 8 + 16.0f * static_cast<float>(c.row) + 4);
    }
}

TEST_F(EditItems, WhileASongPlaysOnlyCopyingAndTheDialogsAreOffered) {
    const std::vector<Ev> song = sorted_unit(list(), 0);
    start_playing();
    place(k_copier, 500, 100);
    for (const auto& [empty, row] : {std::pair{false, 1}, {false, 2}, {false, 3}, {true, 0}, {true, 1}}) {
        SCOPED_TRACE(testing::Message() << (empty ? "empty, row " : "row ") << row);
        if_Copier_CheckAll();
        ASSERT_TRUE(if_Copier_HitBox(520, 100 + 24 + 5, nullptr));
        Edit_Copy(0, 480, nullptr);
        Undo_Clear();
        open(empty);
        choose(row);
        EXPECT_EQ(sorted_unit(list(), 0), song);
        EXPECT_TRUE(Undo_IsEmpty());
        // The cut's boxes stay as they were too.
        EXPECT_EQ(if_Copier_GetFlags() & 1u, 0u);
    }
    // Copying only reads the song: it still copies.
    open(false);
    choose(0);
    EXPECT_EQ(events_of(Clipboard_Get()), (std::vector<Ev>{{0, 0, POPUP_KEY, 0x5000}}));
}

} // namespace
} // namespace rztest
