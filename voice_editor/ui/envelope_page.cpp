/*
 * Edits the current voice unit's envelope on a scrolled grid picture, and provides the envelope
 * page's header with zoom buttons and a release-time slider. Each point is an (x, y) pair where x
 * is the time since the previous point and y a level from 0 to 128; a slot with both fields zero
 * is free. The editor sums these deltas to hit, insert and draw points. Each edit writes the unit
 * through WoiceEdit and sets its dirty bits, and redraw_map rebuilds the picture from the points
 * when a redraw is needed. Mouse input enters through act_free, which starts action 1 for a point
 * drag or action 7 for the scroll bar; act1 or act7 then carry that action until the button is
 * released.
 */
#include "voice_editor/ui/envelope_page.h"

#include <algorithm>
#include <climits>
#include <new>

#include "engine/numeric.h"
#include "engine/woice.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/mini_maps.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/page_panels.h"

namespace {

// Highest slot index; every index check below accepts 0 through this.
constexpr int k_last_slot = rzuiEnvelope::k_slots - 1;
// Levels are held to 0..128, and the picture uses two pixels per level, so the top level sits 256
// pixels above the bottom.
constexpr int k_level_max = 128;
// Point edits mark both the envelope and its picture as changed; a scroll alone marks only the
// picture.
constexpr uint32_t k_changed = WOICE_DIRTY_ENVELOPE | WOICE_DIRTY_ENVELOPE_MAP;

// Narrows a 64-bit intermediate to the stored 32-bit field by clamping rather than wrapping.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A free slot has both fields zero; add_point never takes slot 0 as free, because it holds the
// first point even at (0, 0).
bool slot_free(const rznaPoint& p) {
    return p.x == 0 && p.y == 0;
}

} // namespace

// Number of envelope steps one picture column covers, which is the inverse of the zoom. Zooms are
// compared exactly, so only the three header values match; any other value gives 0, which stops
// the map from redrawing and the time scale from showing.
int rzuiEnvelope_steps_per_column(float zoom) {
    if (zoom == 0.1f) return 10;
    if (zoom == 0.5f) return 2;
    if (zoom == 1.0f) return 1;
    return 0;
}

// Time has only a lower bound; level is held to 0..128.
void Envelope_ClampPoint(int64_t* time, int64_t* level) {
    if (*time < 0) *time = 0;
    *level = std::clamp<int64_t>(*level, 0, k_level_max);
}

// ---- envelope editor ------------------------------------------------------------------------------

rzuiEnvelope::~rzuiEnvelope() {
    delete scroll_;
}

bool rzuiEnvelope::create(WoiceEdit* document, rzuiPointFocus* focus) {
    if (created_ || !document) return false;
    // Registers one part per envelope slot, so a part's state (normal, hover, pressed) belongs to
    // the point with the same index.
    if (!init(rzuiEnvelope_layout, k_slots)) return false;
    scroll_ = new (std::nothrow) qoScroll();
    // On any allocation failure, the scroll bar and buffers are undone and created_ stays false.
    if (!scroll_ || !alloc_buffers(k_width, k_height, k_surface)) {
        delete scroll_;
        scroll_ = nullptr;
        release();
        return false;
    }
    uint32_t* fill = fill_picture();
    uint32_t* back = back_picture();
    for (int r = 0; r < k_height; r++)
        for (int j = 0; j < k_width; j++) {
            // Grid lines: a major line every 100 columns or on each 64th row, a minor one every 25
            // columns or on each 16th row; checking rows 63 and 15 puts each line on the last row
            // of its band.
            const bool major = j % 100 == 0 || r % 64 == 63;
            const bool minor = j % 25 == 0 || r % 16 == 15;
            const size_t at = static_cast<size_t>(r) * k_width + j;
            fill[at] = major   ? rzuiEnvelope_fill_major
                       : minor ? rzuiEnvelope_fill_minor
                               : rzuiEnvelope_fill_plain;
            back[at] = major   ? rzuiEnvelope_back_major
                       : minor ? rzuiEnvelope_back_minor
                               : rzuiEnvelope_back_plain;
        }
    document_ = document;
    focus_ = focus;
    scroll_->bind(rzui_drawer(), rzui_parts_surface, false);
    // The bar works before the first picture is made: its total is set here once too.
    const int a = rzuiEnvelope_steps_per_column(document->envelope_zoom());
    // The total is in columns: ten seconds of steps divided by the steps per column, so with a at
    // 2 it is k_fps / 2 * 10. An unknown zoom leaves the bar empty.
    scroll_->set_total(a ? WoiceEdit::k_fps / a * 10 : 0);
    // Both scroll steps are k_fps / 2, the same value redraw_map later sets from the unit's own
    // rate.
    scroll_->set_steps(WoiceEdit::k_fps / 2, WoiceEdit::k_fps / 2);
    scroll_->set_offset(0);
    // Makes the first redraw_map build the picture.
    request_redraw();
    created_ = true;
    return true;
}

rznaVoiceUnit* rzuiEnvelope::unit() const {
    // Every edit goes to whichever unit the document has selected at that moment, so switching
    // units needs no rebinding here.
    return document_ ? document_->current() : nullptr;
}

int32_t rzuiEnvelope::offset() const {
    return scroll_ ? scroll_->get_offset() : 0;
}

float rzuiEnvelope::zoom() const {
    return document_ ? document_->envelope_zoom() : 1.0f;
}

// Column within the 100-column grid pattern, shifted by the scroll offset so the grid moves with
// the envelope: offset 130 and column 5 give pattern column 35.
int rzuiEnvelope::pattern_column(int j, int32_t offset) {
    return static_cast<int>((int64_t{offset} + j) % 100);
}

void rzuiEnvelope::to_envelope(int mouse_x, int mouse_y, int64_t* time, int64_t* level, bool clamp) const {
    // In single precision: 1 / 0.1f is 10 there, and a column of 3 dots reads 30 steps.
    const float z = zoom();
    // The cursor's distance from the panel's left edge plus the scroll offset gives pixels from
    // the envelope's start. Time is that divided by the zoom, and level is half the height above
    // the bottom. At zoom 0.5 and offset 0, a cursor 40 pixels right and 20 up reads time 80,
    // level 10.
    const float along = static_cast<float>(int64_t{mouse_x} - rzna_f2i(rect_.left) + offset());
    *time = rzna_f2i(along * (1.0f / z));
    *level = rzna_f2i(static_cast<float>(rzna_f2i(rect_.bottom) - int64_t{mouse_y}) * 0.5f);
    // hit_point passes false and compares raw values; adds and drags clamp.
    if (clamp) Envelope_ClampPoint(time, level);
}

bool rzuiEnvelope::get_point(int index, int32_t* x, int32_t* y) const {
    const rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points || index < 0 || index > k_last_slot) return false;
    // Null out-parameters are skipped, so a caller may ask for just one coordinate.
    if (x) *x = u->envelope_points[index].x;
    if (y) *y = u->envelope_points[index].y;
    return true;
}

bool rzuiEnvelope::set_point(int index, int64_t x, int64_t y) {
    rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points || index < 0 || index > k_last_slot) return false;
    // The stored x is a delta, so a new x moves this point and every later one together.
    Envelope_ClampPoint(&x, &y);
    u->envelope_points[index] = {saturate(x), saturate(y)};
    document_->set_dirty(k_changed);
    request_redraw();
    return true;
}

int rzuiEnvelope::hit_point(const rzuiCursor& cursor) const {
    const rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points) return -1;
    int64_t t = 0, level = 0;
    to_envelope(cursor.x(), cursor.y(), &t, &level, false);
    // Three pixels either side, in time units: at zoom 0.1 that is 30 steps, at zoom 1 it is 3.
    const int64_t tolerance = rzna_f2i(3.0f / zoom());
    int64_t time = 0;
    // Empty slots are visited too: they sit at the last point's time on level 0.
    for (int i = 0; i < k_slots; i++) {
        const rznaPoint& p = u->envelope_points[i];
        // Each point stores the time since the previous one, so the running sum gives its absolute
        // time.
        time += p.x;
        // Both windows are half-open; the level window is three levels, which is six pixels, each
        // way. The first index that matches wins.
        if (t >= time - tolerance && t < time + tolerance && level >= p.y - 3 && level < p.y + 3) return i;
    }
    return -1;
}

int rzuiEnvelope::add_point(const rzuiCursor& cursor) {
    rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points) return -1;
    rznaPoint* e = u->envelope_points;
    // A slot is free only when both its x and y are 0: a used point at x 0 is a vertical step.
    bool any_free = false;
    // Slot 0 is skipped, since it is taken as the first point even at (0, 0).
    for (int i = 1; i <= k_last_slot; i++)
        if (slot_free(e[i])) any_free = true;
    // With every slot used, the click adds nothing and act_free gets -1.
    if (!any_free) return -1;
    int64_t t = 0, level = 0;
    to_envelope(cursor.x(), cursor.y(), &t, &level);
    int answer = -1;
    // t is reduced by each point it passes, so at each slot it is relative to the previous point,
    // as the stored x values are.
    for (int i = 0; i <= k_last_slot && answer < 0; i++) {
        if (i == k_last_slot) {
            // Past every used slot: the last one takes the point when it is free.
            if (slot_free(e[i])) {
                e[i] = {saturate(t), saturate(level)};
                answer = i;
            }
            break;
        }
        // A free slot means t lies past every used point, so t becomes the delta of a new last
        // point.
        if (i > 0 && slot_free(e[i])) {
            e[i] = {saturate(t), saturate(level)};
            answer = i;
        } else if (t < e[i].x) {
            for (int k = k_last_slot; k > i; k--)
                e[k] = e[k - 1];
            e[i + 1].x = saturate(int64_t{e[i + 1].x} - t);
            e[i] = {saturate(t), saturate(level)};
            answer = i;
        } else if (t == e[i].x) {
            e[i].y = saturate(level);
            answer = i;
        } else {
            // Past this point, so the remainder is carried on to the next slot.
            t -= e[i].x;
        }
    }
    if (answer < 0) return -1;
    document_->set_dirty(k_changed);
    request_redraw();
    return answer;
}

bool rzuiEnvelope::delete_point(int index) {
    rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points || index < 0 || index > k_last_slot) return false;
    rznaPoint* e = u->envelope_points;
    // Refused when slot 1's delta is 0, which covers an envelope holding only its first point.
    if (e[1].x == 0) return false;
    // The focused index could name a different point once the slots shift, so the focus is dropped
    // first.
    if (focus_) focus_->clear();
    // The next used point takes over the deleted delta, so it and all later points keep their
    // absolute times: deltas 40 and 60 become 100.
    if (index < k_last_slot && !slot_free(e[index + 1]))
        e[index + 1].x = saturate(int64_t{e[index + 1].x} + e[index].x);
    for (int k = index; k < k_last_slot; k++)
        e[k] = e[k + 1];
    // The vacated last slot is made free.
    e[k_last_slot] = {0, 0};
    document_->set_dirty(k_changed);
    request_redraw();
    return true;
}

bool rzuiEnvelope::drag_point(const rzuiCursor& cursor) {
    int index = 0;
    if (!cursor.param(&index) || index < 0 || index > k_last_slot) return false;
    int px = 0, py = 0;
    cursor.press_position(&px, &py);
    int64_t t_now = 0, l_now = 0, t_press = 0, l_press = 0;
    to_envelope(cursor.x(), cursor.y(), &t_now, &l_now);
    to_envelope(px, py, &t_press, &l_press);
    // The cursor's travel since the press is added to the point's values recorded at the press,
    // not to its current ones. Each frame therefore recomputes from the press, and rounding does
    // not build up.
    return set_point(index, press_x_ + (t_now - t_press), press_y_ + (l_now - l_press));
}

bool rzuiEnvelope::on_layout() {
    // The scroll bar is given the panel's rectangle each time the layout changes.
    if (scroll_) scroll_->set_rect(&rect_);
    return true;
}

bool rzuiEnvelope::act_free(rzuiCursor* cursor) {
    if (!created_) return false;
    // The scroll bar gets the first look, even outside the envelope area, and action 7 then
    // carries its drag.
    if (scroll_->update(static_cast<float>(cursor->x()), static_cast<float>(cursor->y()), cursor->left_held(),
                        cursor->left_pressed())) {
        if (scroll_->is_changed()) document_->set_dirty(WOICE_DIRTY_ENVELOPE_MAP);
        cursor->begin_action(this, 7, 0);
        return true;
    }
    if (!cursor->in_rect(rect_)) return false;
    if (cursor->left_pressed()) {
        // A left press on empty ground adds a point at the cursor and starts dragging it at once.
        int index = hit_point(*cursor);
        if (index < 0) index = add_point(*cursor);
        int32_t x = 0, y = 0;
        if (index >= 0 && get_point(index, &x, &y)) {
            // These press values are what drag_point measures every move from.
            press_x_ = x;
            press_y_ = y;
            cursor->begin_action(this, 1, index);
            set_part_state(index, RZUI_PRESSED);
            if (focus_) focus_->set(rzuiPointFocus::k_envelope, index, this);
            return true;
        }
    }
    if (cursor->right_pressed()) {
        const int index = hit_point(*cursor);
        // A right press deletes the point under the cursor and then waits for the button's
        // release.
        if (index >= 0 && delete_point(index)) {
            cursor->wait_release();
            return true;
        }
    }
    // With no press, a point under the cursor is drawn as hovered, and false is returned as when
    // nothing is hit.
    const int index = hit_point(*cursor);
    if (index >= 0) set_part_state(index, RZUI_HOVER);
    return false;
}

bool rzuiEnvelope::act1(rzuiCursor* cursor) {
    // Runs each frame of the drag; the part state follows the left button, and the action ends on
    // its release.
    drag_point(*cursor);
    const int index = cursor->param();
    if (cursor->left_held()) {
        set_part_state(index, RZUI_PRESSED);
    } else {
        set_part_state(index, RZUI_NORMAL);
        cursor->end_action();
    }
    return true;
}

bool rzuiEnvelope::act7(rzuiCursor* cursor) {
    // The drag lasts as long as the scroll bar keeps taking the input; a change still marks the
    // picture on the frame the drag ends.
    if (!scroll_->update(static_cast<float>(cursor->x()), static_cast<float>(cursor->y()),
                         cursor->left_held(), cursor->left_pressed()))
        cursor->end_action();
    if (scroll_->is_changed()) document_->set_dirty(WOICE_DIRTY_ENVELOPE_MAP);
    return true;
}

bool rzuiEnvelope::redraw_map() {
    const int a = rzuiEnvelope_steps_per_column(zoom());
    // An unknown zoom leaves the old picture in place and reports false.
    if (!created_ || a == 0) return false;
    // If nothing has changed since the last picture, nothing is drawn again and true is returned.
    if (!redraw_needed()) return true;
    const rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points) return false;
    // The unit's own envelope rate sets the ten seconds the bar spans; the document's default is
    // used when the unit's rate is not positive.
    const int rate = u->envelope_fps > 0 ? u->envelope_fps : WoiceEdit::k_fps;
    // Ten seconds of envelope.
    scroll_->set_total(rate / a * 10);
    scroll_->set_steps(rate / 2, rate / 2);
    const int32_t s = offset();
    const int n = rzuiEnvelope_point_count(u->envelope_points);
    int rows[k_width], patterns[k_width];
    for (int j = 0; j < k_width; j++) {
        // Column j shows time a times the scrolled column, which matches to_envelope because a is
        // the inverse of the zoom: a at 2 and offset 50 put column 10 at time 120.
        const int64_t time = int64_t{a} * s + int64_t{a} * j;
        const int64_t level = rzuiEnvelope_level_at(u->envelope_points, n, time);
        // Two pixels per level up from the bottom: level 0 gives row k_height, level 10 gives
        // k_height - 20. The clamp keeps rows inside the picture.
        rows[j] = static_cast<int>(std::clamp<int64_t>(k_height - level * 2, 0, k_height));
        patterns[j] = pattern_column(j, s);
    }
    compose_all(rows, patterns);
    return upload();
}

bool rzuiEnvelope::move_point(int index, int dx, int dy) {
    int32_t x = 0, y = 0;
    if (!get_point(index, &x, &y)) return false;
    // dx changes the stored delta, so a time nudge also moves every later point.
    return set_point(index, int64_t{x} + dx, int64_t{y} + dy);
}

bool rzuiEnvelope::step_point(bool backwards) {
    int index = 0;
    // Acts only while the focus is on an envelope point.
    if (!focus_ || focus_->get(&index) != rzuiPointFocus::k_envelope) return false;
    const rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points) return false;
    if (backwards) {
        if (index <= 0) return false;
        index--;
    } else {
        // Stepping forward stops at the first slot whose delta is 0, as the count in draw does.
        if (index >= k_last_slot - 1 || u->envelope_points[index + 1].x == 0) return false;
        index++;
    }
    focus_->set(rzuiPointFocus::k_envelope, index, this);
    return true;
}

// spacing is the pixels between labels and increment the steps between them, which is spacing
// times steps per column: 250 pixels at 2 give 500.
bool rzuiEnvelope::time_scale(int* spacing, int* increment) const {
    switch (rzuiEnvelope_steps_per_column(zoom())) {
    case 1:
        *spacing = 100;
        *increment = 100;
        return true;
    case 2:
        *spacing = 250;
        *increment = 500;
        return true;
    case 10:
        *spacing = 100;
        *increment = 1000;
        return true;
    default:
        return false;
    }
}

void rzuiEnvelope::put_time_scale() const {
    int spacing = 0, increment = 0;
    if (!time_scale(&spacing, &increment)) return;
    const int64_t s = offset();
    int64_t position = 0, sum = 0;
    // Skips to the first label that is no more than 16 pixels left of the visible start. With a at
    // 1 and offset 250, labels 0, 100 and 200 are skipped, and the first lands 50 pixels in and
    // reads 3.
    while (position - s < -16) {
        position += spacing;
        sum += increment;
    }
    // Six labels are drawn, each showing its step count in hundreds.
    for (int k = 0; k < 6; k++) {
        TimeLabel_Put(static_cast<float>(position - s) + rect_.left, rect_.top, static_cast<int>(sum / 100),
                      &rect_);
        position += spacing;
        sum += increment;
    }
}

void rzuiEnvelope::draw(rzuiCursor* cursor) {
    if (!created_) return;
    const float l = rect_.left, t = rect_.top, b = rect_.bottom;
    rzuiPage_put_frame(rect_, qoCell_rzv_enve_header);
    scroll_->put();
    static constexpr qoFRect k_all{0, 0, k_width, k_height};
    // The whole picture is put at the panel's top-left corner.
    if (qowDxDraw* d = rzui_drawer()) d->put(l, t, &k_all, surface(), &rect_);
    put_time_scale();

    const rznaVoiceUnit* u = unit();
    if (!u || !u->envelope_points) return;
    const rznaPoint* e = u->envelope_points;
    // The count stops at the first entry whose x is 0, as the count of the design does.
    int shown = 1;
    // Slot 0 is counted without a check; the used points after it are counted while their deltas
    // are nonzero.
    while (shown < k_slots && e[shown].x != 0)
        shown++;
    TinyDigits_PutUnclipped(l + 452, t - 16, shown);

    int focused = -1;
    const bool has_focus =
        focus_ && focus_->get_panel() == this && focus_->get(&focused) == rzuiPointFocus::k_envelope;
    if (!has_focus) focused = -1;
    // Markers are drawn only while hover_ is set, an action of this panel is running, or one of
    // its points has the focus.
    if (!hover_ && !(cursor && cursor->owner() == this) && !has_focus) return;
    const float z = zoom();
    const float s = static_cast<float>(offset());
    const int n = rzuiEnvelope_point_count(e);
    int64_t time = 0;
    for (int i = 0; i < n; i++) {
        time += e[i].x;
        // x is the running time scaled by the zoom, less the scroll offset; y is two pixels per
        // level above the bottom.
        const float x = l + static_cast<float>(time) * z - s;
        const float y = b - 2.0f * static_cast<float>(e[i].y);
        const int state = part_state(i);
        rzuiPage_put_clipped(x - 3, y - 3, qoCell_rzv_point_marker(state), rect_);
        if (i == focused) rzuiPage_put_clipped(x - 7, y - 7, qoCell_rzv_focus_ring, rect_);
        // Hovered, pressed or focused points show their delta and level beside the marker.
        if (state != RZUI_NORMAL || i == focused) {
            TinyDigits_Put(x + 8, y - 16, e[i].x, &rect_);
            TinyDigits_Put(x + 8, y - 8, e[i].y, &rect_);
        }
    }
}

// ---- header ---------------------------------------------------------------------------------------

rzuiEnveHead::~rzuiEnveHead() = default;

bool rzuiEnveHead::create(WoiceEdit* document) {
    if (created_ || !document || !init(rzuiEnveHead_layout, 4)) return false;
    // Three zoom buttons 48 pixels apart, in the same order as k_zooms in act2.
    for (int i = 0; i < 3; i++)
        buttons_[i] = {i, 16.0f + 48.0f * i, 4, &qoCell_rzv_zoom_button};
    // The back button is the panel's fourth part.
    buttons_[k_back] = {0, 240, 0, &qoCell_rzv_page_back};
    document_ = document;
    created_ = true;
    return true;
}

bool rzuiEnveHead::act_free(rzuiCursor* cursor) {
    return created_ && rzuiPage_buttons_free(this, buttons_, 4, cursor);
}

bool rzuiEnveHead::act2(rzuiCursor* cursor) {
    const int i = rzuiPage_buttons_released(this, cursor);
    static constexpr float k_zooms[] = {0.1f, 0.5f, 1.0f};
    // Button order 0.1, 0.5, 1.0 matches k_steps in draw: 10, 2 and 1 steps per column.
    if (i >= 0 && i < 3) document_->set_envelope_zoom(k_zooms[i]);
    // Back sets the document's page to k_page_both.
    if (i == k_back) document_->set_page(WoiceEdit::k_page_both);
    return true;
}

void rzuiEnveHead::draw(rzuiCursor*) {
    if (!created_) return;
    const int current = rzuiEnvelope_steps_per_column(document_->envelope_zoom());
    // The button for the current zoom is drawn pressed; with an unknown zoom, no zoom button is
    // drawn.
    if (current != 0) {
        static constexpr int k_steps[] = {10, 2, 1};
        for (int i = 0; i < 3; i++)
            buttons_[i].draw(*this, k_steps[i] == current ? RZUI_PRESSED : part_state(i));
    }
    buttons_[k_back].draw(*this, part_state(k_back));
}

// ---- release time ---------------------------------------------------------------------------------

rzuiReleaseTime::~rzuiReleaseTime() = default;

bool rzuiReleaseTime::create(WoiceEdit* document) {
    if (created_ || !document || !init(rzuiReleaseTime_layout, 1)) return false;
    slider_.vertical = 0;
    slider_.scale = 10.0f;
    slider_.knob_x = 120;
    slider_.knob_y = 12;
    slider_.text_x = 80;
    slider_.text_y = 8;
    document_ = document;
    created_ = true;
    return true;
}

int rzuiReleaseTime::get_value() const {
    const rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!u || !u->envelope_points) return 0;
    // The release time is the delta of the point at index head count plus body count.
    return u->envelope_points[u->envelope_head_num + u->envelope_body_num].x;
}

bool rzuiReleaseTime::set_value(int value) {
    rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!created_ || !u || !u->envelope_points) return false;
    // The value is held to 1..1000, and only the envelope bit is set.
    u->envelope_points[u->envelope_head_num + u->envelope_body_num].x = std::clamp(value, 1, 1000);
    document_->set_dirty(WOICE_DIRTY_ENVELOPE);
    return true;
}

bool rzuiReleaseTime::knob_hit(const rzuiCursor& cursor) const {
    return slider_.knob_hit(*this, get_value(), cursor);
}

bool rzuiReleaseTime::act_free(rzuiCursor* cursor) {
    if (!created_ || !knob_hit(*cursor)) return false;
    if (cursor->left_pressed()) {
        // The value at the press is the base for the drag and the value a cancel restores.
        pressed_value_ = get_value();
        cursor->begin_action(this, 1, 0);
        set_part_state(0, RZUI_PRESSED);
    } else if (cursor->right_pressed()) {
        pressed_value_ = get_value();
        cursor->begin_action(this, 2, 0);
        // A right press resets the value at once; action 2 then only waits for the release.
        reset_value();
        set_part_state(0, RZUI_PRESSED);
    } else {
        set_part_state(0, RZUI_HOVER);
    }
    return true;
}

bool rzuiReleaseTime::act1(rzuiCursor* cursor) {
    // Holding both buttons cancels: the value at the press comes back, and the action ends.
    if (cursor->both_held()) {
        set_value(pressed_value_);
        cursor->end_action();
        return true;
    }
    int px = 0, py = 0;
    cursor->press_position(&px, &py);
    // The new value is the press value plus the slider's value difference between the cursor and
    // the press position, so where the knob was grabbed does not matter.
    set_value(pressed_value_ + slider_.value_at(*this, cursor->x(), cursor->y()) -
              slider_.value_at(*this, px, py));
    if (cursor->left_held()) {
        set_part_state(0, RZUI_PRESSED);
    } else {
        set_part_state(0, RZUI_NORMAL);
        cursor->end_action();
    }
    return true;
}

bool rzuiReleaseTime::act2(rzuiCursor* cursor) {
    if (cursor->both_held()) {
        set_value(pressed_value_);
        cursor->end_action();
    } else if (cursor->left_held()) {
        set_part_state(0, RZUI_PRESSED);
    } else {
        set_part_state(0, RZUI_NORMAL);
        cursor->end_action();
    }
    return true;
}

void rzuiReleaseTime::draw(rzuiCursor*) {
    if (!created_) return;
    rzuiPage_put(rect_.left, rect_.top, qoCell_rzv_release_back);
    // The slider is drawn only while the document has a current unit.
    if (document_->current()) slider_.draw(*this, get_value(), part_state(0));
}
