/*
 * Runs one scroll bar: bind picks the drawer, surface and direction; set_total, set_steps and
 * set_rect give the content length, the step sizes and the view, and set_rect lays out the two
 * 16-dot arrows and the thumb outside the view's right or bottom edge. update runs once a frame:
 * it applies the wheel, then a small state machine for arrow holds, thumb drags and page clicks,
 * and keeps the offset in 0 .. total minus the visible length. put draws from the layout set_rect
 * left. changed_ is cleared only by set_rect and is set whenever a call moves the offset.
 */
#include "framework/ui/scroll.h"

#include <algorithm>

#include "engine/numeric.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"

namespace {

// Narrows a 64-bit result to the int32 range, so an offset pushed past either end stays
// representable until it is clamped.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Half-open: a point on the right or bottom edge belongs to the next rectangle, so adjacent arrow
// and track areas never both claim it.
bool inside(const qoFRect& r, float x, float y) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

} // namespace

qoScroll::qoScroll() = default;

void qoScroll::bind(qowDxDraw* drawer, int surface, bool vertical) {
    drawer_ = drawer;
    surface_ = surface;
    vertical_ = vertical ? 1 : 0;
}

void qoScroll::set_total(int32_t total) {
    // A negative total, or one above the limit, becomes 0, which set_rect and update treat as
    // nothing to scroll.
    total_ = (total < 0 || total > limit_) ? 0 : total;
}

void qoScroll::set_steps(int32_t step, int32_t page) {
    step_ = step;
    page_ = page;
}

int32_t qoScroll::visible_length() const {
    return rzna_f2i(vertical_ ? view_.bottom - view_.top : view_.right - view_.left);
}

// 0 when the content fits.
int32_t qoScroll::max_offset() const {
    const int32_t f = visible_length();
    return f < total_ ? total_ - f : 0;
}

void qoScroll::clamp_offset() {
    offset_ = std::clamp(offset_, 0, max_offset());
}

void qoScroll::set_rect(const qoFRect* rect) {
    // Cleared before the null check, so every call, even with no rectangle, starts a new changed
    // period.
    changed_ = 0;
    if (!rect) return;
    const int32_t before = offset_;
    view_ = *rect;
    clamp_offset();
    const qoFRect& r = view_;
    if (vertical_) {
        back_ = {r.right, r.top, r.right + 16, r.top + 16};
        forward_ = {r.right, r.bottom - 16, r.right + 16, r.bottom};
    } else {
        back_ = {r.left, r.bottom, r.left + 16, r.bottom + 16};
        forward_ = {r.right - 16, r.bottom, r.right, r.bottom + 16};
    }
    // The thumb stays where it was when the total is 0.
    if (total_ != 0) {
        // A 300000-unit content on a long bar overflows 32 bits.
        const int64_t f = visible_length();
        // The track is the bar less its two 16-dot arrows. Example: f = 400, total 1000, offset
        // 300 gives t = 368, thumb start h = 110 and length l = 147; the thumb is widened by one
        // dot at each end.
        const int64_t t = f - 32;
        const float h = static_cast<float>(int64_t{offset_} * t / total_);
        const float l = static_cast<float>(f * t / total_);
        if (vertical_)
            thumb_ = {r.right, r.top + 16 + h - 1, r.right + 16, r.top + 16 + h + l + 1};
        else
            thumb_ = {r.left + 16 + h - 1, r.bottom, r.left + 16 + h + l + 1, r.bottom + 16};
    }
    if (offset_ != before) changed_ = 1;
}

void qoScroll::set_offset(int32_t offset) {
    if (offset < 0) offset = 0;
    if (offset != offset_) changed_ = 1;
    offset_ = offset;
}

int32_t qoScroll::move_steps(int32_t visible, int32_t steps) {
    const int64_t amount = int64_t{steps} * step_;
    // The caller's visible length sets the upper end here, not the view's. The answer is the
    // requested amount even when the clamp stopped the offset short: 3 steps of 16 answer 48.
    const int64_t limit = visible < total_ ? int64_t{total_} - visible : 0;
    offset_ = saturate(std::clamp<int64_t>(int64_t{offset_} + amount, 0, limit));
    return saturate(amount);
}

void qoScroll::set_wheel(int32_t steps) {
    // The wheel counts only while the bar is ready; during a drag or a hold it is dropped.
    wheel_ = state_ == ready ? steps : 0;
}

bool qoScroll::update(float x, float y, bool held, bool pressed) {
    const int32_t before = offset_;
    const int32_t f = visible_length();
    const bool scrollable = f < total_;
    if (scrollable && f > 32) {
        offset_ = saturate(std::clamp<int64_t>(int64_t{offset_} + int64_t{step_} * wheel_, 0, total_ - f));
    } else if (!scrollable) {
        offset_ = 0;
    }
    wheel_ = 0;

    bool answer = false;
    // A bar of 32 or fewer units has no track between its arrows, so no mouse handling runs.
    if (f <= 32) {
        answer = false;
    } else if (!scrollable) {
        state_ = idle;
        look_ = look_plain;
        answer = false;
    } else {
        const float along = vertical_ ? y : x;
        switch (state_) {
        case idle:
            look_ = look_plain;
            state_ = ready;
            [[fallthrough]];
        case ready:
            look_ = look_ready;
            if (!pressed) break;
            if (inside(back_, x, y)) {
                offset_ = saturate(int64_t{offset_} - step_);
                state_ = back_hold;
                look_ = look_pressed;
                repeat_ = 0;
                answer = true;
            } else if (inside(forward_, x, y)) {
                offset_ = saturate(int64_t{offset_} + step_);
                state_ = forward_hold;
                look_ = look_pressed;
                repeat_ = 0;
                answer = true;
            } else if (inside(thumb_, x, y)) {
                state_ = thumb_drag;
                look_ = look_pressed;
                drag_offset_ = offset_;
                drag_coordinate_ = rzna_f2i(along);
                answer = true;
            } else if (inside({back_.left, back_.top, forward_.right, forward_.bottom}, x, y)) {
                state_ = page_hold;
                look_ = look_pressed;
                const float thumb_start = vertical_ ? thumb_.top : thumb_.left;
                offset_ =
                    saturate(along <= thumb_start ? int64_t{offset_} - page_ : int64_t{offset_} + page_);
                answer = true;
            }
            break;
        case thumb_drag:
            if (held) {
                // total × distance reaches 300000 × 7200 dots: 64 bits.
                const int64_t moved = int64_t{rzna_f2i(along)} - drag_coordinate_;
                // The track's length maps to the whole total. Example: total 1000, f = 400, a drag
                // of 36 dots moves 1000 × 36 / 368 = 97 from the offset at the press.
                offset_ = saturate(int64_t{total_} * moved / (f - 32) + drag_offset_);
            } else {
                state_ = ready;
            }
            answer = true;
            break;
        case back_hold:
        case forward_hold: {
            const bool back = state_ == back_hold;
            // Sliding off the arrow ends the hold, even with the button still down.
            if (held && inside(back ? back_ : forward_, x, y)) {
                // The first repeat on the 21st frame after the click, then every third frame.
                if (++repeat_ > 20) {
                    offset_ = saturate(back ? int64_t{offset_} - step_ : int64_t{offset_} + step_);
                    repeat_ = 18;
                }
            } else {
                state_ = ready;
            }
            answer = true;
            break;
        }
        case page_hold:
            if (held) {
                answer = true;
            } else {
                state_ = ready;
                // Unlike the other holds, the release frame answers false.
                answer = false;
            }
            break;
        default:
            // An unknown state drops back to idle; the next frame rebuilds it.
            state_ = idle;
            break;
        }
        // The arrow, page and drag moves above are not bounded themselves; this brings the offset
        // back into 0 .. max_offset.
        clamp_offset();
    }
    if (offset_ != before) changed_ = 1;
    return answer;
}

void qoScroll::put() {
    if (!drawer_) return;
    const qoFRect& r = view_;
    // Undoes the one-dot widening set_rect gave the thumb, and keeps at least one dot of thumb to
    // draw.
    const float along_start = vertical_ ? thumb_.top + 1 : thumb_.left + 1;
    float along_end = vertical_ ? thumb_.bottom - 1 : thumb_.right - 1;
    if (along_end < along_start + 1) along_end = along_start + 1;
    if (vertical_) {
        const qoFRect track{r.right, r.top + 16, r.right + 16, r.bottom - 16};
        tile_put_vertical(&track, &qoCell_scroll_v_track, 1, 0, surface_);
        // A plain look has no thumb cell on the sheet, so the thumb is drawn only when ready or
        // pressed.
        if (look_ != look_plain) {
            const qoFRect cell = qoCell_scroll_v_thumb(look_);
            const qoFRect thumb{thumb_.left, along_start, thumb_.right, along_end};
            tile_put_vertical(&thumb, &cell, 1, 0, surface_);
        }
        const qoFRect back = qoCell_scroll_v_back(look_);
        const qoFRect forward = qoCell_scroll_v_forward(look_);
        drawer_->put_in_view(back_.left, back_.top, &back, surface_);
        drawer_->put_in_view(forward_.left, forward_.top, &forward, surface_);
    } else {
        const qoFRect track{r.left + 16, r.bottom, r.right - 16, r.bottom + 16};
        tile_put_horizontal(&track, &qoCell_scroll_h_track, 1, 0, surface_);
        if (look_ != look_plain) {
            const qoFRect cell = qoCell_scroll_h_thumb(look_);
            const qoFRect thumb{along_start, thumb_.top, along_end, thumb_.bottom};
            tile_put_horizontal(&thumb, &cell, 1, 0, surface_);
        }
        const qoFRect back = qoCell_scroll_h_back(look_);
        const qoFRect forward = qoCell_scroll_h_forward(look_);
        drawer_->put_in_view(back_.left, back_.top, &back, surface_);
        drawer_->put_in_view(forward_.left, forward_.top, &forward, surface_);
    }
}
