/*
 * Unit racks, the short rack, the top bar and the work slots, all built on the rzui panel base.
 * Each create calls init with a layout and a part count, and a part's index is also its state
 * slot. act_free answers an idle cursor: it shows hover, or on a left press starts action 1
 * (slider drag) or action 2 (button click). act1 and act2 then run on each later frame until the
 * left button is released. Edits write into the document's unit and set dirty bits, so rebuilds
 * and redraws follow from the document, not from the racks.
 */
#include "voice_editor/ui/racks.h"

#include <algorithm>
#include <new>

#include "engine/numeric.h"
#include "engine/woice.h"
#include "framework/ui/digits.h"
#include "framework/ui/sheet_cells.h"
#include "voice_editor/document/woice_edit.h"

namespace {

// Full racks stack under the 48-high header, 144 high each: unit u's top is 48 + 144 × u, so unit
// 1 starts at 192.
constexpr int k_rack_width = 576;
constexpr int k_rack_height = 144;
// Volume is kept in 0..64, pan in 0..128, and tuning in ±128 rack units, which is tuning 1 ±
// 0.0128.
constexpr int k_volume_max = 64;
constexpr int k_pan_max = 128;
constexpr int k_tuning_limit = 128;

// Draws one cell from the parts surface in view coordinates, and does nothing while no drawer is
// bound.
void put_cell(float x, float y, const qoFRect& cell) {
    if (qowDxDraw* d = rzui_drawer()) d->put_in_view(x, y, &cell, rzui_parts_surface);
}

// True only when the voice exists, has an instance for this unit, and that instance reports
// clipping.
bool unit_clipped(const WoiceEdit* document, int unit) {
    const rznaWoice* w = document->woice();
    const rznaVoiceInstance* in = w ? w->get_instance(unit) : nullptr;
    return in && in->clipped;
}

// The volume a reset gives by the wave type: none for a type the editor does not draw.
bool reset_volume(rznaVoiceUnit* u, int* volume) {
    // Coordinate waves reset to 64, the top of the volume range, and overtone waves to 32; any
    // other type leaves the volume unchanged.
    if (u->wave_type == rznaWAVE_COORDINATE)
        *volume = 64;
    else if (u->wave_type == rznaWAVE_OVERTONE)
        *volume = 32;
    else
        return false;
    return true;
}

} // namespace

// Scales the offset from 1 by 10000 and shifts it by half a step before rzna_f2i: 0.5 is
// subtracted below 1 and added otherwise.
int rzuiTuning_to_t(float tuning) {
    const float x = (tuning - 1.0f) * 10000.0f;
    return rzna_f2i(x < 1.0f ? x - 0.5f : x + 0.5f);
}

// Inverse of rzuiTuning_to_t: t = -50 gives 0.995, and t = 128 gives 1.0128.
float rzuiTuning_from_t(int t) {
    return static_cast<float>(t) / 10000.0f + 1.0f;
}

// ---- full rack ------------------------------------------------------------------------------

rzuiRackFull::~rzuiRackFull() = default;

bool rzuiRackFull::create(WoiceEdit* document, int unit) {
    // Refuses a second create, a null document, and a unit outside the document's unit count.
    if (created_ || !document || unit < 0 || unit >= WoiceEdit::k_unit_num) return false;
    // Seven parts: slider states 0..2, then the four buttons at 3..6, so each part index equals
    // its k_ constant.
    if (!init({RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 0, k_rack_width, 48 + k_rack_height * unit,
               k_rack_height},
              7))
        return false;
    document_ = document;
    unit_ = unit;
    sliders_[k_volume] = {0, 0.5f, 400, 52, 360, 48};
    sliders_[k_pan] = {0, 1.0f, 400, 92, 360, 88};
    sliders_[k_tuning] = {0, 2.0f, 464, 124, 360, 120};
    // buttons_ is indexed by part - k_part_mute. Mute and bring-in share position 520, 8;
    // is_enabled decides which of the two is hit-tested and drawn.
    buttons_[0] = {0, 520, 8, &qoCell_rzv_mute_button};
    buttons_[1] = {0, 80, 36, &qoCell_rzv_page_button};
    buttons_[2] = {0, 264, 36, &qoCell_rzv_page_button};
    buttons_[3] = {0, 520, 8, &qoCell_rzv_bring_in_button};
    created_ = true;
    return true;
}

bool rzuiRackFull::is_enabled() const {
    // Unit 0 always shows the full rack. Any other unit shows it only while its volume is nonzero,
    // so dragging unit B's volume to 0 collapses the rack into the bring-in bar.
    if (unit_ == 0) return true;
    const rznaVoiceUnit* u = document_ ? document_->unit(unit_) : nullptr;
    return u && u->volume != 0;
}

void rzuiRackFull::sync_mute() {
    // Button index 1 is the muted look.
    if (document_) buttons_[0].set_index(document_->is_muted(unit_) ? 1 : 0);
}

// Returns 0 without a document or unit, or for an unknown slider. Tuning comes back in rack units,
// not as the stored ratio.
int rzuiRackFull::get_value(int slider) const {
    const rznaVoiceUnit* u = document_ ? document_->unit(unit_) : nullptr;
    if (!u) return 0;
    switch (slider) {
    case k_volume:
        return u->volume;
    case k_pan:
        return u->pan;
    case k_tuning:
        return rzuiTuning_to_t(u->tuning);
    default:
        return 0;
    }
}

bool rzuiRackFull::set_value(int slider, int value) {
    if (!created_) return false;
    // created_ implies a non-null document, because create refuses null.
    rznaVoiceUnit* u = document_->unit(unit_);
    if (!u) return false;
    switch (slider) {
    case k_volume:
        u->volume = std::clamp(value, 0, k_volume_max);
        // A volume change rebuilds this unit's sample and wave map.
        document_->set_dirty(WOICE_DIRTY_SAMPLE | WOICE_DIRTY_WAVE_MAP, unit_);
        return true;
    case k_pan:
        // Pan is baked into the prepared frames: only a rebuild makes it heard.
        u->pan = std::clamp(value, 0, k_pan_max);
        document_->set_dirty(WOICE_DIRTY_SAMPLE | WOICE_DIRTY_CHANGED, unit_);
        return true;
    case k_tuning:
        // A note start reads the tuning: written under the player's order lock.
        document_->set_tuning(unit_, rzuiTuning_from_t(std::clamp(value, -k_tuning_limit, k_tuning_limit)));
        document_->set_dirty(WOICE_DIRTY_CHANGED, unit_);
        return true;
    default:
        return false;
    }
}

// Returns false when the unit is missing or its wave type has no reset volume. Pan resets to 64,
// the middle of 0..128; tuning resets to 0, which is ratio 1.
bool rzuiRackFull::reset_value(int slider) {
    rznaVoiceUnit* u = document_ ? document_->unit(unit_) : nullptr;
    if (!u) return false;
    switch (slider) {
    case k_volume: {
        int volume = 0;
        return reset_volume(u, &volume) && set_value(k_volume, volume);
    }
    case k_pan:
        return set_value(k_pan, 64);
    case k_tuning:
        return set_value(k_tuning, 0);
    default:
        return false;
    }
}

// Sliders are tested in order 0..2, so where knobs overlap the lower index wins.
int rzuiRackFull::knob_hit(const rzuiCursor& cursor) const {
    for (int i = 0; i < 3; i++)
        if (sliders_[i].knob_hit(*this, get_value(i), cursor)) return i;
    return -1;
}

// A left press starts action 2 with the part as parameter, so act2 finishes the click on later
// frames; without a press the part only hovers.
bool rzuiRackFull::press_part(rzuiCursor* cursor, int part) {
    if (cursor->left_pressed()) {
        set_part_state(part, RZUI_PRESSED);
        cursor->begin_action(this, 2, part);
    } else {
        set_part_state(part, RZUI_HOVER);
    }
    return true;
}

bool rzuiRackFull::act_free(rzuiCursor* cursor) {
    if (!created_) return false;
    // A collapsed rack answers only to its bring-in button, and this test comes before the
    // rectangle test.
    if (!is_enabled())
        return button(k_part_bring_in).hit(*this, *cursor) && press_part(cursor, k_part_bring_in);
    if (!cursor->in_rect(rect_)) return false;
    const int knob = knob_hit(*cursor);
    // Knobs are tested before buttons, so a knob over a button takes the cursor.
    if (knob >= 0) {
        if (cursor->left_pressed()) {
            // Stores the value at press time, which act1 uses to make the drag relative to where
            // the knob was grabbed.
            pressed_value_ = get_value(knob);
            set_part_state(knob, RZUI_PRESSED);
            cursor->begin_action(this, 1, knob);
        } else {
            set_part_state(knob, RZUI_HOVER);
        }
        return true;
    }
    for (int part : {k_part_mute, k_part_wave_page, k_part_envelope_page})
        if (button(part).hit(*this, *cursor)) return press_part(cursor, part);
    return false;
}

bool rzuiRackFull::act1(rzuiCursor* cursor) {
    if (!created_ || !cursor) return false;
    const int slider = cursor->param();
    // A parameter outside the three sliders ends the drag without a change.
    if (slider < 0 || slider > 2) {
        cursor->end_action();
        return false;
    }
    // Holding both buttons during a drag resets the slider to its default and ends the drag.
    if (cursor->both_held()) {
        reset_value(slider);
        set_part_state(slider, RZUI_NORMAL);
        cursor->end_action();
        return true;
    }
    int px = 0, py = 0;
    cursor->press_position(&px, &py);
    const rzuiSlider& s = sliders_[slider];
    // Adds the slider's value change since the press to the stored value: pressed 40, value_at now
    // 55, value_at at press 50, gives 45. The 64-bit sum cannot overflow; it is clamped to int32,
    // and then set_value clamps to the slider's range.
    const int64_t value =
        int64_t{pressed_value_} + s.value_at(*this, cursor->x(), cursor->y()) - s.value_at(*this, px, py);
    set_value(slider, static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
    // The value is already applied, so a release only ends the drag and restores the knob's normal
    // look.
    if (cursor->left_held()) {
        set_part_state(slider, RZUI_PRESSED);
    } else {
        set_part_state(slider, RZUI_NORMAL);
        cursor->end_action();
    }
    return true;
}

bool rzuiRackFull::act2(rzuiCursor* cursor) {
    if (!created_ || !cursor) return false;
    const int part = cursor->param();
    // Both buttons held cancels the click without acting.
    if (cursor->both_held()) {
        cursor->end_action();
        set_part_state(part, RZUI_NORMAL);
        return true;
    }
    if (cursor->left_held()) {
        set_part_state(part, RZUI_PRESSED);
        return true;
    }
    // The click acts on release, and only if the left button is no longer held.
    cursor->end_action();
    switch (part) {
    case k_part_mute:
        document_->toggle_mute(unit_);
        break;
    case k_part_bring_in:
        // Bring-in always gives unit 1 volume 32. That makes is_enabled true for unit 1's rack,
        // which redraws as a full rack.
        if (rznaVoiceUnit* u = document_->unit(1)) {
            u->volume = 32;
            // Unit B is heard from its rebuilt sound, and the title marks the change.
            document_->set_dirty(WOICE_DIRTY_SAMPLE | WOICE_DIRTY_WAVE_MAP, 1);
        }
        break;
    case k_part_wave_page:
        document_->set_page(WoiceEdit::k_page_wave);
        break;
    case k_part_envelope_page:
        document_->set_page(WoiceEdit::k_page_envelope);
        break;
    default:
        break;
    }
    // Every completed click, including mute, selects this rack's unit.
    document_->select_unit(unit_);
    set_part_state(part, RZUI_NORMAL);
    return true;
}

void rzuiRackFull::draw(rzuiCursor*) {
    if (!created_) return;
    const float l = rect_.left, t = rect_.top;
    // The collapsed bar is two cells 24 apart, plus the unit label and the bring-in button.
    if (!is_enabled()) {
        put_cell(l, t, qoCell_rzv_rack_bar_top);
        put_cell(l, t + 24, qoCell_rzv_rack_bar_bottom);
        put_cell(l + 24, t + 8, qoCell_rzv_unit_label(unit_));
        button(k_part_bring_in).draw(*this, part_state(k_part_bring_in));
        return;
    }
    put_cell(l, t, qoCell_rzv_rack_full);
    put_cell(l + 24, t + 8, qoCell_rzv_unit_label(unit_));
    for (int i = 0; i < 3; i++)
        sliders_[i].draw(*this, get_value(i), part_state(i));
    for (int part : {k_part_wave_page, k_part_envelope_page, k_part_mute})
        button(part).draw(*this, part_state(part));
    // The clip mark appears only while the volume is nonzero; its cell is chosen by the clip flag.
    if (get_value(k_volume) != 0)
        put_cell(l + 328, t + 48, qoCell_rzv_clip_mark(unit_clipped(document_, unit_)));
}

// ---- short rack -----------------------------------------------------------------------------

rzuiRackHalf::~rzuiRackHalf() = default;

// A single-part bar, 576 × 56 at top 48, working on the document's current unit rather than a
// fixed one.
bool rzuiRackHalf::create(WoiceEdit* document) {
    if (created_ || !document) return false;
    if (!init({RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 0, k_rack_width, 48, 56}, 1)) return false;
    document_ = document;
    slider_ = {0, 0.5f, 400, 36, 360, 32};
    created_ = true;
    return true;
}

int rzuiRackHalf::get_value(int slider) const {
    const rznaVoiceUnit* u = document_ ? document_->unit(document_->unit_index()) : nullptr;
    return slider == 0 && u ? u->volume : 0;
}

bool rzuiRackHalf::set_value(int slider, int value) {
    if (!created_ || slider != 0) return false;
    rznaVoiceUnit* u = document_->current();
    if (!u) return false;
    u->volume = std::clamp(value, 0, k_volume_max);
    document_->set_dirty(WOICE_DIRTY_SAMPLE | WOICE_DIRTY_WAVE_MAP);
    return true;
}

bool rzuiRackHalf::reset_value(int slider) {
    rznaVoiceUnit* u = document_ && slider == 0 ? document_->current() : nullptr;
    int volume = 0;
    return u && reset_volume(u, &volume) && set_value(0, volume);
}

int rzuiRackHalf::knob_hit(const rzuiCursor& cursor) const {
    return slider_.knob_hit(*this, get_value(0), cursor) ? 0 : -1;
}

bool rzuiRackHalf::act_free(rzuiCursor* cursor) {
    // Unlike the full rack, an idle cursor counts only when it is over the knob itself.
    if (!created_ || !cursor->in_rect(rect_) || knob_hit(*cursor) != 0) return false;
    if (cursor->left_pressed()) {
        pressed_value_ = get_value(0);
        set_part_state(0, RZUI_PRESSED);
        cursor->begin_action(this, 1, 0);
    } else {
        set_part_state(0, RZUI_HOVER);
    }
    return true;
}

bool rzuiRackHalf::act1(rzuiCursor* cursor) {
    if (!created_ || !cursor) return false;
    // Both buttons held resets the volume and ends the drag.
    if (cursor->both_held()) {
        reset_value(0);
        cursor->end_action();
        return true;
    }
    int px = 0, py = 0;
    cursor->press_position(&px, &py);
    // Same relative drag as the full rack: the stored value plus the slider's change in value
    // since the press.
    const int64_t value = int64_t{pressed_value_} + slider_.value_at(*this, cursor->x(), cursor->y()) -
                          slider_.value_at(*this, px, py);
    set_value(0, static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
    if (cursor->left_held()) {
        set_part_state(0, RZUI_PRESSED);
    } else {
        set_part_state(0, RZUI_NORMAL);
        cursor->end_action();
    }
    return true;
}

// Labels show the current unit and the document's page.
void rzuiRackHalf::draw(rzuiCursor*) {
    if (!created_) return;
    const float l = rect_.left, t = rect_.top;
    const int unit = document_->unit_index();
    put_cell(l, t, qoCell_rzv_rack_half);
    put_cell(l + 24, t + 8, qoCell_rzv_unit_label(unit));
    put_cell(l + 16, t + 32, qoCell_rzv_page_label(document_->page()));
    slider_.draw(*this, get_value(0), part_state(0));
    if (get_value(0) != 0) put_cell(l + 328, t + 32, qoCell_rzv_clip_mark(unit_clipped(document_, unit)));
}

// ---- header ---------------------------------------------------------------------------------

rzuiHeader::~rzuiHeader() = default;

bool rzuiHeader::create(WoiceEdit* document) {
    if (created_) return false;
    // Spans from the client's left edge to 328 short of its right edge, 48 high at the top.
    if (!init({RZUI_LEFT | RZUI_RIGHT_MARGIN | RZUI_TOP | RZUI_HEIGHT, 0, 328, 0, 48}, 3)) return false;
    document_ = document;
    created_ = true;
    return true;
}

void rzuiHeader::draw(rzuiCursor*) {
    // Tiles the middle strip between the two 8-pixel caps, then draws the left cap at the left
    // edge and the right cap at right - 8.
    const qoFRect strip{rect_.left + 8, rect_.top, rect_.right - 8, rect_.top + 48};
    tile_put_horizontal(&strip, &qoCell_rzv_header_tile, 1, 0, rzui_parts_surface);
    put_cell(rect_.left, rect_.top, qoCell_rzv_header_left);
    put_cell(rect_.right - 8, rect_.top, qoCell_rzv_header_right_cap);
}

// ---- work slots -----------------------------------------------------------------------------

rzuiWorkTemp::~rzuiWorkTemp() {
    // Frees every slot document, the slot array and the base's part states.
    destroy();
}

bool rzuiWorkTemp::create(WoiceEdit* main_document) {
    if (created_ || !main_document) return false;
    // Anchored to the right edge: 232 wide, ending 96 short of the client's right edge, 48 high.
    if (!init({RZUI_RIGHT_EDGE | RZUI_RIGHT_MARGIN | RZUI_TOP | RZUI_HEIGHT, 232, 96, 0, 48}, 6))
        return false;
    // slot_count_ is set before the loop, so a failure partway through lets destroy delete exactly
    // the documents already made; the rest are still null.
    slots_ = new (std::nothrow) Slot[k_slots];
    if (!slots_) {
        destroy();
        return false;
    }
    slot_count_ = k_slots;
    for (int i = 0; i < k_slots; i++) {
        slots_[i].document = new (std::nothrow) WoiceEdit();
        // Each slot document is initialised with the main document's player.
        if (!slots_[i].document || !slots_[i].document->init(main_document->player())) {
            destroy();
            return false;
        }
    }
    main_ = main_document;
    marked_ = -1;
    created_ = true;
    return true;
}

// Also releases the base, which clears its initialised flag, so create can run again after
// destroy.
void rzuiWorkTemp::destroy() {
    if (slots_)
        for (int i = 0; i < slot_count_; i++)
            delete slots_[i].document;
    delete[] slots_;
    slots_ = nullptr;
    slot_count_ = 0;
    created_ = false;
    release();
}

WoiceEdit* rzuiWorkTemp::slot_document(int slot) const {
    return slots_ && slot >= 0 && slot < slot_count_ ? slots_[slot].document : nullptr;
}

int rzuiWorkTemp::recall_state(int slot) const {
    return slots_ && slot >= 0 && slot < slot_count_ ? slots_[slot].recall_state : 0;
}

int rzuiWorkTemp::store_state(int slot) const {
    return slots_ && slot >= 0 && slot < slot_count_ ? slots_[slot].store_state : 0;
}

// Slot i's column is 16 wide at left + 80 + 24i, with recall on the upper row (8..24) and store on
// the lower row (24..40). A cursor at left + 130, top + 30 is slot 2's store button, which gives
// 8.
int rzuiWorkTemp::hit_button(const rzuiCursor& cursor) const {
    for (int i = 0; i < slot_count_; i++) {
        const float x = rect_.left + 80 + 24.0f * static_cast<float>(i);
        if (cursor.in_rect(x, rect_.top + 8, x + 16, rect_.top + 24)) return i;
        if (cursor.in_rect(x, rect_.top + 24, x + 16, rect_.top + 40)) return k_slots + i;
    }
    return -1;
}

// act_free clears these every frame, so only the button under the cursor shows hover or pressed.
void rzuiWorkTemp::clear_states() {
    for (int i = 0; i < slot_count_; i++)
        slots_[i].recall_state = slots_[i].store_state = 0;
}

// button % 6 picks the slot; 0..5 address the recall state and 6..11 the store state.
bool rzuiWorkTemp::set_state(int button, int state) {
    if (button < 0 || button >= 2 * slot_count_) return false;
    Slot& s = slots_[button % k_slots];
    (button < k_slots ? s.recall_state : s.store_state) = state;
    return true;
}

bool rzuiWorkTemp::act_free(rzuiCursor* cursor) {
    if (!created_) return false;
    clear_states();
    const int b = hit_button(*cursor);
    if (b < 0) return false;
    if (cursor->left_pressed()) {
        set_state(b, RZUI_PRESSED);
        cursor->begin_action(this, 2, b);
    } else {
        set_state(b, RZUI_HOVER);
    }
    return true;
}

// Recall copies the slot into the main document and marks every dirty bit so the whole view
// rebuilds. Store copies the main document into the slot and flags it as holding data. Either way
// the slot becomes the marked one; a failed copy leaves the marker unchanged.
bool rzuiWorkTemp::act_on(int button) {
    if (button < 0 || button >= 2 * slot_count_) return false;
    const int i = button % k_slots;
    Slot& s = slots_[i];
    if (button < k_slots) {
        if (!s.document->copy_to(main_)) return false;
        marked_ = i;
        main_->set_dirty(WOICE_DIRTY_ALL);
        return true;
    }
    if (!main_->copy_to(s.document)) return false;
    s.has_data = 1;
    marked_ = i;
    return true;
}

bool rzuiWorkTemp::act2(rzuiCursor* cursor) {
    if (!created_ || !cursor) return false;
    const int b = cursor->param();
    // Same click flow as the rack buttons: both held cancels, left held keeps the pressed look,
    // and release acts.
    if (cursor->both_held()) {
        cursor->end_action();
        set_state(b, RZUI_NORMAL);
        return true;
    }
    if (cursor->left_held()) {
        set_state(b, RZUI_PRESSED);
        return true;
    }
    cursor->end_action();
    set_state(b, RZUI_NORMAL);
    return act_on(b);
}

void rzuiWorkTemp::draw(rzuiCursor*) {
    if (!created_) return;
    qowDxDraw* d = rzui_drawer();
    if (!d) return;
    put_cell(rect_.left, rect_.top, qoCell_rzv_work_back);
    for (int i = 0; i < slot_count_; i++) {
        const Slot& s = slots_[i];
        const float x = rect_.left + 80 + 24.0f * static_cast<float>(i);
        // Recall-button row by state: 32 for the marked slot, 16 for a slot holding data, 0 for an
        // empty one. Button states are clamped to the cells' 0..2.
        const int row = i == marked_ ? 32 : s.has_data ? 16 : 0;
        const qoFRect recall = qoCell_rzv_slot_recall(std::clamp(s.recall_state, 0, 2), row);
        const qoFRect store = qoCell_rzv_slot_store(std::clamp(s.store_state, 0, 2));
        // Both cells are clipped to the panel's rectangle.
        d->put(x, rect_.top + 8, &recall, rzui_parts_surface, &rect_);
        d->put(x, rect_.top + 24, &store, rzui_parts_surface, &rect_);
    }
}
