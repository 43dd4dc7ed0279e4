// The service's life cycle, quality, containers and preparation.
#include "service.h"

#include <utility>

#include "delay.h"
#include "evelist.h"
#include "master.h"
#include "numeric.h"
#include "overdrive.h"
#include "pulse_frequency.h"
#include "pulse_noise_builder.h"
#include "text.h"
#include "unit.h"
#include "woice.h"

namespace {

// Deletes the object at index and closes the gap.
template <typename T> void remove_at(T** items, int32_t* count, int index) {
    // Frees the object at index, moves each later pointer down one place and shrinks the count;
    // with count 3 and index 0, old items 1 and 2 land at 0 and 1 and the count becomes 2. The
    // index must already be valid, which the callers check through their getters.
    delete items[index];
    for (int i = index; i < *count - 1; i++)
        items[i] = items[i + 1];
    (*count)--;
    // The last slot still holds the pointer that just moved down, so it is cleared.
    items[*count] = nullptr;
}

// The object leaves from and lands at to (past the end: the last place); the ones between
// shift one place toward from.
template <typename T> bool move_to(T** items, int32_t count, int from, int to) {
    // A negative from or to, or a from past the end, fails. A to past the end is clamped, so with
    // count 4, from 1 and to 9 the object ends at place 3.
    if (from < 0 || from >= count || to < 0) return false;
    if (to > count - 1) to = count - 1;
    if (from == to) return true;
    T* moving = items[from];
    // Moving toward the end shifts the objects in between down one place; moving toward the front
    // shifts them up one place.
    if (from < to)
        for (int i = from; i < to; i++)
            items[i] = items[i + 1];
    else
        for (int i = from; i > to; i--)
            items[i] = items[i - 1];
    items[to] = moving;
    return true;
}

// The object at index, or null outside 0..count-1.
template <typename T> T* item_at(T* const* items, int32_t count, int index) {
    return index >= 0 && index < count ? items[index] : nullptr;
}

// Deletes every object and clears its slot but keeps the array. A null array only zeroes the
// count, so release_objects also works after an init that failed before the arrays were made.
template <typename T> void delete_all(T** items, int32_t* count) {
    if (!items) {
        *count = 0;
        return;
    }
    for (int i = 0; i < *count; i++) {
        delete items[i];
        items[i] = nullptr;
    }
    *count = 0;
}

} // namespace

// The callbacks are stored before anything else, since init_core passes them to every object it
// creates.
rznaService::rznaService(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos) {
    set_callbacks(read, write, seek, pos);
    render_reset();
}

rznaService::~rznaService() {
    release();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

rznaErrorCode rznaService::init() {
    // Without a fixed event pool, and not in edit mode.
    return init_core(0, false);
}

rznaErrorCode rznaService::init_for_edit(int fixed_event_num) {
    return init_core(fixed_event_num, true);
}

// A second init fails with rznaERR_INIT and changes nothing. The core objects come first, then the
// optional fixed event pool, then the four pointer arrays, then the renderer. Any failure frees
// whatever was made and leaves initialised false, so init may be tried again.
rznaErrorCode rznaService::init_core(int fixed_event_num, bool edit) {
    if (initialised) return rznaERR_INIT;

    text = rzna_new<rznaText>(cb_read, cb_write, cb_seek, cb_pos);
    master = rzna_new<rznaMaster>(cb_read, cb_write, cb_seek, cb_pos);
    evelist = rzna_new<rznaEvelist>(cb_read, cb_write, cb_seek, cb_pos);
    noise_builder = rzna_new<rznaPulse_NoiseBuilder>(cb_read, cb_write, cb_seek, cb_pos);
    rznaErrorCode code = rznaOK;
    // The builder's wave tables are made by the first noise voice prepared (see
    // rznaWoice::prepare_voice_sample): a song without noise never pays for them.
    if (!text || !master || !evelist || !noise_builder) {
        code = rznaERR_INIT;
    } else if (fixed_event_num > 0 && !evelist->allocate(fixed_event_num)) {
        code = rznaERR_MEMORY;
    } else {
        delays = rzna_new_array<rznaDelay*>(k_delay_max);
        overdrives = rzna_new_array<rznaOverDrive*>(k_overdrive_max);
        woices = rzna_new_array<rznaWoice*>(k_woice_max);
        units = rzna_new_array<rznaUnit*>(k_unit_max);
        if (!delays || !overdrives || !woices || !units)
            code = rznaERR_MEMORY;
        else if (!render_init())
            code = rznaERR_MOO_INIT;
    }
    // release_objects copes with a partly built service: deleting a null object does nothing, and
    // delete_all accepts null arrays.
    if (code != rznaOK) {
        release_objects();
        return code;
    }
    fixed_pool = fixed_event_num > 0;
    group_count = k_group_num;
    // A fixed pool is an empty song from the start: it can be edited and played at once.
    data_valid = fixed_pool;
    edit_mode = edit;
    initialised = true;
    return rznaOK;
}

// Frees the renderer, every effect, woice and unit, their arrays and the core objects, then clears
// the pointers and flags, which leaves the service as it was before init_core.
void rznaService::release_objects() {
    render_release();
    delete_all(delays, &delay_count);
    delete_all(overdrives, &overdrive_count);
    delete_all(woices, &woice_count);
    delete_all(units, &unit_count);
    rzna_delete_array(delays);
    rzna_delete_array(overdrives);
    rzna_delete_array(woices);
    rzna_delete_array(units);
    delete text;
    delete master;
    delete evelist;
    delete noise_builder;
    text = nullptr;
    master = nullptr;
    evelist = nullptr;
    noise_builder = nullptr;
    group_count = 0;
    fixed_pool = false;
    edit_mode = false;
    data_valid = false;
}

bool rznaService::release() {
    // initialised is cleared before anything is freed, so the getters already answer null.
    if (!initialised) return false;
    initialised = false;
    release_objects();
    return true;
}

bool rznaService::clear() {
    // The change counter goes up even when the call then fails.
    song_changes++;
    if (!initialised) return false;
    // A playback belongs to the song it was prepared from: it ends with it, and keeps no
    // pointer into events that are about to be freed. A new song plays once prepared.
    render_end = true;
    current_event = nullptr;
    if (!edit_mode) data_valid = false;
    // If clearing the name or comment fails, the call returns early, after the playback has
    // already been ended but before the events and contents are touched.
    if (!text->set_name("", 0) || !text->set_comment("", 0)) return false;
    evelist->clear_events();
    delete_contents();
    master->reset();
    // In edit mode the event pool is kept, and data_valid is left as it was, so the empty song can
    // be edited at once.
    if (!edit_mode) evelist->release();
    return true;
}

bool rznaService::swap_song(rznaService* other) {
    // Both services must be initialised and distinct.
    if (!other || other == this || !initialised || !other->initialised) return false;
    // edit_mode and fixed_pool are not swapped, and each service keeps its own evelist object with
    // only the records exchanged, so the two services must agree on both flags.
    if (edit_mode != other->edit_mode || fixed_pool != other->fixed_pool) return false;
    // The song's objects write and read through the callbacks they were made with.
    if (cb_read != other->cb_read || cb_write != other->cb_write || cb_seek != other->cb_seek ||
        cb_pos != other->cb_pos)
        return false;
    std::swap(text, other->text);
    std::swap(master, other->master);
    evelist->swap_records(*other->evelist);
    std::swap(delays, other->delays);
    std::swap(delay_count, other->delay_count);
    std::swap(overdrives, other->overdrives);
    std::swap(overdrive_count, other->overdrive_count);
    std::swap(woices, other->woices);
    std::swap(woice_count, other->woice_count);
    std::swap(units, other->units);
    std::swap(unit_count, other->unit_count);
    std::swap(group_count, other->group_count);
    std::swap(data_valid, other->data_valid);
    // A playback belongs to the song it was prepared from, as in clear().
    for (rznaService* s : {this, other}) {
        // Both services count a song change, and each one's current playback ends.
        s->song_changes++;
        s->render_end = true;
        s->current_event = nullptr;
    }
    return true;
}

void rznaService::delete_contents() {
    delete_all(delays, &delay_count);
    delete_all(overdrives, &overdrive_count);
    // Units first: none may be left pointing at a woice being deleted.
    delete_units();
    delete_all(woices, &woice_count);
}

void rznaService::delete_units() {
    delete_all(units, &unit_count);
}

// ---------------------------------------------------------------------------------------------
// Quality and callback

bool rznaService::set_quality(int ch, int rate) {
    // Only 1 or 2 channels and a positive rate are accepted. Each frame takes two bytes per
    // channel for its 16-bit samples, so stereo uses 4.
    song_changes++;
    if (!initialised || (ch != 1 && ch != 2) || rate <= 0) return false;
    channels = ch;
    sps = rate;
    bytes_per_frame = 2 * ch;
    return true;
}

bool rznaService::get_quality(int* ch, int* rate) const {
    if (!initialised) return false;
    if (ch) *ch = channels;
    if (rate) *rate = sps;
    return true;
}

bool rznaService::set_sampled_callback(rznaSampledCallback callback, void* user) {
    if (!initialised) return false;
    sampled_callback = callback;
    // With no callback, the user pointer is dropped as well.
    sampled_user = callback ? user : nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Effects

bool rznaService::delay_add(int time_unit, float freq, float rate, int group) {
    // Fails once k_delay_max delays exist; the parameters go to the delay unchecked.
    if (!initialised || delay_count >= k_delay_max) return false;
    rznaDelay* d = rzna_new<rznaDelay>(cb_read, cb_write, cb_seek, cb_pos);
    if (!d) return false;
    d->set(time_unit, freq, rate, group);
    delays[delay_count++] = d;
    return true;
}

bool rznaService::delay_set(int index, int time_unit, float freq, float rate, int group) {
    rznaDelay* d = delay_get(index);
    if (!d) return false;
    d->set(time_unit, freq, rate, group);
    return true;
}

bool rznaService::delay_remove(int index) {
    // delay_get also answers null when the service is not initialised, so remove_at only ever sees
    // a valid index.
    if (!delay_get(index)) return false;
    remove_at(delays, &delay_count, index);
    return true;
}

rznaErrorCode rznaService::delay_ready(int index) {
    if (!initialised) return rznaERR_INIT;
    rznaDelay* d = delay_get(index);
    if (!d) return rznaERR_PARAM;
    // Prepared from the master's current beat count and tempo and the current sample rate;
    // rznaERR_INIT and rznaERR_PARAM cover the service's own checks.
    return d->tone_ready(master->get_beat_num(), master->get_tempo(), sps);
}

rznaDelay* rznaService::delay_get(int index) {
    return initialised ? item_at(delays, delay_count, index) : nullptr;
}

const rznaDelay* rznaService::delay_get(int index) const {
    return initialised ? item_at(delays, delay_count, index) : nullptr;
}

bool rznaService::overdrive_add(float cut, float amp, int group) {
    if (!initialised || overdrive_count >= k_overdrive_max) return false;
    rznaOverDrive* o = rzna_new<rznaOverDrive>(cb_read, cb_write, cb_seek, cb_pos);
    if (!o) return false;
    o->set(cut, amp, group);
    overdrives[overdrive_count++] = o;
    return true;
}

bool rznaService::overdrive_set(int index, float cut, float amp, int group) {
    rznaOverDrive* o = overdrive_get(index);
    if (!o) return false;
    o->set(cut, amp, group);
    return true;
}

bool rznaService::overdrive_remove(int index) {
    if (!overdrive_get(index)) return false;
    remove_at(overdrives, &overdrive_count, index);
    return true;
}

bool rznaService::overdrive_ready(int index) {
    rznaOverDrive* o = overdrive_get(index);
    if (!o) return false;
    o->tone_ready();
    return true;
}

rznaOverDrive* rznaService::overdrive_get(int index) {
    return initialised ? item_at(overdrives, overdrive_count, index) : nullptr;
}

const rznaOverDrive* rznaService::overdrive_get(int index) const {
    return initialised ? item_at(overdrives, overdrive_count, index) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Woices

rznaErrorCode rznaService::woice_read(int index, void* stream, int type) {
    song_changes++;
    if (!initialised) return rznaERR_INIT;
    // index may equal woice_count, which appends a new woice; with 2 woices, index 2 appends and
    // index 3 fails.
    if (index < 0 || index >= k_woice_max || index > woice_count) return rznaERR_PARAM;
    if (index == woice_count) {
        rznaWoice* w = rzna_new<rznaWoice>(cb_read, cb_write, cb_seek, cb_pos);
        if (!w) return rznaERR_MEMORY;
        woices[woice_count++] = w;
    }
    // What the woice may read is bounded by what it may prepare.
    budget_woice(index);
    const rznaErrorCode code = woices[index]->read_file_by_type(stream, type);
    if (code == rznaOK) return rznaOK;
    // Also an existing woice: what it held is gone, and units must not play what is left.
    woice_remove(index);
    return code;
}

rznaErrorCode rznaService::woice_ready(int index) {
    song_changes++;
    if (!initialised) return rznaERR_INIT;
    rznaWoice* w = woice_get_writable(index);
    if (!w) return rznaERR_PARAM;
    // The budget is set again before preparing, since the other woices may have changed what they
    // hold.
    budget_woice(index);
    return w->tone_ready(noise_builder, sps);
}

void rznaService::budget_woice(int index) {
    woice_budget_at(index, woices[index]);
}

// The woice may use the service's totals minus what every other woice holds and has used. With a
// budget of 100 and others holding 30 and 50, it gets 20; a negative remainder becomes 0. index
// may equal woice_count for a woice not yet in the list, in which case every listed woice is
// counted.
bool rznaService::woice_budget_at(int index, rznaWoice* woice) const {
    if (!initialised || !woice || index < 0 || index > woice_count) return false;
    int64_t left = prepare_budget, work = prepare_work_budget;
    for (int i = 0; i < woice_count; i++)
        if (i != index) {
            left -= woices[i]->get_held_bytes();
            work -= woices[i]->get_prepare_work();
        }
    woice->set_prepare_budget(left > 0 ? left : 0);
    woice->set_prepare_work_budget(work > 0 ? work : 0);
    return true;
}

bool rznaService::woice_remove(int index) {
    song_changes++;
    rznaWoice* w = woice_get_writable(index);
    // Returns false when the index is out of range or the service is not initialised.
    if (!w) return false;
    // A unit keeps a plain pointer to the woice it plays.
    for (int i = 0; i < unit_count; i++)
        if (units[i]->get_woice() == w) units[i]->detach_woice();
    remove_at(woices, &woice_count, index);
    return true;
}

bool rznaService::woice_move(int from, int to) {
    song_changes++;
    // The change counter goes up even when the move fails. Units keep their woice pointers, which
    // still point at the same objects after the move.
    return initialised && move_to(woices, woice_count, from, to);
}

const rznaWoice* rznaService::woice_get(int index) const {
    return initialised ? item_at(woices, woice_count, index) : nullptr;
}

rznaWoice* rznaService::woice_get_writable(int index) {
    return initialised ? item_at(woices, woice_count, index) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Units

bool rznaService::unit_add() {
    song_changes++;
    // Fails once k_unit_max units exist.
    if (!initialised || unit_count >= k_unit_max) return false;
    rznaUnit* u = rzna_new<rznaUnit>(cb_read, cb_write, cb_seek, cb_pos);
    if (!u) return false;
    units[unit_count++] = u;
    return true;
}

bool rznaService::unit_remove(int index) {
    song_changes++;
    if (!unit_get(index)) return false;
    remove_at(units, &unit_count, index);
    return true;
}

bool rznaService::unit_move(int from, int to) {
    song_changes++;
    return initialised && move_to(units, unit_count, from, to);
}

const rznaUnit* rznaService::unit_get(int index) const {
    return initialised ? item_at(units, unit_count, index) : nullptr;
}

rznaUnit* rznaService::unit_get_writable(int index) {
    return initialised ? item_at(units, unit_count, index) : nullptr;
}

bool rznaService::unit_set_operated_all(bool on) {
    if (!initialised) return false;
    for (int i = 0; i < unit_count; i++) {
        units[i]->set_operated(on);
        // Turning operation on also makes every unit played, while turning it off leaves played as
        // it is.
        if (on) units[i]->set_played(true);
    }
    return true;
}

bool rznaService::unit_solo(int index) {
    if (!initialised) return false;
    // An index outside the list silences every unit.
    for (int i = 0; i < unit_count; i++)
        units[i]->set_played(i == index);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Song-wide

bool rznaService::adjust_meas_num() {
    if (!initialised) return false;
    // The measure count is fitted to the last clock among the events.
    master->adjust_meas_num(evelist->get_max_clock());
    return true;
}

rznaErrorCode rznaService::tones_ready() {
    song_changes++;
    if (!initialised) return rznaERR_INIT;
    // Everything is prepared even after a failure, so one bad voice leaves the rest playable.
    rznaErrorCode first = rznaOK;
    for (int i = 0; i < delay_count; i++) {
        const rznaErrorCode code = delays[i]->tone_ready(master->get_beat_num(), master->get_tempo(), sps);
        if (first == rznaOK) first = code;
    }
    for (int i = 0; i < overdrive_count; i++)
        overdrives[i]->tone_ready();
    for (int i = 0; i < woice_count; i++) {
        // Each woice is budgeted just before it is prepared, so its limit reflects what the woices
        // before it now hold.
        budget_woice(i);
        const rznaErrorCode code = woices[i]->tone_ready(noise_builder, sps);
        if (first == rznaOK) first = code;
    }
    return first;
}

bool rznaService::tones_clear() {
    if (!initialised) return false;
    // Clears every delay's tones and every unit's rings; the effects and woices themselves stay in
    // place.
    for (int i = 0; i < delay_count; i++)
        delays[i]->tones_clear();
    for (int i = 0; i < unit_count; i++)
        units[i]->clear_rings();
    return true;
}
