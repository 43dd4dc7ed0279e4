// The dispatcher's gesture and its ways out: every half-done gesture is called off the same
// way whether both buttons are held or the window loses the focus (nothing edited, a moved
// panel back in place, a pressed play button let go, the chooser closed without a choice, the
// preview silent), and the buttons let go afterwards do nothing more.
#include <algorithm>
#include <functional>

#include "composer/app.h"
#include "composer/ui/copier.h"
#include "composer/ui/effector.h"
#include "composer/ui/group_popup.h"
#include "composer/ui/keypad.h"
#include "composer/ui/mouse.h"
#include "composer/ui/player_panel.h"
#include "composer/ui/popups.h"
#include "composer/ui/projector.h"
#include "composer/ui/scale.h"
#include "composer/ui/selection.h"
#include "composer/ui/value_track.h"
#include "panel_fixture.h"
#include "queued_orders.h"

namespace {

using rztest::Ev;

// Both scrolls start at zero and there is one voice, so the screen points the gestures use fall on
// fixed cells and rows.
class Gesture : public rztest::Panel {
  protected:
    void SetUp() override {
        Panel::SetUp();
        scrl_keyboard.set_offset(0);
        scrl_time.set_offset(0);
        add_wav_woices({"a"});
    }
    // Rows are 16 high starting at y = 120, plus 5 to land inside the row. For example, row 10 is
    // at 120 + 160 + 5 = 285.
    static float row_y(int row) { return 120.0f + 16.0f * static_cast<float>(row) + 5; }

    // Every preview voice a gesture started has been told to stop.
    bool previews_silent() {
        // True when each TYPE_NEW order in the queue has a TYPE_STOP with the same id anywhere in
        // it; with no TYPE_NEW orders, true.
        const std::vector<VoiceOrder> orders = rztest::queued_orders(*player_);
        for (const VoiceOrder& o : orders) {
            if (o.type != VoiceOrder::TYPE_NEW) continue;
            const bool stopped = std::any_of(orders.begin(), orders.end(), [&](const VoiceOrder& s) {
                return s.type == VoiceOrder::TYPE_STOP && s.id == o.id;
            });
            if (!stopped) return false;
        }
        return true;
    }
    // The loop empties the queue before each gesture, so this counts only that gesture's starts.
    int previews_started() {
        const std::vector<VoiceOrder> orders = rztest::queued_orders(*player_);
        return static_cast<int>(std::count_if(orders.begin(), orders.end(), [](const VoiceOrder& o) {
            return o.type == VoiceOrder::TYPE_NEW;
        }));
    }
};

// Where the floating panels are put, clear of the areas the gestures use.
struct PanelAt {
    // Accessors of one floating panel and the place it is moved to. The drag cases press inside
    // that place; for example, the copier placed at 400,100 is pressed at 460,120.
    void (*get)(float*, float*);
    void (*move)(float, float);
    bool (*visible)();
    void (*toggle)();
    float x, y;
};
// The drag cases press the projector at 450,350 and the effector at 520,450, inside these places.
const PanelAt k_panels[] = {
    {if_Copier_GetPosition, if_Copier_Move, if_Copier_IsVisible, if_Copier_Toggle, 400, 100},
    {if_Projector_GetPosition, if_Projector_Move, if_Projector_IsVisible, if_Projector_Toggle, 400, 300},
    {if_Effector_GetPosition, if_Effector_Move, if_Effector_IsVisible, if_Effector_Toggle, 500, 430},
};

// Toggles only a hidden panel and then moves it, so each pass starts with all three shown at their
// places even after a drag moved one.
void show_panels() {
    for (const PanelAt& p : k_panels) {
        if (!p.visible()) p.toggle();
        p.move(p.x, p.y);
    }
}

// How a gesture is called off.
enum class WayOut { both_buttons, focus_lost };

struct HalfDone {
    const char* what;
    // Starts the gesture and leaves it running.
    std::function<void()> start;
    // The pointer where the gesture was left.
    float x, y;
    // Whether the gesture must have started a preview voice before it is called off.
    bool previews;
};

TEST_F(Gesture, AHalfDoneGestureIsCalledOffAlikeByBothButtonsAndByTheLostFocus) {
    const HalfDone gestures[] = {
        {"a note drawn over the roll",
         [this] {
             left_down(cell_x(2), row_y(10));
             at(cell_x(6), row_y(10));
         },
         cell_x(6), row_y(10), true},
        {"notes erased over the roll",
         [this] {
             // The right button erases, which starts no preview.
             right_down(cell_x(1), row_y(10));
             at(cell_x(6), row_y(10));
         },
         cell_x(6), row_y(10), false},
        {"a range drawn over the unit strip",
         [this] {
             // y = 100 lies above the first roll row, which starts at 120.
             left_down(cell_x(2), 100);
             at(cell_x(6), 100);
         },
         cell_x(6), 100, false},
        {"a key held in the key column",
         [this] {
             // x = 50 is in the key column; moving to row 12 while held changes the held key.
             left_down(50, row_y(10));
             at(50, row_y(12));
         },
         50, row_y(12), true},
        {"a voice being chosen on the value track",
         [this] {
             // The track is shown and laid out before its kind is chosen; going by the case names,
             // kinds 5, 6, 7 and 0 give the voice chooser, the group popup, the tuning keypad and
             // velocity drawing.
             if_KindSelect_ShowTrack(true);
             layout();
             if_KindSelect_SetKind(5);
             left_down(cell_x(2), 500);
             at(cell_x(2), 470);
         },
         cell_x(2), 470, true},
        {"a group being chosen on the value track",
         [this] {
             if_KindSelect_ShowTrack(true);
             layout();
             if_KindSelect_SetKind(6);
             left_down(cell_x(2), 500);
             at(cell_x(2), 470);
         },
         cell_x(2), 470, false},
        {"a key of the tuning keypad held",
         [this] {
             if_KindSelect_ShowTrack(true);
             layout();
             if_KindSelect_SetKind(7);
             left_click(cell_x(2), 500);
             // Key 5 lies under the point the keypad opened at.
             left_down(cell_x(2), 500);
         },
         cell_x(2), 500, false},
        {"a velocity drawn on the value track",
         [this] {
             if_KindSelect_ShowTrack(true);
             layout();
             if_KindSelect_SetKind(0);
             left_down(cell_x(2), 500);
             at(cell_x(5), 520);
         },
         cell_x(5), 520, true},
        {"a start mark dragged on the play range bar",
         [this] {
             at(0, 0); // the bar learns the song's length
             left_down(client_x(192 + 10), 66);
         },
         client_x(192 + 10), 66, false},
        {"a range dragged on the selection bar",
         [this] {
             left_down(cell_x(2), 80);
             at(cell_x(7), 80);
         },
         cell_x(7), 80, false},
        {"the player panel dragged by its body",
         [this] {
             left_down(150, 110);
             at(260, 170);
         },
         260, 170, false},
        {"the copier panel dragged by its body",
         [this] {
             left_down(460, 120);
             at(300, 300);
         },
         300, 300, false},
        {"the projector panel dragged by its body",
         [this] {
             left_down(450, 350);
             at(200, 200);
         },
         200, 200, false},
        {"the effector panel dragged by its body",
         [this] {
             left_down(520, 450);
             at(600, 300);
         },
         600, 300, false},
        {"a zoom being chosen from its popup",
         [this] {
             // Presses the zoom button, which opens its popup, then rests 24 + 20 + 32 + 5 = 81
             // down, over one of its entries.
             left_down(550, 36);
             at(530, 24 + 20 + 32 + 5);
         },
         530, 24 + 20 + 32 + 5, false},
        {"the play button held", [this] { left_down(230, 155); }, 230, 155, false},
        {"Space held",
         [this] {
             key(VK_SPACE, true);
             at(300, 300);
         },
         300, 300, false},
    };
    // Both ways out run over every gesture. Each pass first resets the song, history, track,
    // panels, play range, selection, keypad and zoom, so a leftover from the previous case cannot
    // pass for this one's outcome.
    for (const WayOut way : {WayOut::both_buttons, WayOut::focus_lost}) {
        for (const HalfDone& g : gestures) {
            SCOPED_TRACE(g.what);
            SCOPED_TRACE(way == WayOut::both_buttons ? "both buttons" : "focus lost");
            list()->clear_events();
            // One note with its velocity at 240 gives the gestures events they could change.
            put({{240, 0, rznaEVENTKIND_ON, 480}, {240, 0, rznaEVENTKIND_VELOCITY, 80}});
            Undo_Clear();
            if_KindSelect_ShowTrack(false);
            layout();
            if_Player_Move(100, 100);
            show_panels();
            if_PlayRange_Reset();
            if_Selection_Set(0, 0);
            if_TuneKeypad_Reset();
            if_Scale_SetZoomIndex(1);
            // Drops the orders queued so far, so the preview checks see only this gesture's
            // orders.
            rztest::take_queued_orders(*player_);
            const auto before = rztest::events_of(list());

            g.start();
            // A scale button's popup runs while the dispatcher idles: it waits for the release.
            ASSERT_TRUE(!mouse().idle() || if_ZoomPopup_IsOpen()) << "the gesture runs";
            // A gesture expected to preview must have started one, so the silence check below
            // proves a stop was really sent.
            EXPECT_EQ(previews_started() > 0, g.previews);
            if (way == WayOut::both_buttons) {
                // The other button pressed while one is held calls the gesture off; the move after
                // it at the same point must not revive it.
                message(WM_LBUTTONDOWN);
                message(WM_RBUTTONDOWN);
                at(g.x, g.y);
            } else {
                // WM_ACTIVATE with WA_INACTIVE is the window losing the focus.
                MainWndProc(nullptr, WM_ACTIVATE, WA_INACTIVE, 0, nullptr);
            }
            // Called off at once, before any button is let go.
            EXPECT_TRUE(mouse().idle());
            // Whatever is let go of afterwards, and wherever.
            message(WM_LBUTTONUP);
            message(WM_RBUTTONUP);
            key(VK_SPACE, false);
            at(g.x, g.y);
            at(g.x + 40, g.y);

            EXPECT_EQ(rztest::events_of(list()), before) << "nothing edited";
            EXPECT_TRUE(Undo_IsEmpty());
            EXPECT_TRUE(previews_silent());
            // Each of the 88 keys must read not pressed, including any the key-column gesture
            // held.
            for (int k = 0; k < 88; ++k)
                EXPECT_FALSE(if_Keys_IsPressed(k)) << "key " << k;
            float px = 0, py = 0;
            if_Player_GetPosition(&px, &py);
            // The player panel was moved to 100,100 at the start of the pass and is still there
            // even after its drag.
            EXPECT_EQ(px, 100.0f);
            EXPECT_EQ(py, 100.0f);
            EXPECT_EQ(if_Player_GetState(), PLAYER_STOPPED);
            // A called-off play button must not even try to start, which would show a box.
            EXPECT_TRUE(presenter.shown.empty()) << "no start was tried";
            EXPECT_EQ(if_PlayRange_GetStartMark(), -1);
            EXPECT_EQ(if_PlayRange_GetEnd(), -1);
            int32_t start = -1, end = -1;
            if_Selection_Get(&start, &end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 0);
            // A chooser or popup the press opened was closed without taking its choice, and
            // nothing else opened.
            EXPECT_FALSE(if_WoiceChooser_IsOpen());
            EXPECT_FALSE(if_GroupPopup_IsOpen());
            EXPECT_FALSE(if_ZoomPopup_IsOpen());
            EXPECT_FALSE(if_MeasMenu_IsOpen());
            EXPECT_FALSE(if_EditMenu_IsOpen());
            // The zoom index set to 1 before the gesture is unchanged, so the popup closed without
            // its choice.
            EXPECT_EQ(if_Scale_GetZoomIndex(), 1);
            EXPECT_EQ(if_TuneKeypad_GetPressed(), if_TuneKeypad_none);
            EXPECT_FALSE(if_TuneKeypad_GetValue(nullptr, nullptr, nullptr));
            // The panels stay where they were.
            for (const PanelAt& p : k_panels) {
                float x = 0, y = 0;
                p.get(&x, &y);
                EXPECT_EQ(x, p.x);
                EXPECT_EQ(y, p.y);
            }
        }
    }
}

TEST_F(Gesture, TheLostFocusLeavesNoFeedbackOnTheNextFrame) {
    left_down(cell_x(2), row_y(10));
    at(cell_x(6), row_y(10));
    redraw();
    // Counts filled rectangles drawn with palette entry 18; during the drag there is exactly one,
    // the drawn range.
    auto note_fills = [&] {
        return std::count_if(log_.calls.begin(), log_.calls.end(), [](const rztest::DrawCall& c) {
            return c.kind == 'f' && rztest::entry_of(c.argb) == 18;
        });
    };
    EXPECT_EQ(note_fills(), 1) << "the drawn range shows while the drag runs";
    // After the focus is lost, the next frame draws no such fill, so nothing of the called-off
    // drag stays on screen.
    MainWndProc(nullptr, WM_ACTIVATE, WA_INACTIVE, 0, nullptr);
    redraw();
    EXPECT_EQ(note_fills(), 0);
}

} // namespace
