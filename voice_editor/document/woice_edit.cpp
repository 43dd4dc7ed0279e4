/*
 * Holds the editor's two-unit woice and the state the panels read around it. make_voice allocates
 * each unit's fixed-size point buffers and fills in the defaults, and init, reset and the copy
 * methods build on that. Anything that replaces what the stream thread reads first goes through
 * let_go, which stops all notes and waits for the player to forget the woice; when that fails, the
 * data stays as it was. Edits accumulate in dirty_ until the panel set clears them, and the key
 * methods only pass orders on to the player.
 */
#include "voice_editor/document/woice_edit.h"

#include "engine/pulse_pcm.h"
#include "engine/woice.h"
#include "framework/base/debug_log.h"
#include "framework/sound/player.h"
#include "voice_editor/document/velocity.h"

namespace {

constexpr int32_t k_basic_key = 0x2D00;

// Bits a change of unit u adds beside the map bits: its small wave and small envelope.
uint32_t mini_bits(uint32_t bits, int unit) {
    // Adds the unit's small-view bits to the map bits: for example, bits 0x02 with unit 1 give
    // 0x02 | 0x200 = 0x202; any unit other than 0 gets the B bits.
    uint32_t out = bits;
    if (bits & WOICE_DIRTY_WAVE_MAP) out |= unit == 0 ? WOICE_DIRTY_MINI_WAVE_A : WOICE_DIRTY_MINI_WAVE_B;
    if (bits & WOICE_DIRTY_ENVELOPE_MAP)
        out |= unit == 0 ? WOICE_DIRTY_MINI_ENVELOPE_A : WOICE_DIRTY_MINI_ENVELOPE_B;
    return out;
}

// Unit A gets three points, (0,0), (64,64) and (192,-64), with wave_num 3. Unit B keeps a single
// point at (0,0), so it starts flat.
void default_wave_points(rznaVoiceUnit* u, bool is_b) {
    for (int i = 0; i < WoiceEdit::k_wave_points; i++)
        u->wave_points[i] = {0, 0};
    u->wave_reso = WoiceEdit::k_reso;
    if (is_b) {
        u->wave_num = 1;
        return;
    }
    u->wave_points[1] = {64, 64};
    u->wave_points[2] = {192, -64};
    u->wave_num = 3;
}

// Slot 0 starts the envelope at level 96. The release slot gets (1,0), and every head slot between
// is zeroed, which the text reader and writer treat as unused.
void default_envelope_points(rznaVoiceUnit* u) {
    u->envelope_fps = WoiceEdit::k_fps;
    u->envelope_head_num = WoiceEdit::k_wave_points;
    u->envelope_body_num = 0;
    u->envelope_tail_num = 1;
    for (int i = 0; i < WoiceEdit::k_envelope_points; i++)
        u->envelope_points[i] = {0, 0};
    u->envelope_points[0] = {0, 96};
    u->envelope_points[WoiceEdit::k_release_index] = {1, 0};
}

} // namespace

WoiceEdit::WoiceEdit() = default;

WoiceEdit::~WoiceEdit() {
    release();
}

void WoiceEdit::release() {
    // The flag is cleared before the delete, so the guarded methods refuse the document from here
    // on and init may run again.
    initialised_ = false;
    delete voice_;
    voice_ = nullptr;
}

rznaWoice* WoiceEdit::make_voice() {
    // The document's woice is never read from or written to a stream itself.
    rznaWoice* v = new (std::nothrow) rznaWoice(nullptr, nullptr, nullptr, nullptr);
    if (!v) return nullptr;
    if (!v->allocate(k_unit_num)) {
        delete v;
        return nullptr;
    }
    // Counts are set to the editor's fixed layout before the buffers exist. Any failed allocation
    // drops the whole woice and answers null, never a half-built one.
    for (int i = 0; i < k_unit_num; i++) {
        rznaVoiceUnit* u = v->get_voice_writable(i);
        u->wave_num = k_wave_points;
        u->envelope_head_num = k_wave_points;
        u->envelope_body_num = 0;
        u->envelope_tail_num = 1;
        u->wave_points = rzna_new_array<rznaPoint>(k_wave_points);
        u->envelope_points = rzna_new_array<rznaPoint>(k_envelope_points);
        if (!u->wave_points || !u->envelope_points) {
            delete v;
            return nullptr;
        }
    }
    default_units(v);
    return v;
}

void WoiceEdit::default_units(rznaWoice* voice) {
    for (int i = 0; i < k_unit_num; i++) {
        rznaVoiceUnit* u = voice->get_voice_writable(i);
        u->basic_key = k_basic_key;
        u->volume = i == 0 ? 64 : 0;
        u->pan = 64;
        u->tuning = 1.0f;
        u->wave_type = rznaWAVE_COORDINATE;
        u->voice_flags = rznaVOICE_FLAG_LOOP | rznaVOICE_FLAG_SMOOTH;
        u->data_flags = rznaDATA_FLAG_WAVE | rznaDATA_FLAG_ENVELOPE;
        default_wave_points(u, i == 1);
        default_envelope_points(u);
    }
}

bool WoiceEdit::init(rezonawinPlayer* player) {
    if (initialised_ || !player) return false;
    voice_ = make_voice();
    if (!voice_) return false;
    // player_ is stored only once the voice exists, so a failed init leaves the document without a
    // player.
    player_ = player;
    current_ = 0;
    page_ = k_page_both;
    zoom_ = 1.0f;
    // The units are already at their defaults after make_voice; this call also clears both mutes
    // and marks samples, envelopes and both maps dirty (0x0F).
    set_default_units();
    initialised_ = true;
    return true;
}

void WoiceEdit::set_default_units() {
    if (!voice_) return;
    default_units(voice_);
    mute_[0] = mute_[1] = false;
    dirty_ |= 0x0F;
}

void WoiceEdit::reset_wave(rznaVoiceUnit* unit, bool is_b) {
    if (!unit || !unit->wave_points) return;
    default_wave_points(unit, is_b);
    dirty_ |= WOICE_DIRTY_SAMPLE | WOICE_DIRTY_WAVE_MAP;
}

void WoiceEdit::reset_envelope(rznaVoiceUnit* unit) {
    if (!unit || !unit->envelope_points) return;
    default_envelope_points(unit);
    dirty_ |= WOICE_DIRTY_ENVELOPE | WOICE_DIRTY_ENVELOPE_MAP;
}

void WoiceEdit::reset_overtone_points(rznaVoiceUnit* unit, bool is_b) {
    if (!unit || !unit->wave_points) return;
    for (int n = 0; n < k_wave_points; n++)
        unit->wave_points[n] = {n + 1, 0};
    if (!is_b) unit->wave_points[0].y = 128;
    unit->wave_num = k_wave_points;
}

void WoiceEdit::reset_overtone(rznaVoiceUnit* unit, bool is_b) {
    if (!unit || !unit->wave_points) return;
    reset_overtone_points(unit, is_b);
    dirty_ |= WOICE_DIRTY_SAMPLE | WOICE_DIRTY_WAVE_MAP;
}

int WoiceEdit::stream_sps() const {
    // These defaults are returned when there is no player or when get_quality does not overwrite
    // them.
    int channels = 2, sps = 44100;
    float seconds = 0;
    if (player_) player_->get_quality(&channels, &sps, &seconds);
    return sps;
}

bool WoiceEdit::let_go() const {
    // With no player or no woice there is nothing to let go of, so the answer is true.
    if (!player_ || !voice_) return true;
    player_->order_stop_all();
    if (player_->forget_woice(voice_)) return true;
    qoDebugLog_printf("voice: the player did not let go of the voice; left as it was");
    return false;
}

bool WoiceEdit::adopt(rznaWoice* fresh, int sps, int* why) {
    if (!fresh) return false;
    // The fresh woice is prepared before the old one is let go, so a failed preparation stops no
    // sound. In every failure path fresh is deleted here, because the caller has handed it over.
    const rznaErrorCode code = fresh->tone_ready(nullptr, sps);
    if (code != rznaOK || !let_go()) {
        if (why) *why = code != rznaOK ? code : rznaERR_INIT;
        delete fresh;
        return false;
    }
    delete voice_;
    voice_ = fresh;
    return true;
}

bool WoiceEdit::reset(int sps) {
    if (!initialised_) return false;
    if (!adopt(make_voice(), sps)) return false;
    // Mutes and dirty bits change only after the swap succeeded, so a failed reset leaves the view
    // state untouched.
    mute_[0] = mute_[1] = false;
    dirty_ |= 0x0F;
    return true;
}

bool WoiceEdit::ready_tone(int sps) {
    if (!initialised_ || !let_go()) return false;
    return voice_->tone_ready(nullptr, sps) == rznaOK;
}

bool WoiceEdit::ready_wave() {
    if (!initialised_ || !let_go()) return false;
    return voice_->tone_ready_sample(nullptr) == rznaOK;
}

bool WoiceEdit::ready_envelope() {
    if (!initialised_ || !let_go()) return false;
    return voice_->tone_ready_envelope(stream_sps()) == rznaOK;
}

bool copy_voice_unit(rznaVoiceUnit* d, const rznaVoiceUnit* s) {
    if (!d || !s) return false;
    // Both sides must own their buffers, because the points are copied element by element into
    // them, up to the editor's fixed counts rather than the source's own counts.
    if (!d->wave_points || !d->envelope_points || !s->wave_points || !s->envelope_points) return false;
    d->tuning = s->tuning;
    d->wave_type = s->wave_type;
    d->voice_flags = s->voice_flags;
    d->data_flags = s->data_flags;
    d->basic_key = s->basic_key;
    d->pan = s->pan;
    d->volume = s->volume;
    d->envelope_fps = s->envelope_fps;
    d->envelope_head_num = s->envelope_head_num;
    d->envelope_body_num = s->envelope_body_num;
    d->envelope_tail_num = s->envelope_tail_num;
    d->wave_num = s->wave_num;
    for (int i = 0; i < WoiceEdit::k_wave_points; i++)
        d->wave_points[i] = s->wave_points[i];
    for (int i = 0; i < WoiceEdit::k_envelope_points; i++)
        d->envelope_points[i] = s->envelope_points[i];
    // The PCM source is copied only when both units have one; otherwise the unit copy still
    // succeeds.
    if (d->pcm && s->pcm) return d->pcm->copy_from(s->pcm);
    return true;
}

bool WoiceEdit::copy_unit(int from, int to) {
    if (!initialised_) return false;
    if (from == to) return true;
    rznaVoiceUnit* d = unit(to);
    const rznaVoiceUnit* s = unit(from);
    // The stream thread may be reading the destination unit, so the player must let go before any
    // field is overwritten.
    if (!d || !s || !let_go()) return false;
    if (!copy_voice_unit(d, s)) return false;
    dirty_ |= WOICE_DIRTY_ALL;
    return true;
}

bool WoiceEdit::copy_to(WoiceEdit* other) const {
    if (!other || !voice_ || !other->voice_ || voice_->get_voice_num() != k_unit_num) return false;
    if (other == this) return true;
    // Only the other document's woice is written, so it is that woice the player must let go of.
    if (!other->let_go()) return false;
    for (int i = 0; i < k_unit_num; i++)
        if (!copy_voice_unit(other->unit(i), unit(i))) return false;
    return true;
}

bool WoiceEdit::set_tuning(int index, float tuning) {
    rznaVoiceUnit* u = unit(index);
    if (!u) return false;
    if (!player_) {
        u->tuning = tuning;
        return true;
    }
    // The hold keeps the player from starting a note while the tuning is written, since a note
    // start reads it; the lock ends when hold goes out of scope.
    const rezonawinPlayer::OrdersHold hold = player_->lock_orders();
    u->tuning = tuning;
    return true;
}

bool WoiceEdit::select_unit(int index) {
    if (index == current_) return false;
    // The comparison uses the raw index, so select_unit(5) with current_ at 1 clamps to 1 and
    // still answers true and marks the maps dirty.
    current_ = index < 0 ? 0 : index >= k_unit_num ? k_unit_num - 1 : index;
    dirty_ |= WOICE_DIRTY_WAVE_MAP | WOICE_DIRTY_ENVELOPE_MAP;
    return true;
}

rznaVoiceUnit* WoiceEdit::unit(int index) {
    return voice_ ? voice_->get_voice_writable(index) : nullptr;
}

const rznaVoiceUnit* WoiceEdit::unit(int index) const {
    return voice_ ? voice_->get_voice(index) : nullptr;
}

void WoiceEdit::set_dirty(uint32_t bits, int unit) {
    // A negative unit means the current one, so set_dirty(0x02) while unit 1 is current marks
    // 0x202.
    dirty_ |= mini_bits(bits, unit < 0 ? current_ : unit);
}

bool WoiceEdit::set_envelope_zoom(float zoom) {
    if (zoom == zoom_) return false;
    zoom_ = zoom;
    dirty_ |= WOICE_DIRTY_ENVELOPE_MAP;
    return true;
}

void WoiceEdit::toggle_mute(int unit) {
    if (unit >= 0 && unit < k_unit_num) mute_[unit] = !mute_[unit];
}

bool WoiceEdit::is_muted(int unit) const {
    return unit >= 0 && unit < k_unit_num && mute_[unit];
}

int32_t WoiceEdit::key_on(float ratio) {
    return key_on_velocity(ratio, Velocity_Get());
}

int32_t WoiceEdit::key_on_velocity(float ratio, int velocity) {
    if (!initialised_ || !player_) return 0;
    VoiceOrder order{};
    order.type = VoiceOrder::TYPE_NEW;
    order.woice = voice_;
    order.loop = 1;
    order.frequency = ratio;
    order.pan = -1;
    order.pan_time = -1;
    for (int i = 0; i < k_unit_num; i++)
        order.velocities[i] = mute_[i] ? 0 : velocity;
    return player_->order_new(&order);
}

bool WoiceEdit::key_off(int32_t id, bool at_once) {
    return player_ && player_->order_stop(id, at_once);
}

bool WoiceEdit::all_off() {
    return player_ && player_->order_stop_all();
}

bool WoiceEdit::key_frequency(int32_t id, float ratio) {
    return player_ && player_->order_frequency(id, ratio);
}
