/*
 * Starts, retunes and stops preview voices through the player's order queue, and turns held MIDI
 * keys into such voices. Preview_NewUnitVoice reads, from the ruler at a view position, the unit's
 * woice number, key and tuning, builds a VoiceOrder from blank_order and queues it. KeyHear_Update
 * polls all 256 note velocities and keeps the started voice's id per note in g_slots, so a
 * released key stops its own voice. g_enabled starts false and only KeyHear_Init sets it; until
 * then the other KeyHear calls do nothing.
 */
#include "composer/preview.h"

#include "composer/app.h"
#include "composer/current.h"
#include "composer/ui/ruler.h"
#include "engine/evelist.h"
#include "engine/numeric.h"
#include "engine/pulse_frequency.h"
#include "engine/service.h"
#include "engine/woice.h"
#include "framework/sound/player.h"
#include "framework/ui/midi_in.h"

namespace {

constexpr int k_key_slots = 256;
constexpr int32_t k_key_center = 0x6000;
// MIDI note 69 is the voice's own pitch.
constexpr int32_t k_note_center = 0x4500;

struct KeySlot {
    bool playing;
    int id;
};

bool g_enabled = false;
KeySlot g_slots[k_key_slots] = {};
bool g_use_velocity = true;
float g_key_tuning = 1.0f;

// Every field is zeroed, then pan, both levels and pan_time get -1; for the levels the header
// gives -1 as the player's default.
VoiceOrder blank_order(int32_t type) {
    VoiceOrder o{};
    o.type = type;
    o.pan = -1;
    o.velocities[0] = o.velocities[1] = -1;
    o.pan_time = -1;
    return o;
}

// The player answers 0 for a full queue.
int queue_new(const VoiceOrder* order) {
    // No player counts the same as a full queue: both give the caller -1.
    rezonawinPlayer* player = g_composer.player;
    const int32_t id = player ? player->order_new(order) : 0;
    return id == 0 ? -1 : id;
}

float frequency_ratio(int32_t key_offset) {
    return g_composer.frequency ? g_composer.frequency->get_relative(key_offset) : 1.0f;
}

} // namespace

int Preview_NewUnitVoice(int unit, float x, float frequency, int pan, const int levels[2], int pan_time) {
    rznaService* service = g_composer.service;
    if (!service) return -1;
    if (unit < 0) unit = Unit_GetCurrent();
    if (unit < 0 || unit >= service->unit_num()) return -1;
    const int32_t woice_index = if_Ruler_GetEventValue(x, unit, rznaEVENTKIND_VOICE_NO);
    float ratio = frequency;
    if (frequency == -1.0f) {
        const int32_t key = if_Ruler_GetEventValue(x, unit, rznaEVENTKIND_KEY);
        // A ruler key of 0 leaves the ratio at 1; any other key is measured from k_key_center
        // before the frequency table turns it into a ratio.
        ratio = key == 0 ? 1.0f : frequency_ratio(key - k_key_center);
    }
    const int32_t tuning = if_Ruler_GetEventValue(x, unit, rznaEVENTKIND_TUNING);
    // The tuning event holds a float's bits; 0 means no tuning and leaves the ratio unchanged.
    if (tuning != 0) ratio *= rzna_bits_float(static_cast<uint32_t>(tuning));
    const rznaWoice* woice = service->woice_get(woice_index);
    const rznaVoiceUnit* voice = woice ? woice->get_voice(0) : nullptr;
    // Only the woice's first voice unit is read, for its loop flag; a woice without one cannot
    // sound.
    if (!voice) return -1;
    VoiceOrder o = blank_order(VoiceOrder::TYPE_NEW);
    o.woice = woice;
    o.loop = (voice->voice_flags & rznaVOICE_FLAG_LOOP) ? 1 : 0;
    o.frequency = ratio;
    o.pan = pan;
    o.velocities[0] = levels ? levels[0] : -1;
    o.velocities[1] = levels ? levels[1] : -1;
    o.pan_time = pan_time;
    return queue_new(&o);
}

int Preview_NewWoiceVoice(int index) {
    const rznaWoice* woice = g_composer.service ? g_composer.service->woice_get(index) : nullptr;
    const rznaVoiceUnit* voice = woice ? woice->get_voice(0) : nullptr;
    if (!voice) return -1;
    VoiceOrder o = blank_order(VoiceOrder::TYPE_NEW);
    o.woice = woice;
    o.loop = (voice->voice_flags & rznaVOICE_FLAG_LOOP) ? 1 : 0;
    o.frequency = 1.0f;
    return queue_new(&o);
}

bool Preview_SetFreq(int id, float ratio) {
    return g_composer.player && g_composer.player->order_frequency(id, ratio);
}

bool Preview_Stop(int id, bool at_once) {
    return g_composer.player && g_composer.player->order_stop(id, at_once);
}

void Preview_StopAll() {
    if (g_composer.player) g_composer.player->order_stop_all();
}

void KeyHear_Init() {
    g_enabled = true;
    for (KeySlot& s : g_slots)
        s = KeySlot{};
    midi_in_keys_clear();
}

void KeyHear_SetOption(bool use_velocity, float key_tuning) {
    if (!g_enabled) return;
    g_use_velocity = use_velocity;
    g_key_tuning = key_tuning;
    // Held keys and every preview are dropped before the slots are cleared, so no slot keeps an id
    // started under the old options.
    midi_in_keys_clear();
    Preview_StopAll();
    for (KeySlot& s : g_slots) {
        if (s.playing) Preview_Stop(s.id);
        s = KeySlot{};
    }
}

void KeyHear_Update() {
    if (!g_enabled) return;
    for (int note = 0; note < k_key_slots; ++note) {
        KeySlot& s = g_slots[note];
        const int velocity = midi_in_key_velocity(note);
        // A held key's velocity changes are ignored; only a velocity of 0 stops the voice and
        // frees the slot.
        if (s.playing) {
            if (velocity == 0) {
                Preview_Stop(s.id);
                s = KeySlot{};
            }
            continue;
        }
        if (velocity <= 0) continue;
        // Notes are 256 units apart with note 69 at k_note_center: note 81 gives 81*256 - 17664 =
        // 3072, twelve notes up, before g_key_tuning scales the ratio.
        const float ratio = frequency_ratio(note * 256 - k_note_center) * g_key_tuning;
        const int levels[2] = {g_use_velocity ? velocity : -1, g_use_velocity ? velocity : -1};
        const int id = Preview_NewUnitVoice(-1, -1.0f, ratio, -1, levels, -1);
        // A refused voice leaves the slot free, so the held key is tried again on the next update.
        if (id != -1) {
            s.playing = true;
            s.id = id;
        }
    }
}
