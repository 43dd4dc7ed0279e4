/*
 * Process-wide bindings for the drawer and the pitch table, the layout rule, the rzui panel base
 * and the cursor that carries a mouse action across frames. A panel lays itself out against the
 * client rectangle, hit-tests the cursor, and dispatches to the act handler numbered by the
 * cursor's current action. begin_action hands the cursor to one panel, and continue_action routes
 * each later frame back to that panel until it calls end_action.
 */
#include "voice_editor/ui/rzui.h"

#include <new>

#include "engine/pulse_frequency.h"
#include "framework/ui/scroll.h"
#include "voice_editor/ui/mouse_state.h"

namespace {

// Shared by every panel and set only through the bind functions; nothing here owns them.
qowDxDraw* g_draw = nullptr;
const rznaPulse_Frequency* g_frequency = nullptr;

} // namespace

void rzui_bind_drawer(qowDxDraw* draw) {
    g_draw = draw;
}

qowDxDraw* rzui_drawer() {
    return g_draw;
}

void rzui_bind_frequency(const rznaPulse_Frequency* frequency) {
    g_frequency = frequency;
}

// Without a bound table, every key offset gives ratio 1.
float rzui_key_ratio(int32_t key_offset) {
    return g_frequency ? g_frequency->get_relative(key_offset) : 1.0f;
}

qoFRect rzui_layout_rect(const rzuiLayout& layout, const qoFRect& client, const qoFRect& previous) {
    qoFRect r = previous;
    const int32_t f = layout.flags;
    const auto a = static_cast<float>(layout.a), b = static_cast<float>(layout.b);
    const auto c = static_cast<float>(layout.c), d = static_cast<float>(layout.d);
    // The low nibble chooses the horizontal rule and the high nibble the vertical one. Any other
    // combination keeps the previous edges.
    const int32_t h = f & 0x0F, v = f & 0xF0;
    if (h == (RZUI_LEFT | RZUI_RIGHT_MARGIN)) {
        r.left = client.left + a;
        r.right = client.right - b;
    } else if (h == (RZUI_LEFT | RZUI_WIDTH)) {
        r.left = client.left + a;
        r.right = r.left + b;
    } else if (h == (RZUI_RIGHT_EDGE | RZUI_RIGHT_MARGIN)) {
        r.right = client.right - b;
        r.left = r.right - a;
    }
    if (v == (RZUI_TOP | RZUI_BOTTOM_MARGIN)) {
        r.top = client.top + c;
        r.bottom = client.bottom - d;
    } else if (v == (RZUI_TOP | RZUI_HEIGHT)) {
        r.top = client.top + c;
        r.bottom = r.top + d;
    } else if (v == (RZUI_BOTTOM_EDGE | RZUI_BOTTOM_MARGIN)) {
        r.bottom = client.bottom - d;
        r.top = r.bottom - c;
    }
    return r;
}

rzui::~rzui() {
    release();
}

bool rzui::init(const rzuiLayout& layout, int part_count) {
    if (initialised_ || part_count < 0) return false;
    if (part_count > 0) {
        // The trailing () zero-fills the states; a part count of 0 allocates nothing.
        parts_ = new (std::nothrow) int32_t[static_cast<size_t>(part_count)]();
        if (!parts_) {
            release();
            return false;
        }
    }
    part_count_ = part_count;
    layout_ = layout;
    initialised_ = true;
    return true;
}

void rzui::release() {
    initialised_ = false;
    delete[] parts_;
    parts_ = nullptr;
    part_count_ = 0;
}

bool rzui::set_shown(bool shown) {
    if (!initialised_) return false;
    shown_ = shown;
    return true;
}

bool rzui::set_part_state(int index, int state) {
    if (index < 0 || index >= part_count_) return false;
    parts_[index] = state;
    return true;
}

int rzui::part_state(int index) const {
    return index >= 0 && index < part_count_ ? parts_[index] : 0;
}

// Each layout pass clears hover and returns every part to normal before the rectangle is
// recomputed and on_layout runs.
void rzui::layout(const qoFRect& client) {
    hover_ = false;
    for (int i = 0; i < part_count_; i++)
        parts_[i] = RZUI_NORMAL;
    rect_ = rzui_layout_rect(layout_, client, rect_);
    on_layout();
}

bool rzui::hit_test(const rzuiCursor* cursor) {
    cursor_x_ = cursor->x();
    cursor_y_ = cursor->y();
    hover_ = shown_ && cursor->in_rect(rect_);
    return hover_;
}

// Action 0 is the idle cursor; actions 1..7 are the panel's own handlers, and anything else is
// refused.
bool rzui::dispatch(rzuiCursor* cursor) {
    if (!shown_) return false;
    switch (cursor->action()) {
    case 0:
        return act_free(cursor);
    case 1:
        return act1(cursor);
    case 2:
        return act2(cursor);
    case 3:
        return act3(cursor);
    case 4:
        return act4(cursor);
    case 5:
        return act5(cursor);
    case 6:
        return act6(cursor);
    case 7:
        return act7(cursor);
    default:
        return false;
    }
}

void rzui::draw_if_shown(rzuiCursor* cursor) {
    if (shown_) draw(cursor);
}

// ---- cursor ---------------------------------------------------------------------------------

bool rzuiCursor::init() {
    if (initialised_) return false;
    initialised_ = true;
    return true;
}

bool rzuiCursor::read_mouse(const MouseState* mouse) {
    if (!mouse) return false;
    set_mouse(mouse->x(), mouse->y(), mouse->held(), mouse->pressed());
    return true;
}

void rzuiCursor::set_mouse(int x, int y, uint8_t held, uint8_t pressed) {
    x_ = x;
    y_ = y;
    held_ = held;
    pressed_ = pressed;
}

void rzuiCursor::begin_action(rzui* owner, int action, int parameter) {
    owner_ = owner;
    action_ = action;
    param_ = parameter;
    // The press position is kept for drags, which measure from it.
    press_x_ = x_;
    press_y_ = y_;
}

void rzuiCursor::end_action() {
    owner_ = nullptr;
    action_ = 0;
    param_ = 0;
}

// Input is held off until the right button is released; continue_action clears the state.
void rzuiCursor::wait_release() {
    owner_ = nullptr;
    action_ = k_wait_release;
    param_ = 0;
}

bool rzuiCursor::action(int* out) const {
    if (!initialised_ || !out) return false;
    *out = action_;
    return true;
}

bool rzuiCursor::owner(rzui** out) const {
    if (!initialised_ || !out) return false;
    *out = owner_;
    return true;
}

bool rzuiCursor::param(int* out) const {
    if (!initialised_ || !out) return false;
    *out = param_;
    return true;
}

void rzuiCursor::position(int* x, int* y) const {
    if (x) *x = x_;
    if (y) *y = y_;
}

void rzuiCursor::press_position(int* x, int* y) const {
    if (x) *x = press_x_;
    if (y) *y = press_y_;
}

// Half-open: the right and bottom edges are outside.
bool rzuiCursor::in_rect(float left, float top, float right, float bottom) const {
    const auto x = static_cast<float>(x_), y = static_cast<float>(y_);
    return left <= x && x < right && top <= y && y < bottom;
}

bool rzuiCursor::continue_action() {
    if (action_ == k_wait_release) {
        if (!right_held()) action_ = 0;
        return true;
    }
    // A drag whose panel went away (a page or a unit changed under it) would hold every later
    // frame: it ends instead.
    if (!owner_ || !owner_->is_shown()) {
        end_action();
        return true;
    }
    owner_->dispatch(this);
    return true;
}

void rzuiCursor::autoscroll(int low, int high, int coordinate, qoScroll* scroll) {
    // Inside the range, the delay resets. Outside it, the first frame scrolls one step toward the
    // cursor, then five frames wait, so scrolling runs every sixth frame while the cursor stays
    // out.
    if (coordinate >= low && coordinate < high) {
        wait_ = 0;
        return;
    }
    if (wait_ > 0) {
        wait_--;
        return;
    }
    if (scroll) scroll->move_steps(high - low, coordinate < low ? -1 : 1);
    wait_ = 5;
}
