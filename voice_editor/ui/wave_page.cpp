/*
 * Four panels edit the selected unit's wave. The map paints a two-cycle grid picture once at
 * create, then on each requested redraw turns the oscillator's output into one row per column and
 * draws the point markers over it; a left press adds or takes a coordinate point and drives it
 * through action slot 1, measured from the press position the cursor keeps, and a right press
 * deletes one. The header switches mode after a confirmation and resets the wave. The overtone
 * list drags one amplitude per harmonic under a scroll, and the preset buttons rewrite the points
 * when released.
 */
#include "voice_editor/ui/wave_page.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>

#include "engine/numeric.h"
#include "engine/pulse_oscillator.h"
#include "engine/woice.h"
#include "framework/base/message_presenter.h"
#include "framework/ui/digits.h"
#include "framework/ui/scroll.h"
#include "framework/ui/sheet_cells.h"
#include "framework/ui/words.h"
#include "voice_editor/app.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/mouse_state.h"
#include "voice_editor/ui/page_panels.h"

namespace {

constexpr int k_points = WoiceEdit::k_wave_points;
// The map shows two cycles of 256 samples; the second is the grey period.
constexpr int k_cycle = 256;
// Every edit on this page raises these two flags together; the header's mode switch adds
// WOICE_DIRTY_CHANGED to them.
constexpr uint32_t k_wave_changed = WOICE_DIRTY_SAMPLE | WOICE_DIRTY_WAVE_MAP;

// Grid line class of a column and row: 0 major, 1 minor, 2 none.
int wave_grid(int j, int r) {
    // Major lines win over minor ones: column 95 (95 % 32 == 31) is minor, column 127 is major,
    // and any column on row 63 is major whatever its own class.
    if (j % 128 == 127 || r % 64 == 63) return 0;
    if (j % 32 == 31 || r % 16 == 15) return 1;
    return 2;
}

int next_from_clock(void*) {
    // The generator is never seeded; the local second picks how far into its sequence to go.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (int i = 0; i < local.tm_sec % 10; i++)
        std::rand();
    return std::rand();
}

// One source shared by every RandomRange call; the user pointer is passed to it unchanged.
rzuiRandomNext g_random = next_from_clock;
void* g_random_user = nullptr;

} // namespace

// Also used after offset arithmetic, so a click or drag outside the map lands on its edge: a wave
// y of 140 becomes 127, an x of -5 becomes 0.
void Wave_ClampPoint(int* x, int* y) {
    *x = std::clamp(*x, 0, 255);
    *y = std::clamp(*y, -127, 127);
}

// ---- wave map ------------------------------------------------------------------------------------

rzuiWave::~rzuiWave() = default;

// The steps run in order: init with one part state per point, then the 512 by 256 picture buffers
// and the sine table of 256 columns per cycle. A failure after init releases, so a later create
// can init again, and created_ is set last.
bool rzuiWave::create(WoiceEdit* document, rzuiPointFocus* focus) {
    if (created_ || !document) return false;
    if (!init(rzuiWave_layout, k_points)) return false;
    if (!alloc_buffers(k_width, k_height, k_surface) || !sines_.init(k_width, k_cycle)) {
        release();
        return false;
    }
    uint32_t* fill = fill_picture();
    uint32_t* back = back_picture();
    // Columns 256 and up are the grey second cycle; rows 0..127 lie above the zero line (wave y 0
    // is row 128) and take the high colours.
    for (int r = 0; r < k_height; r++)
        for (int j = 0; j < k_width; j++) {
            const size_t at = static_cast<size_t>(r) * k_width + j;
            const bool high = r < 128;
            if (j >= 256) {
                fill[at] = high ? rzuiWave_grey_fill_high : rzuiWave_grey_fill_low;
                back[at] = high ? rzuiWave_grey_back_high : rzuiWave_grey_back_low;
            } else {
                const int g = wave_grid(j, r);
                fill[at] = high ? rzuiWave_fill_high[g] : rzuiWave_fill_low[g];
                back[at] = rzuiWave_back[g];
            }
        }
    document_ = document;
    focus_ = focus;
    request_redraw();
    created_ = true;
    return true;
}

// Every point method goes through this lookup, so each answers false or -1 when it gives null.
rznaVoiceUnit* rzuiWave::coordinate_unit() const {
    return rzuiPage_unit_of_type(document_, rznaWAVE_COORDINATE);
}

// Example: rect left 100, top 50 and mouse (164, 90) give x 64 and y 128 - 40 = 88; row 128 of the
// map is y 0.
void rzuiWave::to_wave(int mouse_x, int mouse_y, int* x, int* y) const {
    *x = mouse_x - rzna_f2i(rect_.left);
    *y = 128 - (mouse_y - rzna_f2i(rect_.top));
}

// Index 0 is refused: it is the fixed entry at x 0.
bool rzuiWave::get_point(int index, int* x, int* y) const {
    const rznaVoiceUnit* u = coordinate_unit();
    if (!u || index < 1 || index >= u->wave_num || index >= k_points) return false;
    *x = u->wave_points[index].x;
    *y = u->wave_points[index].y;
    return true;
}

// Example: neighbours at x 40 and 80 and a request for x 100 give clamp 100, then max 100, then
// min 80, so the point stops on its right neighbour's x. The last point is bounded only from the
// left.
bool rzuiWave::set_point(int index, int x, int y) {
    rznaVoiceUnit* u = coordinate_unit();
    if (!u || index < 1 || index >= u->wave_num || index >= k_points) return false;
    Wave_ClampPoint(&x, &y);
    x = std::max(x, u->wave_points[index - 1].x);
    if (index + 1 < u->wave_num && index + 1 < k_points) x = std::min(x, u->wave_points[index + 1].x);
    u->wave_points[index] = {x, y};
    document_->set_dirty(k_wave_changed);
    request_redraw();
    return true;
}

// The search runs from the highest index down, so where boxes overlap the later point wins; the
// box spans x - 4..x + 3 and y - 8..y + 7. Column 0 never hits, which keeps entry 0 out of the
// mouse's reach.
int rzuiWave::hit_point(const rzuiCursor& cursor) const {
    const rznaVoiceUnit* u = coordinate_unit();
    if (!u || u->wave_num <= 1) return -1;
    int x = 0, y = 0;
    to_wave(cursor.x(), cursor.y(), &x, &y);
    Wave_ClampPoint(&x, &y);
    if (x == 0) return -1;
    for (int i = std::min(u->wave_num, k_points) - 1; i >= 1; i--) {
        const rznaPoint& p = u->wave_points[i];
        if (x >= p.x - 4 && x < p.x + 4 && y >= p.y - 8 && y < p.y + 8) return i;
    }
    return -1;
}

// Refused once wave_num already reaches k_points. The list is walked in ascending x: an equal x
// only overwrites that y and keeps the count; otherwise the tail shifts up one. Example: points at
// x 0, 64 and 192 and a click at x 100 give i 2, 192 moves to slot 3, the count becomes 4 and 2 is
// returned.
int rzuiWave::add_point(const rzuiCursor& cursor) {
    rznaVoiceUnit* u = coordinate_unit();
    if (!u || u->wave_num > k_points - 1 || u->wave_num < 0) return -1;
    int x = 0, y = 0;
    to_wave(cursor.x(), cursor.y(), &x, &y);
    Wave_ClampPoint(&x, &y);
    if (x == 0) return -1;
    document_->set_dirty(k_wave_changed);
    request_redraw();
    const int n = u->wave_num;
    rznaPoint* p = u->wave_points;
    int i = 0;
    for (; i < n; i++) {
        if (p[i].x == x) {
            p[i].y = y;
            return i;
        }
        if (p[i].x > x) break;
    }
    for (int k = n; k > i; k--)
        p[k] = p[k - 1];
    p[i] = {x, y};
    u->wave_num = n + 1;
    return i;
}

// The new position is the point's own position at the press (saved by act_free) plus the mouse's
// wave movement since the press. Both mouse ends are clamped first, so motion beyond the edge adds
// nothing. Example: point at (64, 40), press at wave (66, 38) and now (90, 30) give (88, 32).
bool rzuiWave::drag_point(const rzuiCursor& cursor) {
    const rznaVoiceUnit* u = coordinate_unit();
    int index = 0;
    if (!u || !cursor.param(&index) || index <= 0 || u->wave_num <= 1) return false;
    int px = 0, py = 0, now_x = 0, now_y = 0, press_x = 0, press_y = 0;
    cursor.press_position(&px, &py);
    to_wave(cursor.x(), cursor.y(), &now_x, &now_y);
    Wave_ClampPoint(&now_x, &now_y);
    to_wave(px, py, &press_x, &press_y);
    Wave_ClampPoint(&press_x, &press_y);
    int x = press_x_ + now_x - press_x, y = press_y_ + now_y - press_y;
    Wave_ClampPoint(&x, &y);
    if (x == 0) return false;
    if (focus_) focus_->set(rzuiPointFocus::k_wave, index, this);
    return set_point(index, x, y);
}

// Later entries shift down through the whole array and the last slot is zeroed. An index outside
// 1..wave_num - 1 changes nothing but still marks dirty and answers true.
bool rzuiWave::delete_point(int index) {
    rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!u || !u->wave_points) return false;
    if (index > 0 && index < k_points && index < u->wave_num) {
        for (int k = index; k < k_points - 1; k++)
            u->wave_points[k] = u->wave_points[k + 1];
        u->wave_points[k_points - 1] = {0, 0};
        u->wave_num--;
    }
    document_->set_dirty(k_wave_changed);
    request_redraw();
    return true;
}

// A left press takes the point under the cursor or adds one there, saves its position and routes
// later frames to act1 with the index as the parameter. A right press deletes the point hit and
// holds the cursor until release. Otherwise the point under the cursor shows hover; layout clears
// part states each frame, so this runs each frame.
bool rzuiWave::act_free(rzuiCursor* cursor) {
    if (!created_ || !cursor->in_rect(rect_)) return false;
    if (cursor->left_pressed()) {
        int index = hit_point(*cursor);
        if (index < 0) index = add_point(*cursor);
        int x = 0, y = 0;
        if (index >= 0 && get_point(index, &x, &y)) {
            press_x_ = x;
            press_y_ = y;
            cursor->begin_action(this, 1, index);
            set_part_state(index, RZUI_PRESSED);
            if (focus_) focus_->set(rzuiPointFocus::k_wave, index, this);
            return true;
        }
    }
    // Any right press inside the map is taken, even one that hits no point.
    if (cursor->right_pressed()) {
        const int index = hit_point(*cursor);
        if (index >= 0) delete_point(index);
        cursor->wait_release();
        return true;
    }
    const int index = hit_point(*cursor);
    if (index < 0) return false;
    set_part_state(index, RZUI_HOVER);
    return true;
}

// Called every frame of the drag: the point follows the mouse each frame, and the action ends on
// the first frame with the left button up.
bool rzuiWave::act1(rzuiCursor* cursor) {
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

// Relative move through set_point, so the same clamp and neighbour bounds apply.
bool rzuiWave::move_point(int index, int dx, int dy) {
    int x = 0, y = 0;
    if (!get_point(index, &x, &y)) return false;
    return set_point(index, x + dx, y + dy);
}

// Moves the wave focus one index within 1..wave_num - 1. With wave_num 5, stepping forward from 4
// or backward from 1 is refused.
bool rzuiWave::step_point(bool backwards) {
    int index = 0;
    if (!focus_ || focus_->get(&index) != rzuiPointFocus::k_wave) return false;
    const rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!u) return false;
    if (backwards ? index <= 1 : index >= u->wave_num - 1) return false;
    focus_->set(rzuiPointFocus::k_wave, backwards ? index - 1 : index + 1, this);
    return true;
}

// Returns true with nothing done while not created or when no redraw was requested.
bool rzuiWave::redraw_map() {
    if (!created_ || !redraw_needed()) return true;
    const rznaVoiceUnit* u = document_->current();
    if (!u || !u->wave_points) return false;
    // The modes use different scales: a coordinate wave of volume 64 passes through its points.
    const bool overtone = u->wave_type == rznaWAVE_OVERTONE;
    const int n = std::clamp(u->wave_num, 0, k_points);
    // A silent harmonic adds exactly nothing to the oscillator's sum: only the sounding ones are
    // given, each a sine per column.
    rznaPoint sounding[k_points];
    int count = 0;
    for (int i = 0; i < n; i++)
        if (!overtone || u->wave_points[i].y != 0) sounding[count++] = u->wave_points[i];
    double levels[k_width];
    if (overtone) {
        sines_.levels(sounding, count, u->volume, levels);
    } else {
        // In coordinate mode the oscillator is readied over one cycle of 256, and each column j
        // samples it at j % 256, so the grey half repeats the first cycle.
        rznaPulse_Oscillator osc(nullptr, nullptr, nullptr, nullptr);
        osc.ready(sounding, count, u->volume, k_cycle, u->wave_reso);
        for (int j = 0; j < k_width; j++)
            levels[j] = osc.get_coordinate(j % k_cycle);
    }
    int rows[k_width], patterns[k_width];
    for (int j = 0; j < k_width; j++) {
        // Example: a coordinate level of 0.5 gives d 128 and row 0; -0.25 gives d -64 and row 192;
        // an overtone level of 0.5 is halved to d 64 and row 64. Rows are clamped to 0..255.
        const int d = overtone ? rzna_f2i(levels[j] * 256 / 2) : rzna_f2i(levels[j] * 256);
        rows[j] = std::clamp(128 - d, 0, k_height - 1);
        patterns[j] = j;
    }
    compose_all(rows, patterns);
    return upload();
}

// The frame, the map picture and the point count are drawn always.
void rzuiWave::draw(rzuiCursor* cursor) {
    if (!created_) return;
    const float l = rect_.left, t = rect_.top, r = rect_.right;
    rzuiPage_put_frame(rect_, qoCell_rzv_wave_header);
    static constexpr qoFRect k_all{0, 0, k_width, k_height};
    if (qowDxDraw* d = rzui_drawer()) d->put_in_view(l, t, &k_all, surface());
    const rznaVoiceUnit* u = document_->current();
    if (!u || !u->wave_points) return;
    TinyDigits_PutUnclipped(l + 452, t - 16, u->wave_num);

    int focused = -1;
    const bool has_focus =
        focus_ && focus_->get_panel() == this && focus_->get(&focused) == rzuiPointFocus::k_wave;
    if (!has_focus) focused = -1;
    const bool coordinate = u->wave_type == rznaWAVE_COORDINATE;
    // Markers are drawn only when the focus belongs to this map, or for a coordinate wave while
    // the map is hovered or owns the running action.
    if (!has_focus && !(coordinate && (hover_ || (cursor && cursor->owner() == this)))) return;
    const int n = std::clamp(u->wave_num, 0, k_points);
    for (int i = 0; i < n; i++) {
        const float x = l + static_cast<float>(u->wave_points[i].x);
        // The inverse of to_wave: wave y 0 is 128 pixels below the top.
        const float y = t + 128 - static_cast<float>(u->wave_points[i].y);
        const int state = part_state(i);
        rzuiPage_put_clipped(x - 3, y - 3, qoCell_rzv_point_marker(state), rect_);
        if (i == focused) rzuiPage_put_clipped(x - 7, y - 7, qoCell_rzv_focus_ring, rect_);
        // Coordinates are printed only beside a hovered, pressed or focused point.
        if (state != RZUI_NORMAL || i == focused) {
            TinyDigits_PutUnclipped(x + 8, y - 16, u->wave_points[i].x);
            TinyDigits_PutUnclipped(x + 8, y - 8, u->wave_points[i].y);
        }
    }
    // The cursor's wave position is shown unclamped, so it can read past the map's range.
    if (cursor) {
        int wx = 0, wy = 0;
        to_wave(cursor->x(), cursor->y(), &wx, &wy);
        TinyDigits_PutUnclipped(r - 16, t + 4, wx);
        TinyDigits_PutUnclipped(r - 16, t + 12, wy);
    }
}

// ---- header ---------------------------------------------------------------------------------------

rzuiWaveHead::~rzuiWaveHead() = default;

// Three part states: the two mode buttons, 48 pixels apart, and the back button at k_back.
bool rzuiWaveHead::create(WoiceEdit* document) {
    if (created_ || !document || !init(rzuiWaveHead_layout, 3)) return false;
    for (int i = 0; i < 2; i++)
        buttons_[i] = {i, 16.0f + 48.0f * i, 4, &qoCell_rzv_wave_mode_button};
    buttons_[k_back] = {0, 240, 0, &qoCell_rzv_page_back};
    document_ = document;
    created_ = true;
    return true;
}

// The refusals are checked before the dialog, so no question is asked for the current mode or an
// unknown one. On OK the wave is reset for the new mode and the volume set to 32 for overtone or
// 64 for coordinate.
bool rzuiWaveHead::switch_mode(int mode) {
    rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!u || u->wave_type == mode || (mode != rznaWAVE_COORDINATE && mode != rznaWAVE_OVERTONE))
        return false;
    const bool japanese = local_is_japanese();
    if (message_box(g_voice.window, japanese ? u"編集モードを変更します" : u"Change edit mode",
                    japanese ? u"いいですか？" : u"are you sure?",
                    qoMB_OKCANCEL | qoMB_ICONQUESTION) != qoID_OK)
        return false;
    u->wave_type = mode;
    if (mode == rznaWAVE_OVERTONE) {
        document_->reset_overtone(u, false);
        u->volume = 32;
    } else {
        document_->reset_wave(u, false);
        u->volume = 64;
    }
    document_->set_dirty(k_wave_changed | WOICE_DIRTY_CHANGED);
    return true;
}

bool rzuiWaveHead::act_free(rzuiCursor* cursor) {
    return created_ && rzuiPage_buttons_free(this, buttons_, 3, cursor);
}

// A negative answer from the release helper returns true without acting, keeping the action with
// this panel.
bool rzuiWaveHead::act2(rzuiCursor* cursor) {
    const int i = rzuiPage_buttons_released(this, cursor);
    if (i < 0) return true;
    if (!document_->current()) return false;
    if (i == 0 || i == 1) switch_mode(i == 0 ? rznaWAVE_COORDINATE : rznaWAVE_OVERTONE);
    if (i == k_back) document_->set_page(WoiceEdit::k_page_both);
    return true;
}

// The active mode's button is always drawn pressed; with no unit the coordinate button shows as
// active.
void rzuiWaveHead::draw(rzuiCursor*) {
    if (!created_) return;
    const rznaVoiceUnit* u = document_->current();
    const bool overtone = u && u->wave_type == rznaWAVE_OVERTONE;
    buttons_[0].draw(*this, overtone ? part_state(0) : RZUI_PRESSED);
    buttons_[1].draw(*this, overtone ? RZUI_PRESSED : part_state(1));
    buttons_[k_back].draw(*this, part_state(k_back));
}

// ---- overtones ------------------------------------------------------------------------------------

rzuiSines::~rzuiSines() {
    delete scroll_;
}

// The scroll covers 31 rows of 24 pixels (744 in all) and moves one row per step. A failed
// allocation releases the init.
bool rzuiSines::create(WoiceEdit* document) {
    if (created_ || !document || !init(rzuiSines_layout, k_rows)) return false;
    scroll_ = new (std::nothrow) qoScroll();
    if (!scroll_) {
        release();
        return false;
    }
    scroll_->bind(rzui_drawer(), rzui_parts_surface, true);
    scroll_->set_total(k_rows * k_row_height);
    scroll_->set_steps(k_row_height, k_row_height);
    document_ = document;
    created_ = true;
    return true;
}

rznaVoiceUnit* rzuiSines::overtone_unit() const {
    return rzuiPage_unit_of_type(document_, rznaWAVE_OVERTONE);
}

// The offset is measured from column 192, where amplitude 0 sits. Example: top 100, scroll 48 and
// mouse y 130 give 78 along the list, so row 3.
void rzuiSines::to_sines(int mouse_x, int mouse_y, int* offset, int* row) const {
    *offset = mouse_x - (rzna_f2i(rect_.left) + 192);
    const int along = mouse_y - rzna_f2i(rect_.top) + (scroll_ ? scroll_->get_offset() : 0);
    *row = along / k_row_height;
}

// No unit and rows outside 0..30 read as 0, the same as a silent harmonic.
int rzuiSines::get_amplitude(int row) const {
    const rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!u || !u->wave_points || row < 0 || row >= k_rows) return 0;
    return u->wave_points[row].y;
}

// Stored clamped to -128..128, whatever the unit's mode.
bool rzuiSines::set_amplitude(int row, int value) {
    rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!created_ || !u || !u->wave_points || row < 0 || row >= k_rows) return false;
    u->wave_points[row].y = std::clamp(value, -128, 128);
    document_->set_dirty(k_wave_changed);
    return true;
}

// The knob is 40 wide, centred at left + 192 + amplitude, and spans ry + 4..ry + 19 within its
// row. Example: left 0, amplitude -30 give kx 162 and a hit for x 142..181.
int rzuiSines::knob_hit(const rzuiCursor& cursor) const {
    int offset = 0, row = 0;
    to_sines(cursor.x(), cursor.y(), &offset, &row);
    if (row < 0 || row >= k_rows) return -1;
    const int kx = rzna_f2i(rect_.left) + get_amplitude(row) + 192;
    const int ry = rzna_f2i(rect_.top) + k_row_height * row - (scroll_ ? scroll_->get_offset() : 0);
    if (cursor.x() >= kx - 20 && cursor.x() < kx + 20 && cursor.y() >= ry + 4 && cursor.y() < ry + 20)
        return row;
    return -1;
}

// Keeps the scroll over the panel's rectangle each time layout runs.
bool rzuiSines::on_layout() {
    if (scroll_) scroll_->set_rect(&rect_);
    return true;
}

// The scroll sees the mouse first; when it takes it, slot 6 carries every later frame of the drag.
// A left press starts an amplitude drag (slot 1); a right press zeroes the amplitude at once (slot
// 2). Both keep the old value, so holding both buttons restores it.
bool rzuiSines::act_free(rzuiCursor* cursor) {
    if (!created_) return false;
    if (scroll_->update(static_cast<float>(cursor->x()), static_cast<float>(cursor->y()), cursor->left_held(),
                        cursor->left_pressed())) {
        cursor->begin_action(this, 6, 0);
        return true;
    }
    if (!overtone_unit()) return false;
    const int row = knob_hit(*cursor);
    if (row < 0) return false;
    if (cursor->left_pressed()) {
        pressed_value_ = get_amplitude(row);
        cursor->begin_action(this, 1, row);
        set_part_state(row, RZUI_PRESSED);
    } else if (cursor->right_pressed()) {
        pressed_value_ = get_amplitude(row);
        cursor->begin_action(this, 2, row);
        reset_amplitude(row);
        set_part_state(row, RZUI_PRESSED);
    } else {
        set_part_state(row, RZUI_HOVER);
    }
    return true;
}

// Holding both buttons cancels and restores the value from the press. Otherwise the amplitude is
// that value plus the horizontal movement since the press: pressed at 20 and moved 15 pixels right
// gives 35, then clamped.
bool rzuiSines::act1(rzuiCursor* cursor) {
    const int row = cursor->param();
    if (cursor->both_held()) {
        set_amplitude(row, pressed_value_);
        set_part_state(row, RZUI_NORMAL);
        cursor->end_action();
        return true;
    }
    int px = 0, py = 0, now = 0, then = 0, ignored = 0;
    cursor->press_position(&px, &py);
    to_sines(cursor->x(), cursor->y(), &now, &ignored);
    to_sines(px, py, &then, &ignored);
    set_amplitude(row, pressed_value_ + now - then);
    if (cursor->left_held()) {
        set_part_state(row, RZUI_PRESSED);
    } else {
        set_part_state(row, RZUI_NORMAL);
        cursor->end_action();
        document_->set_dirty(k_wave_changed);
    }
    return true;
}

// Runs after a right press has zeroed the amplitude: both buttons held restores the old value, and
// the action ends once the left button is up.
bool rzuiSines::act2(rzuiCursor* cursor) {
    const int row = cursor->param();
    if (cursor->both_held()) {
        set_amplitude(row, pressed_value_);
    } else if (cursor->left_held()) {
        set_part_state(row, RZUI_PRESSED);
    } else {
        set_part_state(row, RZUI_NORMAL);
        cursor->end_action();
    }
    return true;
}

// The scroll drag lasts while update keeps answering true.
bool rzuiSines::act6(rzuiCursor* cursor) {
    if (!scroll_->update(static_cast<float>(cursor->x()), static_cast<float>(cursor->y()),
                         cursor->left_held(), cursor->left_pressed()))
        cursor->end_action();
    return true;
}

// The tile and knobs move up by the scroll offset; at most 31 rows are drawn, each knob placed by
// its amplitude and its row numbered from 1.
void rzuiSines::draw(rzuiCursor*) {
    if (!created_) return;
    const int s = scroll_->get_offset();
    tile_put_vertical(&rect_, &qoCell_rzv_sines_tile, 1, s, rzui_parts_surface);
    scroll_->put();
    // The label strip lies below the panel, so it is never seen.
    rzuiPage_put(rect_.left - 16, rect_.bottom, qoCell_rzv_sines_foot);
    scroll_->put();
    const rznaVoiceUnit* u = document_->current();
    if (!u || !u->wave_points) return;
    const int n = std::clamp(u->wave_num, 0, k_rows);
    for (int r = 0; r < n; r++) {
        const float kx = rect_.left + 192 + static_cast<float>(u->wave_points[r].y) - 20;
        const float ky = rect_.top + 12 + k_row_height * r - 7 - static_cast<float>(s);
        rzuiPage_put_clipped(kx, ky, qoCell_rzv_sines_knob(part_state(r) == RZUI_HOVER ? 1 : 0), rect_);
        digits_put_int_clip(kx + 12, ky + 3, u->wave_points[r].y, 3, &rect_);
        digits_put_int_clip(rect_.left + 24, rect_.top + 8 + k_row_height * r - static_cast<float>(s), r + 1,
                            2, &rect_);
    }
}

// ---- presets --------------------------------------------------------------------------------------

void rzuiWavePreset_set_random(rzuiRandomNext next, void* user) {
    // A null source restores the clock source and drops the user pointer.
    g_random = next ? next : next_from_clock;
    g_random_user = next ? user : nullptr;
}

// Example: a 1, b 30 and next 95 give 1 + 95 % 30 = 6. A negative next has its remainder's sign
// flipped, so -7 gives a + 7.
int RandomRange(int a, int b) {
    const int span = b - a + 1;
    const int v = g_random(g_random_user);
    return a + (v < 0 ? -(v % span) : v % span);
}

rzuiWavePreset::~rzuiWavePreset() = default;

// Six buttons 16 pixels apart; part i tracks button i.
bool rzuiWavePreset::create(WoiceEdit* document) {
    if (created_ || !document || !init(rzuiWavePreset_layout, k_buttons)) return false;
    for (int i = 0; i < k_buttons; i++)
        buttons_[i] = {i, 64.0f + 16.0f * i, 8, &qoCell_rzv_preset_button};
    document_ = document;
    created_ = true;
    return true;
}

// clear_with sets volume 64, zeroes every y and puts point 1; x values past point 1 are left as
// they were. Preset 0 gives 15 points from the table; 1, 2 and 3 give 3, 3 and 5 points; 4 is
// random; 5 negates every y and leaves the volume.
void rzuiWavePreset::coordinate_preset(rznaVoiceUnit* u, int preset) {
    rznaPoint* p = u->wave_points;
    auto clear_with = [u, p](rznaPoint first) {
        u->volume = 64;
        for (int i = 0; i < k_points; i++)
            p[i].y = 0;
        p[1] = first;
    };
    switch (preset) {
    case 0: {
        static constexpr rznaPoint k_sine[] = {{32, 52},   {50, 61},   {64, 64},   {80, 60},   {96, 52},
                                               {110, 34},  {141, -31}, {160, -52}, {174, -60}, {192, -64},
                                               {208, -59}, {224, -52}, {242, -33}};
        clear_with({16, 33});
        for (int i = 0; i < 13; i++)
            p[2 + i] = k_sine[i];
        u->wave_num = 15;
        break;
    }
    case 1:
        clear_with({64, 64});
        p[2] = {192, -64};
        u->wave_num = 3;
        break;
    case 2:
        clear_with({0, 32});
        p[2] = {255, -32};
        u->wave_num = 3;
        break;
    case 3:
        clear_with({0, 32});
        p[2] = {128, 32};
        p[3] = {128, -32};
        p[4] = {255, -32};
        u->wave_num = 5;
        break;
    case 4: {
        u->volume = 64;
        // Between 1 and 30 points, x 1..199 and y -100..100; entry 0 is left as it is, and with n
        // 1 it is the only point.
        const int n = RandomRange(1, 30);
        u->wave_num = n;
        for (int i = 1; i < n; i++) {
            p[i].x = RandomRange(1, 199);
            p[i].y = RandomRange(-100, 100);
        }
        // A bubble sort over entries 1..n-1 puts them in ascending x; equal x values can remain.
        for (int pass = 1; pass < n; pass++)
            for (int i = 1; i + 1 < n; i++)
                if (p[i + 1].x < p[i].x) std::swap(p[i], p[i + 1]);
        break;
    }
    case 5:
        for (int i = 0; i < k_points; i++)
            p[i].y = -p[i].y;
        break;
    default:
        break;
    }
}

// Entry i is harmonic i + 1. Preset 1 fills the even entries (harmonics 1, 3, 5, ...) with 128
// divided by 3 at each step, alternating sign, and silences the odd ones. Preset 0 clears only up
// to wave_num; presets 1 to 5 touch all k_points entries.
void rzuiWavePreset::overtone_preset(rznaVoiceUnit* u, int preset) {
    rznaPoint* p = u->wave_points;
    switch (preset) {
    case 0:
        u->volume = 32;
        p[0].y = 128;
        for (int i = 1; i < std::min(u->wave_num, k_points); i++)
            p[i].y = 0;
        break;
    case 1: {
        u->volume = 28;
        float f = 128.0f;
        int k = 0;
        for (int i = 0; i < k_points; i++) {
            if (i % 2) {
                p[i].y = 0;
                continue;
            }
            const int v = rzna_f2i(f);
            p[i].y = k % 2 ? -v : v;
            k++;
            f /= 3.0f;
        }
        break;
    }
    case 2:
        u->volume = 16;
        for (int i = 0; i < k_points; i++)
            p[i].y = 128;
        break;
    case 3:
        u->volume = 24;
        for (int i = 0; i < k_points; i++)
            p[i].y = i % 2 ? 0 : 128;
        break;
    case 4: {
        u->volume = 28;
        // The first 1..30 harmonics get random amplitudes in -128..128; the rest are silenced.
        const int c = RandomRange(1, 30);
        for (int i = 0; i < k_points; i++)
            p[i].y = i < c ? RandomRange(-128, 128) : 0;
        break;
    }
    case 5:
        for (int i = 0; i < k_points; i++)
            p[i].y = -p[i].y;
        break;
    default:
        break;
    }
}

// A unit in neither mode is left unchanged but still marked dirty, and true is returned.
bool rzuiWavePreset::apply(int preset) {
    rznaVoiceUnit* u = document_ ? document_->current() : nullptr;
    if (!u || !u->wave_points) return false;
    if (u->wave_type == rznaWAVE_COORDINATE)
        coordinate_preset(u, preset);
    else if (u->wave_type == rznaWAVE_OVERTONE)
        overtone_preset(u, preset);
    document_->set_dirty(k_wave_changed);
    return true;
}

// Only a left press starts an action (slot 2, button index as the parameter); a button merely
// under the cursor shows hover.
bool rzuiWavePreset::act_free(rzuiCursor* cursor) {
    if (!created_ || !cursor->in_rect(rect_)) return false;
    for (int i = 0; i < k_buttons; i++) {
        if (!buttons_[i].hit(*this, *cursor)) continue;
        if (cursor->left_pressed()) {
            set_part_state(i, RZUI_PRESSED);
            cursor->begin_action(this, 2, i);
        } else {
            set_part_state(i, RZUI_HOVER);
        }
        return true;
    }
    return false;
}

// Holding both buttons cancels without applying. The preset is applied only on release, and
// ready_wave follows only when apply succeeds.
bool rzuiWavePreset::act2(rzuiCursor* cursor) {
    if (!created_) return false;
    const int i = cursor->param();
    if (cursor->both_held()) {
        set_part_state(i, RZUI_NORMAL);
        cursor->end_action();
    } else if (cursor->left_held()) {
        set_part_state(i, RZUI_PRESSED);
    } else {
        set_part_state(i, RZUI_NORMAL);
        cursor->end_action();
        if (apply(i)) document_->ready_wave();
    }
    return true;
}

void rzuiWavePreset::draw(rzuiCursor*) {
    if (!created_) return;
    rzuiPage_put(rect_.left, rect_.top, qoCell_rzv_preset_back);
    for (int i = 0; i < k_buttons; i++)
        buttons_[i].draw(*this, part_state(i));
}
