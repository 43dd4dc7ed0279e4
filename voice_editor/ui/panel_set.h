// The panel set: the voice editor's one view. Once per main-window frame it lays the panels out
// against the client rectangle, routes the mouse, turns the document's dirty bits into rebuilds
// and redraws, draws everything in a fixed order and paces the frames to 20 ms.
//
// The panels themselves are still to come; until then the set runs the frame's steps that need
// none: the view, the dirty bits (rebuilds and the title's mark), the background and the frame
// counter, the pacing and the present.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class MouseState;
class WoiceEdit;
class qoTitleMark;
class rzuiPointFocus;

// What the panel set works on; none of it is owned.
struct rzuiPanelEnv {
    qowDxDraw* draw = nullptr;
    WoiceEdit* document = nullptr;
    rzuiPointFocus* focus = nullptr;
    qoTitleMark* title = nullptr;
};

class rzuiPanelSet {
  public:
    // Frames are at least this far apart; a frame this late or later starts the count anew.
    static constexpr uint32_t k_frame_ms = 20;
    static constexpr uint32_t k_catch_up_ms = 100;
    static constexpr int k_parts_surface = 2;

    rzuiPanelSet() = default;
    ~rzuiPanelSet() { release(); }
    rzuiPanelSet(const rzuiPanelSet&) = delete;
    rzuiPanelSet& operator=(const rzuiPanelSet&) = delete;

    // Refused when already made or without a drawer and a document.
    bool create(const rzuiPanelEnv& env);
    void release();
    bool is_initialised() const { return initialised_; }

    // One frame; false before create.
    bool frame(const qoFRect& client, MouseState* mouse, bool redraw);
    // The notes the organ holds are released.
    bool stop_keys();
    // Every map is drawn anew at its next frame.
    bool redraw_maps();
    // Which panels the document's page and units show.
    void show_page();
    // Keyboard shortcuts; true when one acted.
    bool on_keys();
    // The work slots drop their marked slot.
    void clear_marker();

    // Frames drawn so far, and how often the maps were asked to draw anew (tests).
    int frames_drawn() const { return frames_drawn_; }
    int maps_asked() const { return maps_asked_; }

  private:
    void apply_dirty();
    void draw_all(const qoFRect& client);
    void pace();

    bool initialised_ = false;
    rzuiPanelEnv env_;
    // Where the next frame may start, on the framework's clock; kept for the whole run.
    uint64_t mark_ = 0;
    int frames_drawn_ = 0;
    int maps_asked_ = 0;
};

// What the frame pacing sleeps with: ms milliseconds of the framework's clock. Tests that run on
// a manual clock move it here. Null restores the real sleep.
typedef void (*rzuiSleep)(uint32_t ms, void* user);
void rzuiPanelSet_set_sleep(rzuiSleep sleep, void* user);
