// The panel set: the voice editor's one view, eighteen panels in a fixed order (also the draw
// and hit-test order; the mouse is offered to them in reverse). Once per main-window frame it
// shows the panels of the document's page, lays them out against the client rectangle, routes
// keys and the mouse, turns the document's dirty bits into rebuilds and redraws, draws
// everything and paces the frames to 20 ms.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"
#include "voice_editor/ui/rzui.h"

class MouseState;
class WoiceEdit;
class qoTitleMark;
class rzuiPointFocus;
class rznaPulse_Frequency;
class rzuiHeader;
class rzuiWorkTemp;
class rzuiOrganKey;
class rzuiVelocity;
class rzuiRackFull;
class rzuiRackHalf;
class rzuiWave_mini;
class rzuiEnve_mini;
class rzuiMap;
class rzuiWave;
class rzuiWaveHead;
class rzuiSines;
class rzuiWavePreset;
class rzuiEnvelope;
class rzuiEnveHead;
class rzuiReleaseTime;

// What the panel set works on; none of it is owned.
struct rzuiPanelEnv {
    qowDxDraw* draw = nullptr;
    WoiceEdit* document = nullptr;
    rzuiPointFocus* focus = nullptr;
    qoTitleMark* title = nullptr;
    const rznaPulse_Frequency* frequency = nullptr;
};

class rzuiPanelSet {
  public:
    // Frames are at least this far apart; a frame this late or later starts the count anew.
    static constexpr uint32_t k_frame_ms = 20;
    static constexpr uint32_t k_catch_up_ms = 100;
    static constexpr int k_parts_surface = rzui_parts_surface;
    static constexpr int k_panel_count = 18;

    rzuiPanelSet() = default;
    ~rzuiPanelSet() { release(); }
    rzuiPanelSet(const rzuiPanelSet&) = delete;
    rzuiPanelSet& operator=(const rzuiPanelSet&) = delete;

    // Refused when already made or without a drawer and a document; the first panel that
    // fails releases everything.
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

    // The panels in creation order, and by name.
    int panel_count() const { return count_; }
    rzui* panel(int index) const { return index >= 0 && index < count_ ? panels_[index] : nullptr; }
    rzuiCursor* cursor() const { return cursor_; }
    rzuiHeader* header() const { return header_; }
    rzuiWorkTemp* work() const { return work_; }
    rzuiOrganKey* organ() const { return organ_; }
    rzuiVelocity* velocity() const { return velocity_; }
    rzuiRackFull* rack(int unit) const { return unit == 0 ? rack_a_ : unit == 1 ? rack_b_ : nullptr; }
    rzuiRackHalf* rack_half() const { return rack_half_; }
    rzuiWave_mini* wave_mini(int unit) const {
        return unit == 0 ? wave_mini_a_ : unit == 1 ? wave_mini_b_ : nullptr;
    }
    rzuiEnve_mini* enve_mini(int unit) const {
        return unit == 0 ? enve_mini_a_ : unit == 1 ? enve_mini_b_ : nullptr;
    }
    rzuiWave* wave() const { return wave_; }
    rzuiEnvelope* envelope() const { return envelope_; }
    // The six maps in the order they redraw: wave and envelope editor, small waves A and B,
    // small envelopes A and B.
    rzuiMap* map(int index) const;

    // Frames drawn so far, and how often the maps were asked to draw anew (tests).
    int frames_drawn() const { return frames_drawn_; }
    int maps_asked() const { return maps_asked_; }

  private:
    template <typename T, typename... Args> bool add(T** slot, Args... args);
    void apply_dirty();
    void draw_all(const qoFRect& client);
    void pace();

    bool initialised_ = false;
    rzuiPanelEnv env_;
    rzuiCursor* cursor_ = nullptr;
    rzuiHeader* header_ = nullptr;
    rzuiWorkTemp* work_ = nullptr;
    rzuiOrganKey* organ_ = nullptr;
    rzuiVelocity* velocity_ = nullptr;
    rzuiRackFull* rack_a_ = nullptr;
    rzuiWave_mini* wave_mini_a_ = nullptr;
    rzuiEnve_mini* enve_mini_a_ = nullptr;
    rzuiRackFull* rack_b_ = nullptr;
    rzuiWave_mini* wave_mini_b_ = nullptr;
    rzuiEnve_mini* enve_mini_b_ = nullptr;
    rzuiRackHalf* rack_half_ = nullptr;
    rzuiWave* wave_ = nullptr;
    rzuiWaveHead* wave_head_ = nullptr;
    rzuiSines* sines_ = nullptr;
    rzuiWavePreset* wave_preset_ = nullptr;
    rzuiEnvelope* envelope_ = nullptr;
    rzuiEnveHead* enve_head_ = nullptr;
    rzuiReleaseTime* release_time_ = nullptr;
    rzui** panels_ = nullptr;
    int count_ = 0;
    // Where the next frame may start, on the framework's clock; kept for the whole run.
    uint64_t mark_ = 0;
    int frames_drawn_ = 0;
    int maps_asked_ = 0;
};

// What the frame pacing sleeps with: ms milliseconds of the framework's clock. Tests that run on
// a manual clock move it here. Null restores the real sleep.
typedef void (*rzuiSleep)(uint32_t ms, void* user);
void rzuiPanelSet_set_sleep(rzuiSleep sleep, void* user);
