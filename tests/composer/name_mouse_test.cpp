// The name columns under the mouse and the arrow keys, as the window drives them frame by frame:
// painting the operated and played flags over several names, a Shift range, moves beyond either
// end of the list (scrolling it), both buttons cancelling a move, the arrow keys stepping and
// previewing until released, presses while a song plays, and the popups on a right release.
#include <string>

#include "composer/ui/name_mouse.h"
#include "composer/ui/unit_list.h"
#include "composer/ui/woice_list.h"
#include "composer/ui/mouse.h"
#include "composer/ui/popups.h"
#include "composer/ui/tab.h"
#include "engine/unit.h"
#include "framework/sound/player.h"
#include "mouse_fixture.h"
#include "queued_orders.h"

namespace rztest {
namespace {

// 800 × 600 without the track: the unit column from (0, 96) to (144, 584), 16 dots a row; the
// names from x 32, the played switch from x 16.
constexpr float k_name_x = 60, k_switch_x = 20;

class NameMouse : public MouseFixture {
  protected:
    void SetUp() override {
        MouseFixture::SetUp();
        if_Tab_SetMode(1);
        layout();
    }
    void TearDown() override {
        if_Tab_SetMode(2);
        MouseFixture::TearDown();
    }
    // n units named u0, u1 ..., none operated, unit 0 current, all played.
    void units(int n) {
        add_units(n - song()->unit_num());
        for (int i = 0; i < n; ++i) {
            const std::string name = "u" + std::to_string(i);
            ASSERT_TRUE(song()->unit_get_writable(i)->set_name(name.c_str(), static_cast<int>(name.size())));
            song()->unit_get_writable(i)->set_played(true);
        }
        song()->unit_set_operated_all(false);
        Unit_Select(0, false);
        scrl_unit.set_offset(0);
        layout();
    }
    std::string names() {
        std::string out;
        for (int i = 0; i < song()->unit_num(); ++i)
            out += std::string(song()->unit_get(i)->get_name(nullptr)) + " ";
        return out;
    }
    std::string woice_names() {
        std::string out;
        for (int i = 0; i < song()->woice_num(); ++i)
            out += woice_name(i) + " ";
        return out;
    }
    std::string flags(bool played) {
        std::string out;
        for (int i = 0; i < song()->unit_num(); ++i) {
            const rznaUnit* u = song()->unit_get(i);
            out += (played ? u->is_played() : u->is_operated()) ? '1' : '0';
        }
        return out;
    }
    // The centre of row i of a column scrolled by offset.
    static float row_y(int i, int offset = 0) { return 96.0f + 16.0f * static_cast<float>(i) + 8 - offset; }
    // The preview orders queued since the last forget_orders.
    std::vector<VoiceOrder> orders() { return queued_orders(*player_); }
    std::vector<int> order_types() { return rztest::order_types(orders()); }
    void forget_orders() { take_queued_orders(*player_); }
};

TEST_F(NameMouse, CtrlPaintsTheFirstNamesNewOperatedFlagOverTheOthersUntilReleasedAnywhere) {
    struct Case {
        std::string before;
        int first, last;
        std::string after;
    };
    for (const Case& c :
         {Case{"00000", 1, 3, "01110"}, Case{"11011", 1, 4, "10000"}, Case{"00110", 2, 0, "00010"}}) {
        SCOPED_TRACE(c.before);
        units(5);
        for (int i = 0; i < 5; ++i)
            song()->unit_get_writable(i)->set_operated(c.before[static_cast<size_t>(i)] == '1');
        key(VK_CONTROL, true);
        left_down(k_name_x, row_y(c.first));
        key(VK_CONTROL, false); // only the press needs it
        const int step = c.last >= c.first ? 1 : -1;
        for (int r = c.first; r != c.last + step; r += step)
            at(k_name_x, row_y(r));
        // Out of the column: nothing more is painted, and the release there ends it.
        at(400, row_y(4));
        left_up(400, row_y(4));
        EXPECT_TRUE(mouse().idle());
        EXPECT_EQ(flags(false), c.after);
        at(k_name_x, row_y(4));
        EXPECT_EQ(flags(false), c.after);
    }
}

TEST_F(NameMouse, ThePlayedSwitchPaintsOverTheNamesUntilTheRightButtonEndsIt) {
    units(5);
    song()->unit_get_writable(2)->set_played(false);
    left_down(k_switch_x, row_y(1));
    EXPECT_EQ(flags(true), "10011");
    at(k_switch_x, row_y(3));
    at(k_name_x, row_y(4)); // anywhere on the row
    EXPECT_EQ(flags(true), "10000");
    right_down(k_name_x, row_y(0));
    EXPECT_TRUE(mouse().idle());
    EXPECT_EQ(flags(true), "10000");
    right_up(k_name_x, row_y(0));
    left_up(k_name_x, row_y(0));
    // The current unit did not change: the switch only switches.
    EXPECT_EQ(Unit_GetCurrent(), 0);
}

TEST_F(NameMouse, ShiftMakesTheUnitsFromTheCurrentOneToTheClickedOneTheTargets) {
    struct Case {
        int current, clicked;
        std::string operated;
    };
    for (const Case& c : {Case{1, 3, "011100"}, Case{4, 2, "001110"}, Case{2, 2, "001000"}}) {
        SCOPED_TRACE(testing::Message() << c.current << " to " << c.clicked);
        units(6);
        song()->unit_get_writable(5)->set_operated(true); // cleared by the range
        Unit_Select(c.current, false);
        key(VK_SHIFT, true);
        left_click(k_name_x, row_y(c.clicked));
        key(VK_SHIFT, false);
        at(k_name_x, row_y(c.clicked));
        EXPECT_EQ(flags(false), c.operated);
        EXPECT_EQ(Unit_GetCurrent(), c.clicked);
        EXPECT_TRUE(mouse().idle());
    }
}

TEST_F(NameMouse, AUnitMovedAboveTheFirstRowOrBelowTheLastGoesToEitherEnd) {
    units(5);
    left_down(k_name_x, row_y(3));
    at(k_name_x, row_y(1));
    at(k_name_x, 60); // above the column
    EXPECT_EQ(mouse().target_row, 0);
    left_up(k_name_x, 60);
    EXPECT_EQ(names(), "u3 u0 u1 u2 u4 ");
    EXPECT_EQ(Unit_GetCurrent(), 0);

    // 40 units: 30 rows show; below the column the list scrolls a row every third frame until
    // the last row comes into view.
    units(40);
    left_down(k_name_x, row_y(0));
    for (int frame = 0; frame < 40; ++frame)
        at(k_name_x, 595);
    EXPECT_EQ(scrl_unit.get_offset(), 40 * 16 - 488);
    EXPECT_EQ(mouse().target_row, 39);
    left_up(k_name_x, 595);
    const std::string moved = names();
    EXPECT_EQ(moved.substr(0, 6), "u1 u2 ");
    EXPECT_EQ(moved.substr(moved.size() - 8), " u39 u0 ");
    EXPECT_EQ(Unit_GetCurrent(), 39);
}

TEST_F(NameMouse, AMoveShowsTheInsertionBarAndTheDraggedName) {
    units(5);
    left_down(k_name_x, row_y(1));
    at(k_name_x, row_y(3));
    const qoFRect bar{384, 208, 512, 224};
    std::vector<DrawCall> shown;
    for (const DrawCall& c : log_.calls)
        if (c.kind == 'p' && ((c.surface == 3 && same(c.rect, bar)) || c.surface == 30)) shown.push_back(c);
    // After the names (each from its own row), the bar at the target row and unit 1's name.
    ASSERT_GE(shown.size(), 2u);
    const DrawCall& b = shown[shown.size() - 2];
    const DrawCall& n = shown.back();
    EXPECT_TRUE(same(b.rect, bar));
    EXPECT_EQ(b.x, 16);
    EXPECT_EQ(b.y, 96 + 48);
    EXPECT_TRUE(same(n.rect, {0, 16, 112, 30}));
    EXPECT_EQ(n.x, 144);
    EXPECT_EQ(n.y, 96 + 48 + 2);
    left_up(k_name_x, row_y(3));
}

TEST_F(NameMouse, BothButtonsCancelAMove) {
    units(5);
    add_wav_woices({"a"});
    forget_orders();
    left_down(k_name_x, row_y(2));
    at(k_name_x, row_y(4));
    right_down(k_name_x, row_y(4));
    EXPECT_TRUE(mouse().idle());
    left_up(k_name_x, row_y(4));
    right_up(k_name_x, row_y(4));
    EXPECT_EQ(names(), "u0 u1 u2 u3 u4 ");
    EXPECT_EQ(Unit_GetCurrent(), 2);
    // The press played unit 2; the cancel stopped it.
    EXPECT_EQ(order_types(), (std::vector<int>{VoiceOrder::TYPE_NEW, VoiceOrder::TYPE_STOP}));

    // The voice list: the right button alone cancels.
    add_wav_woices({"b", "c"});
    if_Tab_SetMode(0);
    layout();
    left_down(k_name_x, row_y(0));
    at(k_name_x, row_y(2));
    right_down(k_name_x, row_y(2));
    EXPECT_TRUE(mouse().idle());
    left_up(k_name_x, row_y(2));
    right_up(k_name_x, row_y(2));
    EXPECT_EQ(woice_names(), "a b c ");
}

TEST_F(NameMouse, AVoiceMovedBeyondEitherEndGoesThere) {
    if_Tab_SetMode(0);
    add_wav_woices({"a", "b", "c", "d"});
    layout();
    left_down(k_name_x, row_y(1));
    at(k_name_x, 580); // far below the last voice, inside the column
    left_up(k_name_x, 580);
    EXPECT_EQ(woice_names(), "a c d b ");
    EXPECT_EQ(Woice_GetCurrent(), 3);
    left_down(k_name_x, row_y(2));
    at(k_name_x, 50);
    left_up(k_name_x, 50);
    EXPECT_EQ(woice_names(), "d a c b ");
    EXPECT_EQ(Woice_GetCurrent(), 0);
}

TEST_F(NameMouse, DownInTheVoiceListPlaysTheNextVoiceUntilReleased) {
    if_Tab_SetMode(0);
    add_wav_woices({"a", "b", "c"});
    Woice_SetCurrent(0);
    layout();
    forget_orders();
    key(VK_DOWN, true);
    at(400, 300);
    EXPECT_EQ(Woice_GetCurrent(), 1);
    at(400, 300);
    at(400, 300);
    EXPECT_EQ(order_types(), (std::vector<int>{VoiceOrder::TYPE_NEW}));
    EXPECT_EQ(orders()[0].woice, song()->woice_get(1));
    key(VK_DOWN, false);
    at(400, 300);
    EXPECT_EQ(order_types(), (std::vector<int>{VoiceOrder::TYPE_NEW, VoiceOrder::TYPE_STOP}));
    EXPECT_TRUE(mouse().idle());
    // Up at the first voice stays there and plays it.
    Woice_SetCurrent(0);
    key(VK_UP, true);
    at(400, 300);
    key(VK_UP, false);
    at(400, 300);
    EXPECT_EQ(Woice_GetCurrent(), 0);
    EXPECT_EQ(orders().size(), 4u);
}

TEST_F(NameMouse, TheArrowKeysStepUnitsInTheUnitsTabThePageKeysInBoth) {
    struct Case {
        int mode, vk;
        int current;
    };
    for (const Case c : {Case{1, VK_DOWN, 3}, Case{1, VK_UP, 1}, Case{1, VK_NEXT, 3}, Case{1, VK_PRIOR, 1},
                         Case{2, VK_NEXT, 3}, Case{2, VK_PRIOR, 1}, Case{2, VK_DOWN, 2}, Case{2, VK_UP, 2}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.vk);
        units(5);
        if_Tab_SetMode(c.mode);
        Unit_Select(2, false);
        layout();
        key(c.vk, true);
        at(400, 300);
        key(c.vk, false);
        at(400, 300);
        EXPECT_EQ(Unit_GetCurrent(), c.current);
        EXPECT_TRUE(mouse().idle());
    }
}

TEST_F(NameMouse, WhileASongPlaysAClickChoosesWithoutPlayingOrMoving) {
    units(5);
    add_wav_woices({"a"});
    if_Mouse_SetPlayingOverride(1);
    forget_orders();
    left_down(k_name_x, row_y(3));
    EXPECT_EQ(Unit_GetCurrent(), 3);
    EXPECT_TRUE(mouse().idle());
    at(k_name_x, row_y(0));
    left_up(k_name_x, row_y(0));
    EXPECT_EQ(names(), "u0 u1 u2 u3 u4 ");
    // The played switch still works.
    left_click(k_switch_x, row_y(1));
    EXPECT_EQ(flags(true), "10111");
    if_Tab_SetMode(0);
    layout();
    left_click(k_name_x, row_y(0));
    EXPECT_EQ(Woice_GetCurrent(), 0);
    EXPECT_TRUE(orders().empty());
    if_Mouse_SetPlayingOverride(0);
}

TEST_F(NameMouse, TheRightReleaseOpensThePopupAtTheName) {
    units(5);
    right_down(k_name_x, row_y(2));
    EXPECT_EQ(Unit_GetCurrent(), 2);
    EXPECT_FALSE(if_UnitMenu_IsOpen());
    at(300, 300); // the release counts wherever it comes
    right_up(300, 300);
    ASSERT_TRUE(if_UnitMenu_IsOpen());
    EXPECT_EQ(if_UnitMenu_GetUnit(), 2);
    EXPECT_FALSE(if_UnitMenu_IsUpward());
    // Below the name's row (96 + 32), the tab pointing up at it.
    EXPECT_TRUE(same(if_UnitMenu_GetRect(), {16, 96 + 32 + 16, 16 + 128, 96 + 32 + 16 + 48}));
    // A press on another name is outside the popup and its margin: it closes, and with both
    // buttons no popup opens again.
    right_down(k_name_x, row_y(1));
    EXPECT_FALSE(if_UnitMenu_IsOpen());
    left_down(k_name_x, row_y(1));
    left_up(k_name_x, row_y(1));
    right_up(k_name_x, row_y(1));
    EXPECT_FALSE(if_UnitMenu_IsOpen());

    if_Tab_SetMode(0);
    add_wav_woices({"a", "b"});
    layout();
    right_down(k_name_x, row_y(1));
    right_up(k_name_x, row_y(1));
    ASSERT_TRUE(if_WoiceMenu_IsOpen());
    EXPECT_EQ(if_WoiceMenu_GetWoice(), 1);
    EXPECT_TRUE(same(if_WoiceMenu_GetRect(), {16, 96 + 16 + 16, 16 + 128, 96 + 16 + 16 + 80}));
    EXPECT_EQ(Woice_GetCurrent(), 1);
}

} // namespace
} // namespace rztest

namespace rztest {
namespace {

TEST_F(NameMouse, LosingTheFocusCallsAMoveOffAndSilencesItsPreview) {
    units(5);
    add_wav_woices({"a", "b", "c"});
    struct Case {
        const char* what;
        int mode;
        bool key;
    };
    for (const Case& c : {Case{"a unit's name moved", 1, false}, Case{"a voice's name moved", 0, false},
                          Case{"a voice chosen with Down", 0, true}}) {
        SCOPED_TRACE(c.what);
        if_Tab_SetMode(c.mode);
        Woice_SetCurrent(0);
        layout();
        forget_orders();
        if (c.key) {
            key(VK_DOWN, true);
            at(400, 300);
        } else {
            left_down(k_name_x, row_y(0));
            at(k_name_x, row_y(2));
        }
        ASSERT_FALSE(mouse().idle());
        MainWndProc(nullptr, WM_ACTIVATE, WA_INACTIVE, 0, nullptr);
        EXPECT_TRUE(mouse().idle());
        message(WM_LBUTTONUP);
        key(VK_DOWN, false);
        at(k_name_x, row_y(2));
        EXPECT_EQ(names(), "u0 u1 u2 u3 u4 ");
        EXPECT_EQ(woice_names(), "a b c ");
        EXPECT_EQ(order_types(), (std::vector<int>{VoiceOrder::TYPE_NEW, VoiceOrder::TYPE_STOP}));
    }
}

} // namespace
} // namespace rztest
