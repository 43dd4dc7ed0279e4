/*
 * Drives the organ keyboard and the velocity slider beneath it. The organ keeps one mouse note
 * (mouse_id_), 32 PC slots with their own note ids from the document's key_on, and an 88-bit light
 * mask drawn over the keys. act_free picks an action (2 strip, 4 Space, 5 key drag, 6 scroll bar),
 * and the cursor then calls the matching actN each frame until that action ends it. Rows run down
 * from key 87 to key 0, 8 dots each. The slider keeps no value of its own: it reads and writes the
 * shared Velocity store.
 */
#include "voice_editor/ui/organ.h"

#include <algorithm>
#include <new>

#include "engine/numeric.h"
#include "framework/ui/digits.h"
#include "framework/ui/input_state.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/win_messages.h"
#include "voice_editor/document/velocity.h"
#include "voice_editor/document/woice_edit.h"

namespace {

// Virtual-key codes of the comma and period keys, which have no letter constant of their own.
constexpr int k_vk_comma = 0xBC;
constexpr int k_vk_period = 0xBE;
// Highest octave base; set_octave and step_octave clamp base_ into 0..60.
constexpr int k_max_base = 60;
// The keys begin 36 dots right of the panel's left edge; the octave strip lies between 13 and 25
// dots.
constexpr int k_keys_left = 36;
constexpr int k_strip_left = 13, k_strip_right = 25;
// Upper bound of the velocity that set_value stores.
constexpr int k_velocity_max = 128;

} // namespace

// The bottom two letter rows play slots 0..14, the top two slots 15..31, laid out as a piano.
const int OrganKeyTable[32] = {'Z', 'S',        'X', 'C',         'F', 'V', 'G', 'B', 'N', 'J', 'M',
                               'K', k_vk_comma, 'L', k_vk_period, 'Q', '2', 'W', '3', 'E', 'R', '5',
                               'T', '6',        'Y', '7',         'U', 'I', '9', 'O', '0', 'P'};

float rzuiOrganKey_ratio(int key) {
    // 0x3000 is 48 * 256, so key 48 passes 0 and each key away from it moves the argument by 256
    // (key 60 passes 3072).
    return rzui_key_ratio(key * 256 - 0x3000);
}

rzuiOrganKey::~rzuiOrganKey() {
    // destroy also runs the base release, so a key that was never created still gives its part
    // back.
    destroy();
}

bool rzuiOrganKey::create(WoiceEdit* document) {
    // A second create, or one without a document, fails without touching the current state.
    if (created_ || !document) return false;
    if (!init({RZUI_RIGHT_EDGE | RZUI_RIGHT_MARGIN | RZUI_TOP | RZUI_BOTTOM_MARGIN, 80, 16, 0, 48}, 1))
        return false;
    // Both allocations are checked together; if either fails, destroy frees the other and resets
    // created_.
    scroll_ = new (std::nothrow) qoScroll();
    slots_ = new (std::nothrow) PcKey[k_pc_keys];
    if (!scroll_ || !slots_) {
        destroy();
        return false;
    }
    scroll_->bind(rzui_drawer(), rzui_parts_surface, true);
    scroll_->set_total(k_content);
    scroll_->set_steps(k_key_height, k_key_height);
    // 144 dots is 18 rows, so the view opens with row 18 (key 69) at the top.
    scroll_->set_offset(144);
    // Slot i listens to OrganKeyTable[i]; its note is base_ + i, read at each call.
    for (int i = 0; i < k_pc_keys; i++)
        slots_[i].vk = OrganKeyTable[i];
    document_ = document;
    base_ = 48;
    mouse_key_ = 48;
    mouse_id_ = 0;
    created_ = true;
    return true;
}

void rzuiOrganKey::destroy() {
    // Safe to repeat because the pointers are nulled after deletion.
    delete scroll_;
    scroll_ = nullptr;
    delete[] slots_;
    slots_ = nullptr;
    created_ = false;
    release();
}

int rzuiOrganKey::key_position(int mouse_y) const {
    // Widened to 64 bits and clamped so a large scroll offset or mouse y cannot overflow int.
    // Example: top 16, offset 144, mouse y 40 give 168, which is row 21, key 66.
    const int64_t p = int64_t{mouse_y} + (scroll_ ? scroll_->get_offset() : 0) - rzna_f2i(rect_.top);
    return static_cast<int>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

int rzuiOrganKey::clamped_position(int mouse_y) const {
    // Keeps the position inside the 704-dot keyboard, so a drag above or below it stays on key 87
    // or key 0.
    return std::clamp(key_position(mouse_y), 0, k_content - 1);
}

bool rzuiOrganKey::is_lit(int key) const {
    // Keys outside 0..87 read as unlit, and light_key ignores them, so a PC slot above key 87
    // sounds without a light.
    if (key < 0 || key >= k_keys) return false;
    // The mask is stored by row, most significant bit first. Example: key 0 is row 87, byte 10,
    // bit 0x01.
    const int row = k_keys - 1 - key;
    return (lit_[row / 8] >> (7 - row % 8)) & 1;
}

void rzuiOrganKey::light_key(int key, bool on) {
    if (key < 0 || key >= k_keys) return;
    const int row = k_keys - 1 - key;
    const auto bit = static_cast<uint8_t>(0x80 >> (row % 8));
    if (on)
        lit_[row / 8] |= bit;
    else
        lit_[row / 8] &= static_cast<uint8_t>(~bit);
}

void rzuiOrganKey::clear_lights() {
    std::fill(std::begin(lit_), std::end(lit_), uint8_t{0});
}

bool rzuiOrganKey::update_pc_keys(WoiceEdit* document) {
    if (!created_ || !document) return false;
    bool changed = false;
    // Each slot is a small state machine: while held, it waits for its key to go up; while free,
    // it waits for a press edge. A key that stays down does not retrigger.
    for (int i = 0; i < k_pc_keys; i++) {
        PcKey& s = slots_[i];
        const int key = base_ + i;
        if (s.held) {
            if (input_key_down(s.vk)) continue;
            // The release order is not forced, unlike the one in stop_all.
            document->key_off(s.id, false);
            light_key(key, false);
            s.held = 0;
            changed = true;
        } else if (input_key_pressed(s.vk)) {
            s.id = document->key_on(rzuiOrganKey_ratio(key));
            light_key(key, true);
            s.held = 1;
            changed = true;
        }
    }
    // True when any slot started or stopped, so the frame knows to redraw.
    return changed;
}

bool rzuiOrganKey::stop_all(WoiceEdit* document) {
    // The lights and every held slot are cleared even when document is null; only the key_off
    // orders need the document. The mouse note is not stopped here.
    if (!created_) return false;
    clear_lights();
    for (int i = 0; i < k_pc_keys; i++) {
        PcKey& s = slots_[i];
        if (!s.held) continue;
        if (document) document->key_off(s.id, true);
        s.held = 0;
        s.id = 0;
    }
    return true;
}

bool rzuiOrganKey::step_octave(bool down) {
    // Example: base 60 stepping up gives 72, clamped back to 60, so the call returns false and
    // nothing changes.
    const int next = std::clamp(base_ + (down ? -12 : 12), 0, k_max_base);
    if (next == base_) return false;
    base_ = next;
    return true;
}

void rzuiOrganKey::set_octave(int octave) {
    // A negative octave, such as the -1 the strip gives outside its range, clamps to base 0.
    base_ = std::clamp(octave * 12, 0, k_max_base);
}

bool rzuiOrganKey::on_layout() {
    if (scroll_) scroll_->set_rect(&rect_);
    return true;
}

void rzuiOrganKey::play_mouse_key(int key) {
    // Any earlier mouse note is stopped before the new one starts, so at most one mouse note
    // sounds, and mouse_id_ always names the latest.
    mouse_key_ = key;
    clear_lights();
    light_key(key, true);
    document_->key_off(mouse_id_, true);
    mouse_id_ = document_->key_on(rzuiOrganKey_ratio(key));
}

bool rzuiOrganKey::act_free(rzuiCursor* cursor) {
    if (!created_) return false;
    // Cleared each frame so the strip highlight follows the cursor and vanishes when it leaves.
    hover_octave_ = -1;
    // The scroll bar is offered first, so a press on it never plays a key.
    if (scroll_->update(static_cast<float>(cursor->x()), static_cast<float>(cursor->y()), cursor->left_held(),
                        cursor->left_pressed())) {
        cursor->begin_action(this, 6, 0);
        return true;
    }
    // Space replays mouse_key_, the last key clicked or dragged to, and action 4 holds it until
    // Space goes up.
    if (input_key_pressed(VK_SPACE)) {
        play_mouse_key(mouse_key_);
        cursor->begin_action(this, 4, 0);
        return true;
    }
    const int position = clamped_position(cursor->y());
    if (cursor->in_rect(rect_.left + k_keys_left, rect_.top, rect_.right, rect_.bottom)) {
        if (!cursor->left_pressed()) return false;
        // The row is reversed into a key. Example: position 168 is row 21, key 66.
        play_mouse_key(k_keys - 1 - position / k_key_height);
        cursor->begin_action(this, 5, 0);
        return true;
    }
    if (cursor->in_rect(rect_.left + k_strip_left, rect_.top, rect_.left + k_strip_right, rect_.bottom)) {
        // Octaves are counted in 12-row bands from row 84 upward. Example: row 40 gives 44 / 12 =
        // 3, base 36. Rows 0..12 give 6 and become -1; rows 85..87 truncate to 0.
        int d = (84 - position / k_key_height) / 12;
        if (d < 0 || d > 5) d = -1;
        hover_octave_ = d;
        if (!cursor->left_pressed()) return false;
        // A press outside the bands sets octave -1, which clamps to base 0.
        set_octave(d);
        cursor->begin_action(this, 2, 0);
        return true;
    }
    return false;
}

bool rzuiOrganKey::act2(rzuiCursor* cursor) {
    // The strip press changes the octave once; the drag only waits for the left button to be
    // released.
    if (!cursor->left_held()) cursor->end_action();
    return true;
}

bool rzuiOrganKey::act4(rzuiCursor* cursor) {
    // The note sounds for as long as Space is down; its release stops the note and clears the
    // lights.
    if (input_key_down(VK_SPACE)) return true;
    document_->key_off(mouse_id_, false);
    cursor->end_action();
    clear_lights();
    return true;
}

bool rzuiOrganKey::act5(rzuiCursor* cursor) {
    // The key under the cursor is found again each frame, so dragging across the rows moves the
    // light with it.
    const int key = k_keys - 1 - clamped_position(cursor->y()) / k_key_height;
    clear_lights();
    light_key(key, true);
    // The same note bends; an order goes only when the key changed, so a slow drag never
    // fills the player's queue ahead of the note's release.
    if (key != mouse_key_) document_->key_frequency(mouse_id_, rzuiOrganKey_ratio(key));
    mouse_key_ = key;
    if (cursor->left_held()) {
        // While held, dragging past the top or bottom edge scrolls the keyboard.
        cursor->autoscroll(rzna_f2i(rect_.top), rzna_f2i(rect_.bottom), cursor->y(), scroll_);
        return true;
    }
    document_->key_off(mouse_id_, false);
    cursor->end_action();
    clear_lights();
    return true;
}

bool rzuiOrganKey::act6(rzuiCursor* cursor) {
    // The bar's drag lasts while update keeps reporting it active.
    if (!scroll_->update(static_cast<float>(cursor->x()), static_cast<float>(cursor->y()),
                         cursor->left_held(), cursor->left_pressed()))
        cursor->end_action();
    return true;
}

void rzuiOrganKey::draw(rzuiCursor*) {
    qowDxDraw* d = rzui_drawer();
    if (!created_ || !d) return;
    const float l = rect_.left, t = rect_.top;
    const auto s = static_cast<float>(scroll_->get_offset());
    // Layers are drawn in order: octave tiles, scroll bar, octave numbers, lit keys, the basic-key
    // mark, the PC range, then the strip hover.
    tile_put_vertical(&rect_, &qoCell_rzv_organ_octave, 1, scroll_->get_offset(), rzui_parts_surface);
    scroll_->put();
    for (int b = 0; b <= 8; b++) {
        // One label every 96 dots (12 rows). Labels fall from 7 at the top; those just above or
        // below the view are skipped.
        const float y = t + 96.0f * static_cast<float>(b) - s;
        if (y >= t - 12 && y <= rect_.bottom) digits_put_int_clip(l + 16, y, 7 - b, 2, &rect_);
    }
    for (int row = 0; row < k_keys; row++) {
        // The same bit test as is_lit, walked by row so the y offset is simply 8 * row.
        if (!((lit_[row / 8] >> (7 - row % 8)) & 1)) continue;
        const qoFRect cell = qoCell_rzv_organ_lit(row);
        d->put(l + k_keys_left, t + 8.0f * static_cast<float>(row) - s, &cell, rzui_parts_surface, &rect_);
    }
    // 312 is row 39, which is key 48, the basic key.
    d->put(l + 72, t + 312 - s, &qoCell_rzv_organ_basic_key, rzui_parts_surface, &rect_);
    for (int g = 0; g < 3; g++) {
        const qoFRect cell = qoCell_rzv_organ_pc_range(g);
        // 56 - base_ is the row of key base_ + 31, the top PC key. Example: base 48 puts the
        // range's top at row 8 (key 79).
        d->put(l + 14, t + 8.0f * static_cast<float>(56 - base_) - s + 96.0f * static_cast<float>(g), &cell,
               rzui_parts_surface, &rect_);
    }
    if (hover_octave_ >= 0)
        d->put(l + 13, t + 584 - 96.0f * static_cast<float>(hover_octave_) - s,
               &qoCell_rzv_organ_octave_hover, rzui_parts_surface, &rect_);
}

// ---- velocity -------------------------------------------------------------------------------

rzuiVelocity::~rzuiVelocity() = default;

bool rzuiVelocity::create() {
    if (created_) return false;
    if (!init({RZUI_RIGHT_EDGE | RZUI_RIGHT_MARGIN | RZUI_BOTTOM_EDGE | RZUI_BOTTOM_MARGIN, 96, 0, 48, 0}, 1))
        return false;
    // Layout values of the slider, read by its hit, value and draw methods.
    slider_ = {0, 2.0f, 16, 32, 64, 8};
    created_ = true;
    return true;
}

int rzuiVelocity::get_value() const {
    // The value lives in the shared Velocity store, so every place that starts a note reads the
    // same velocity.
    return Velocity_Get();
}

void rzuiVelocity::set_value(int value) {
    // Clamped to 0..128 before it is stored.
    Velocity_Set(std::clamp(value, 0, k_velocity_max));
}

void rzuiVelocity::reset_value() {
    Velocity_Set(Velocity_k_default);
}

bool rzuiVelocity::knob_hit(const rzuiCursor& cursor) const {
    return slider_.knob_hit(*this, get_value(), cursor);
}

bool rzuiVelocity::act_free(rzuiCursor* cursor) {
    // Only the knob takes the mouse; elsewhere the panel declines, and other panels are offered
    // the mouse.
    if (!created_ || !knob_hit(*cursor)) return false;
    if (cursor->left_pressed()) {
        // Action 1 drags from the value at the press.
        pressed_value_ = get_value();
        cursor->begin_action(this, 1, 0);
        set_part_state(0, RZUI_PRESSED);
    } else if (cursor->right_pressed()) {
        // Kept, so that a left press joining the right one gives back what the reset replaced.
        pressed_value_ = get_value();
        cursor->begin_action(this, 2, 0);
        reset_value();
        set_part_state(0, RZUI_PRESSED);
    } else {
        set_part_state(0, RZUI_HOVER);
    }
    return true;
}

bool rzuiVelocity::act1(rzuiCursor* cursor) {
    // Pressing the second button during a drag cancels it and restores the value from the press.
    if (cursor->both_held()) {
        set_value(pressed_value_);
        cursor->end_action();
        return true;
    }
    int px = 0, py = 0;
    cursor->press_position(&px, &py);
    // The drag moves relative to the press point, so grabbing the knob off-centre does not jump
    // it. Example: pressed 100 with a +40 move gives 140, clamped to 129, then stored as 128.
    const int64_t v = int64_t{pressed_value_} + slider_.value_at(*this, cursor->x(), cursor->y()) -
                      slider_.value_at(*this, px, py);
    // The 64-bit clamp keeps the int conversion in range; set_value then clamps again to 0..128.
    set_value(static_cast<int>(std::clamp<int64_t>(v, -1, k_velocity_max + 1)));
    if (cursor->left_held()) {
        set_part_state(0, RZUI_PRESSED);
        return true;
    }
    set_part_state(0, RZUI_NORMAL);
    cursor->end_action();
    return true;
}

bool rzuiVelocity::act2(rzuiCursor* cursor) {
    // Adding the left button after a right-click reset undoes that reset.
    if (cursor->both_held()) {
        set_value(pressed_value_);
        cursor->end_action();
        return true;
    }
    // This action ends on the first frame without the left button held, so a plain right click
    // resets and ends at once.
    if (cursor->left_held()) return true;
    set_part_state(0, RZUI_NORMAL);
    cursor->end_action();
    return true;
}

void rzuiVelocity::draw(rzuiCursor*) {
    qowDxDraw* d = rzui_drawer();
    if (!created_ || !d) return;
    d->put(rect_.left, rect_.top, &qoCell_rzv_velocity_back, rzui_parts_surface, &rect_);
    // The knob is placed from the shared value each frame, so changes made elsewhere show here.
    slider_.draw(*this, get_value(), part_state(0));
}
