// qoScroll: the sprite-drawn scroll bar of a scrolling view, below it (horizontal) or right of
// it (vertical), with two arrows, a track and a thumb. It keeps the content length, the offset
// and the mouse handling of one frame at a time, and draws from the cells of one sheet. All
// lengths are view units. The track and thumb are tiled through the tiles, which draw with the
// drawer bound to the digits: the program binds its one drawer to both. Main thread only.
#pragma once

#include <cstdint>

#include "framework/ui/dxdraw.h"

class qoScroll {
  public:
    enum State : int32_t {
        idle = 0,
        ready = 1,
        thumb_drag = 2,
        back_hold = 3,
        forward_hold = 4,
        page_hold = 5
    };
    enum Look : int32_t { look_plain = 0, look_ready = 1, look_pressed = 2 };
    static constexpr int32_t max_total = 300000;

    qoScroll();
    ~qoScroll() {}

    void bind(qowDxDraw* drawer, int surface, bool vertical);
    // Out of 0 .. the bar's limit (300000 unless set) becomes 0: nothing to scroll.
    void set_total(int32_t total);
    // The largest total this bar takes; a view whose content can be longer lifts it. The total
    // already set is not checked again.
    void set_limit(int32_t limit) { limit_ = limit < 0 ? 0 : limit; }
    int32_t get_limit() const { return limit_; }
    int32_t get_total() const { return total_; }
    void set_steps(int32_t step, int32_t page);
    void set_rect(const qoFRect* rect);
    // Negative becomes 0; the upper limit waits for the next set_rect or update.
    void set_offset(int32_t offset);
    int32_t get_offset() const { return offset_; }
    // Keyboard scrolling; answers steps × step.
    int32_t move_steps(int32_t visible, int32_t steps);
    void set_wheel(int32_t steps);
    // Once a frame with the left button; true while the bar holds the mouse.
    bool update(float x, float y, bool held, bool pressed);
    bool is_changed() const { return changed_ != 0; }
    void put();

    int32_t get_state() const { return state_; }
    int32_t get_look() const { return look_; }
    const qoFRect& get_back_rect() const { return back_; }
    const qoFRect& get_forward_rect() const { return forward_; }
    const qoFRect& get_thumb_rect() const { return thumb_; }

  private:
    int32_t visible_length() const;
    int32_t max_offset() const;
    void clamp_offset();

    qowDxDraw* drawer_ = nullptr;
    int surface_ = 0;
    uint8_t vertical_ = 0;
    int32_t state_ = idle;
    int32_t look_ = look_plain;
    int32_t total_ = 16;
    int32_t limit_ = max_total;
    int32_t offset_ = 0;
    int32_t drag_coordinate_ = 0;
    int32_t drag_offset_ = 0;
    int32_t step_ = 16;
    int32_t page_ = 16;
    int32_t wheel_ = 0;
    qoFRect back_{0, 0, 0, 0};
    qoFRect forward_{0, 0, 0, 0};
    qoFRect thumb_{0, 0, 0, 0};
    qoFRect view_{0, 0, 0, 0};
    int32_t repeat_ = 0;
    uint8_t changed_ = 0;
};
