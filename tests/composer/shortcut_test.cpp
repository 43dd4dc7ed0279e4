// The keyboard and the wheel, rule by rule: the Ctrl letters (only the first pressed acts; none
// while a song plays), a save that clears the keys so that no later rule fires, a copy that
// lets the frame go on to the mouse, the time view stepped by Left and Right, the tabs on F1 to
// F3, the roll stepped by Up and Down, and the wheel with Ctrl (zoom), Shift (time) or alone.
#include <filesystem>
#include <fstream>

#include "composer/edit.h"
#include "composer/ui/shortcut.h"
#include "composer/undo.h"
#include "composer/ui/copier.h"
#include "composer/ui/mouse.h"
#include "composer/ui/popups.h"
#include "composer/ui/scale.h"
#include "composer/ui/selection.h"
#include "composer/ui/tab.h"
#include "engine/master.h"
#include "framework/base/path.h"
#include "framework/ui/path_dialog.h"
#include "panels_fixture.h"
#include "read_back.h"

namespace rztest {
namespace {

constexpr int SHORTCUT_ON = rznaEVENTKIND_ON, SHORTCUT_KEY = rznaEVENTKIND_KEY;
constexpr int VK_A = 0x41, VK_C = 0x43, VK_S = 0x53, VK_V = 0x56, VK_X = 0x58, VK_Y = 0x59, VK_Z = 0x5A;
constexpr int VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72;

class Shortcut : public PanelsTest {
  protected:
    void SetUp() override {
        PanelsTest::SetUp();
        put({{0, 0, SHORTCUT_ON, 240}, {480, 0, SHORTCUT_ON, 240}, {480, 0, SHORTCUT_KEY, 0x5000}});
        Undo_Clear();
        if_Selection_Set(480, 960);
        // The bars learn their lengths and become ready for the wheel.
        at(400, 300);
    }
    // The keys go down (and come up again after the frame); the procedure's answer.
    bool press(std::initializer_list<int> held, std::initializer_list<int> pressed) {
        for (const int k : held)
            key(k, true);
        for (const int k : pressed)
            key(k, true);
        input_update();
        const bool changed = if_Shortcut_Proc(nullptr);
        for (const int k : pressed)
            key(k, false);
        for (const int k : held)
            key(k, false);
        input_update();
        return changed;
    }
    bool wheel(int delta, std::initializer_list<int> held = {}) {
        for (const int k : held)
            key(k, true);
        input_wheel_message(nullptr, WM_MOUSEWHEEL,
                            static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
        input_update();
        const bool changed = if_Shortcut_Proc(nullptr);
        for (const int k : held)
            key(k, false);
        input_update();
        return changed;
    }
};

TEST_F(Shortcut, EachCtrlLetterRunsItsCommand) {
    const std::vector<Ev> song = sorted_unit(list(), 0);
    // Ctrl+A: every measure selected (8 measures of 4 beats of 480 clocks), the edit popup gone.
    if_EditMenu_Open(300, 89, true);
    EXPECT_TRUE(press({VK_CONTROL}, {VK_A}));
    int32_t start = -1, end = -1;
    if_Selection_Get(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 15360);
    EXPECT_FALSE(if_EditMenu_IsOpen());
    // Ctrl+C copies with the copier's kinds and goes on.
    if_Selection_Set(480, 960);
    place(k_copier, 500, 100);
    ASSERT_TRUE(if_Copier_HitBox(520, 100 + 24 + 12 + 5, nullptr)); // no keys
    if_EditMenu_Open(300, 89, true);
    EXPECT_FALSE(press({VK_CONTROL}, {VK_C}));
    EXPECT_FALSE(if_EditMenu_IsOpen());
    EXPECT_EQ(events_of(Clipboard_Get()), (std::vector<Ev>{{0, 0, SHORTCUT_ON, 240}}));
    // Ctrl+V pastes once at the selection's start with those kinds.
    if_Selection_Set(1920, 1920);
    EXPECT_TRUE(press({VK_CONTROL}, {VK_V}));
    EXPECT_EQ(sorted_unit(list(), 0), (std::vector<Ev>{{0, 0, SHORTCUT_ON, 240},
                                                       {480, 0, SHORTCUT_ON, 240},
                                                       {480, 0, SHORTCUT_KEY, 0x5000},
                                                       {1920, 0, SHORTCUT_ON, 240}}));
    // Ctrl+Z undoes it, Ctrl+Y does it again.
    EXPECT_TRUE(press({VK_CONTROL}, {VK_Z}));
    EXPECT_EQ(sorted_unit(list(), 0), song);
    EXPECT_TRUE(press({VK_CONTROL}, {VK_Y}));
    EXPECT_EQ(sorted_unit(list(), 0).size(), 4u);
    EXPECT_TRUE(press({VK_CONTROL}, {VK_Z}));
    // Ctrl+X ticks every box and cuts the selection (later events move left).
    if_Selection_Set(480, 960);
    EXPECT_TRUE(press({VK_CONTROL}, {VK_X}));
    EXPECT_EQ(if_Copier_GetFlags() & 0x1FF, 0x1FFu);
    EXPECT_EQ(sorted_unit(list(), 0), (std::vector<Ev>{{0, 0, SHORTCUT_ON, 240}}));
    // The letters alone do nothing.
    EXPECT_FALSE(press({}, {VK_Z}));
    EXPECT_EQ(sorted_unit(list(), 0), (std::vector<Ev>{{0, 0, SHORTCUT_ON, 240}}));
}

TEST_F(Shortcut, OnlyTheFirstLetterPressedActs) {
    const struct {
        const char* what;
        std::initializer_list<int> keys;
        bool selected_all;
        bool pasted;
    } cases[] = {
        {"A before V", {VK_V, VK_A}, true, false},
        {"V before X", {VK_X, VK_V}, false, true},
        {"Y before A", {VK_A, VK_Y}, false, false},
    };
    Edit_Copy(480, 960, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list()->clear_events();
        put({{0, 0, SHORTCUT_ON, 240}});
        if_Selection_Set(1920, 1920);
        press({VK_CONTROL}, c.keys);
        int32_t start = -1, end = -1;
        if_Selection_Get(&start, &end);
        EXPECT_EQ(end == 15360, c.selected_all);
        EXPECT_EQ(sorted_unit(list(), 0).size(), c.pasted ? 3u : 1u);
    }
}

TEST_F(Shortcut, CtrlSSavesClearsTheKeysAndNoLaterRuleFires) {
    qoPathDialog save;
    ASSERT_TRUE(save.init(qoPATHDLG_SAVE, nullptr, nullptr, u"rzkop", u"test-save", u"save", nullptr));
    const std::u16string path = (dir / "song.rzkop").u16string();
    // Without a memory folder the path is kept but not remembered.
    save.set_path(path.c_str());
    char16_t kept[qoPath_buffer] = {};
    ASSERT_TRUE(save.get_path(kept, qoPath_buffer));
    g_composer.dialogs[DLG_PROJECT_SAVE] = &save;
    mark_.set();
    scrl_time.set_offset(480);
    // Left is pressed in the same frame: the save cleared it.
    EXPECT_FALSE(press({VK_CONTROL}, {VK_S, VK_LEFT}));
    g_composer.dialogs[DLG_PROJECT_SAVE] = nullptr;
    EXPECT_TRUE(std::filesystem::exists(dir / "song.rzkop"));
    EXPECT_FALSE(mark_.is_set());
    EXPECT_EQ(scrl_time.get_offset(), 480);
    // Read back, the file holds the song.
    rznaService fresh(io_read, io_write, io_seek, io_pos);
    ASSERT_TRUE(rztest::read_back(dir / "song.rzkop", &fresh));
    EXPECT_EQ(sorted_unit(fresh.evelist, 0), sorted_unit(list(), 0));
}

TEST_F(Shortcut, CtrlCLetsTheFrameGoOnToTheMouse) {
    // A press on the copier's switch button in the frame Ctrl+C is pressed in: both act.
    show(k_copier, false);
    key(VK_CONTROL, true);
    key(VK_C, true);
    left_down(328 + 400, 12);
    key(VK_C, false);
    key(VK_CONTROL, false);
    EXPECT_TRUE(if_Copier_IsVisible());
    EXPECT_EQ(events_of(Clipboard_Get()).size(), 2u);
    left_up(328 + 400, 12);
    // Ctrl+A changes the view: that frame leaves the mouse alone.
    key(VK_CONTROL, true);
    key(VK_A, true);
    left_down(328 + 400, 12);
    key(VK_A, false);
    key(VK_CONTROL, false);
    EXPECT_TRUE(if_Copier_IsVisible());
    left_up(328 + 400, 12);
}

TEST_F(Shortcut, WhileASongPlaysTheCtrlLettersDoNothingButTheOtherRulesAct) {
    Edit_Clear(480, 960);
    ASSERT_FALSE(Undo_IsEmpty());
    const std::vector<Ev> cleared = sorted_unit(list(), 0);
    start_playing();
    EXPECT_FALSE(press({VK_CONTROL}, {VK_Z}));
    EXPECT_EQ(sorted_unit(list(), 0), cleared);
    EXPECT_FALSE(press({VK_CONTROL}, {VK_A}));
    int32_t start = -1, end = -1;
    if_Selection_Get(&start, &end);
    EXPECT_EQ(end, 960);
    // Left, the tabs and the wheel still act (Ctrl held or not).
    scrl_time.set_offset(480);
    EXPECT_TRUE(press({VK_CONTROL}, {VK_Z, VK_LEFT}));
    EXPECT_EQ(scrl_time.get_offset(), 432);
    EXPECT_TRUE(press({}, {VK_F1}));
    EXPECT_EQ(if_Tab_GetMode(), 0);
    EXPECT_TRUE(press({}, {VK_F3}));
    EXPECT_TRUE(wheel(-120, {VK_CONTROL}));
    EXPECT_EQ(if_Scale_GetZoomIndex(), 2);
}

TEST_F(Shortcut, LeftRightFunctionKeysAndTheRollsArrows) {
    struct Case {
        const char* what;
        int tab;
        int vk;
        bool changed;
        int32_t time, keyboard;
        int tab_after;
    };
    // From a time offset of 480 and a roll offset of 400 (steps of 48 and 16).
    const Case cases[] = {
        {"Left", 2, VK_LEFT, true, 432, 400, 2},
        {"Right", 2, VK_RIGHT, true, 528, 400, 2},
        {"Up", 2, VK_UP, true, 480, 384, 2},
        {"Down", 2, VK_DOWN, true, 480, 416, 2},
        {"Up, unit tab", 1, VK_UP, false, 480, 400, 1},
        {"F1", 2, VK_F1, true, 480, 400, 0},
        {"F2", 0, VK_F2, true, 480, 400, 1},
        {"F3", 1, VK_F3, true, 480, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if_Tab_SetMode(c.tab);
        layout();
        scrl_time.set_offset(480);
        scrl_keyboard.set_offset(400);
        EXPECT_EQ(press({}, {c.vk}), c.changed);
        EXPECT_EQ(scrl_time.get_offset(), c.time);
        // The keyboard tab scrolls the roll to the current unit's key itself.
        if (c.keyboard >= 0) {
            EXPECT_EQ(scrl_keyboard.get_offset(), c.keyboard);
        }
        EXPECT_EQ(if_Tab_GetMode(), c.tab_after);
    }
    if_Tab_SetMode(2);
    scrl_time.set_offset(0);
    EXPECT_TRUE(press({}, {VK_LEFT}));
    EXPECT_EQ(scrl_time.get_offset(), 0);
}

TEST_F(Shortcut, TheWheelZoomsWithCtrlScrollsTimeWithShiftAndTheBarsAlone) {
    struct Case {
        const char* what;
        int tab;
        int delta;
        std::initializer_list<int> held;
        bool changed;
        int zoom;
        int32_t time, keyboard;
    };
    // From zoom index 1 (48 dots a beat), a time offset of 480 and a roll offset of 400.
    const Case cases[] = {
        {"away, Ctrl: out", 2, 120, {VK_CONTROL}, true, 0, 240, 400},
        {"toward, Ctrl: in", 2, -120, {VK_CONTROL}, true, 2, 960, 400},
        {"Ctrl, voice tab", 0, 120, {VK_CONTROL}, false, 1, 480, 400},
        {"away, Shift: back", 2, 120, {VK_SHIFT}, true, 1, 432, 400},
        {"toward, Shift: on", 2, -120, {VK_SHIFT}, true, 1, 528, 400},
        {"away: up", 2, 120, {}, true, 1, 480, 384},
        {"toward: down", 2, -120, {}, true, 1, 480, 416},
        {"no turn", 2, 0, {}, false, 1, 480, 400},
        {"no turn, Ctrl", 2, 0, {VK_CONTROL}, false, 1, 480, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if_Tab_SetMode(c.tab);
        if_Scale_SetZoomIndex(1);
        layout();
        at(400, 300);
        scrl_time.set_offset(480);
        scrl_keyboard.set_offset(400);
        EXPECT_EQ(wheel(c.delta, c.held), c.changed);
        EXPECT_EQ(if_Scale_GetZoomIndex(), c.zoom);
        EXPECT_EQ(scrl_time.get_offset(), c.time);
        EXPECT_EQ(scrl_keyboard.get_offset(), c.keyboard);
    }
    if_Tab_SetMode(2);
    if_Scale_SetZoomIndex(1);
}

} // namespace
} // namespace rztest
