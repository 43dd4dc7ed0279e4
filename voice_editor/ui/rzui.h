// The widget base of the voice editor's panels and the cursor controller that routes the mouse to
// them. A panel is laid out each frame from its layout record against the client rectangle, hit
// tested, offered the mouse while no drag runs, and routed every frame of its own drag to the
// action slot it started. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class MouseState;
class qoScroll;
class rznaPulse_Frequency;
class rzuiCursor;

// The layout flags, horizontal and vertical pairs over the client rectangle (L, T, R, B).
enum : int32_t {
    RZUI_LEFT = 0x01,          // left = L + a
    RZUI_WIDTH = 0x02,         // right = left + b
    RZUI_RIGHT_EDGE = 0x04,    // left = right - a
    RZUI_RIGHT_MARGIN = 0x08,  // right = R - b
    RZUI_TOP = 0x10,           // top = T + c
    RZUI_BOTTOM_EDGE = 0x20,   // top = bottom - c
    RZUI_BOTTOM_MARGIN = 0x40, // bottom = B - d
    RZUI_HEIGHT = 0x80,        // bottom = top + d
};

struct rzuiLayout {
    int32_t flags, a, b, c, d;
};

// Visual states of a part (a button or a handle).
enum : int32_t { RZUI_NORMAL = 0, RZUI_HOVER = 1, RZUI_PRESSED = 2 };

class rzui {
  public:
    rzui() = default;
    virtual ~rzui();
    rzui(const rzui&) = delete;
    rzui& operator=(const rzui&) = delete;

    // Refused when initialised; the part states start at 0. A failure leaves it released.
    bool init(const rzuiLayout& layout, int part_count);
    void release();
    bool is_initialised() const { return initialised_; }
    bool set_shown(bool shown);
    bool is_shown() const { return shown_; }
    bool set_part_state(int index, int state);
    int part_state(int index) const;
    int part_count() const { return part_count_; }

    // Hover and every part state cleared, the rectangle computed, then on_layout.
    void layout(const qoFRect& client);
    bool hit_test(const rzuiCursor* cursor);
    // The cursor's action routed to its slot; false when hidden or for an unknown action.
    bool dispatch(rzuiCursor* cursor);
    void draw_if_shown(rzuiCursor* cursor);

    const qoFRect& rect() const { return rect_; }
    bool hover() const { return hover_; }
    const rzuiLayout& layout_record() const { return layout_; }

    virtual bool on_layout() { return true; }
    virtual bool act_free(rzuiCursor*) { return false; }
    virtual bool act1(rzuiCursor*) { return false; }
    virtual bool act2(rzuiCursor*) { return false; }
    virtual bool act3(rzuiCursor*) { return false; }
    virtual bool act4(rzuiCursor*) { return false; }
    virtual bool act5(rzuiCursor*) { return false; }
    virtual bool act7(rzuiCursor*) { return false; }
    virtual bool act6(rzuiCursor*) { return false; }
    virtual void draw(rzuiCursor* cursor) = 0;

  protected:
    bool initialised_ = false;
    bool shown_ = false;
    rzuiLayout layout_{0, 0, 0, 0, 0};
    qoFRect rect_{0, 0, 0, 0};
    bool hover_ = false;
    int32_t part_count_ = 0;
    int32_t* parts_ = nullptr;
    int32_t cursor_x_ = 0, cursor_y_ = 0;
};

// The rectangle a layout record gives inside the client rectangle, starting from previous for
// the pair whose flags are no known combination.
qoFRect rzui_layout_rect(const rzuiLayout& layout, const qoFRect& client, const qoFRect& previous);

// The drawer every panel draws with: the program has one, bound when the panel set is made.
void rzui_bind_drawer(qowDxDraw* draw);
qowDxDraw* rzui_drawer();
// The key-to-frequency table the notes take their ratios from; 1.0 for every key without one.
void rzui_bind_frequency(const rznaPulse_Frequency* frequency);
float rzui_key_ratio(int32_t key_offset);
// The sheet every panel's cells come from.
constexpr int rzui_parts_surface = 2;

class rzuiCursor {
  public:
    static constexpr int k_wait_release = 8;
    static constexpr uint8_t k_left = 0x01;
    static constexpr uint8_t k_right = 0x02;

    bool init();
    bool is_initialised() const { return initialised_; }
    // x, y, held and pressed of the mouse record; false without one.
    bool read_mouse(const MouseState* mouse);
    // The same from plain values (the record's own frame already advanced).
    void set_mouse(int x, int y, uint8_t held, uint8_t pressed);

    void begin_action(rzui* owner, int action, int parameter);
    void end_action();
    void wait_release();

    bool action(int* out) const;
    bool owner(rzui** out) const;
    bool param(int* out) const;
    int action() const { return action_; }
    rzui* owner() const { return owner_; }
    int param() const { return param_; }
    void position(int* x, int* y) const;
    void press_position(int* x, int* y) const;
    int x() const { return x_; }
    int y() const { return y_; }
    bool left_held() const { return (held_ & k_left) != 0; }
    bool right_held() const { return (held_ & k_right) != 0; }
    bool left_pressed() const { return (pressed_ & k_left) != 0; }
    bool right_pressed() const { return (pressed_ & k_right) != 0; }
    bool both_held() const { return left_held() && right_held(); }

    bool in_rect(float left, float top, float right, float bottom) const;
    bool in_rect(const qoFRect& r) const { return in_rect(r.left, r.top, r.right, r.bottom); }
    // Kept from the design: every drag may start.
    bool may_start(const qoFRect&) const { return true; }
    bool offer(rzui* panel) { return panel->dispatch(this); }
    // Action 8 ends once the right button is up; any other runs its owner's slot.
    bool continue_action();
    // Inside [low, high) the wait is cleared; outside, one scroll step at once and then one
    // every sixth frame.
    void autoscroll(int low, int high, int coordinate, qoScroll* scroll);
    int autoscroll_wait() const { return wait_; }

  private:
    bool initialised_ = false;
    rzui* owner_ = nullptr;
    int32_t action_ = 0;
    int32_t param_ = 0;
    int32_t wait_ = 0;
    uint8_t held_ = 0, pressed_ = 0;
    int32_t x_ = 0, y_ = 0, press_x_ = 0, press_y_ = 0;
};
