/*
 * Keeps one slot per MIDI note number, holding whether the document is sounding a note for it and
 * the id the document returned. KeyHear_Update compares those slots with the MIDI note table: a
 * newly held note starts a note and a released one keys it off.
 */
#include "voice_editor/ui/key_hear.h"

#include "framework/ui/midi_in.h"
#include "voice_editor/document/woice_edit.h"
#include "voice_editor/ui/rzui.h"

namespace {

constexpr int k_notes = 256;
// Note 69 plays the voice's own pitch.
constexpr int k_note_center = 0x4500;

struct KeySlot {
    bool playing = false;
    int id = 0;
};

WoiceEdit* g_document = nullptr;
bool g_enabled = false;
bool g_use_velocity = true;
float g_key_tuning = 1.0f;
KeySlot g_slots[k_notes];

} // namespace

void KeyHear_Bind(WoiceEdit* document) {
    g_document = document;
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
    midi_in_keys_clear();
    if (g_document) g_document->all_off();
    for (KeySlot& s : g_slots) {
        if (s.playing && g_document) g_document->key_off(s.id, false);
        s = KeySlot{};
    }
}

void KeyHear_Update() {
    if (!g_enabled || !g_document) return;
    for (int note = 0; note < k_notes; note++) {
        KeySlot& s = g_slots[note];
        const int velocity = midi_in_key_velocity(note);
        // Only a velocity of exactly 0 releases; any other reading keeps the note sounding.
        if (s.playing) {
            if (velocity == 0) {
                g_document->key_off(s.id, false);
                s = KeySlot{};
            }
            continue;
        }
        if (velocity <= 0) continue;
        // The note number in 1/256 steps, offset so that note 69 gives 69 × 256 − 0x4500 = 0, the
        // voice's own pitch; the tuning then scales every ratio.
        const float ratio = rzui_key_ratio(note * 256 - k_note_center) * g_key_tuning;
        const int id =
            g_use_velocity ? g_document->key_on_velocity(ratio, velocity) : g_document->key_on(ratio);
        // A full order queue gives 0: the key tries again next frame while it is held.
        if (id != 0) s = KeySlot{true, id};
    }
}

bool KeyHear_IsPlaying(int note, int* id) {
    // An out-of-range note leaves id untouched.
    if (note < 0 || note >= k_notes) return false;
    if (id) *id = g_slots[note].id;
    return g_slots[note].playing;
}
