// The voice editor's document: the one voice being designed, an engine woice of exactly two
// voices (unit A, index 0, and unit B, index 1), with the view state that belongs to it (the
// current unit, the page shown, the mute switches, the envelope zoom). Widgets change the units
// in place and mark what they changed in the dirty bits; the panel set's frame turns the bits
// into rebuilds and redraws. Voice files (".rzvoice") are read and written here with the
// editor's own limits and normalisations.
//
// Every unit keeps the editor's layout: 31 wave points (a coordinate wave uses 1..31, an
// overtone wave always 31, harmonic i + 1 at entry i) and 32 envelope points at 1000 per second
// (head slots 0..30, slot 31 the release point), head 31, body 0, tail 1.
//
// Threads: only the main thread touches the document. The player's stream thread reads the
// woice's prepared frames and envelope tables while a note sounds, and its tuning, basic key
// and flags when a note starts. So whatever replaces prepared data, or the woice itself, first
// makes the player let go of it (rezonawinPlayer::forget_woice); when the player does not answer
// the step is skipped, logged and answered false, and what the stream may read stays as it was.
#pragma once

#include <cstdint>

class qoDesc;
class qoTextTable;
class rezonawinPlayer;
class rznaWoice;
struct rznaVoiceUnit;

// What changed, for the next frame of the panel set.
enum : uint32_t {
    WOICE_DIRTY_SAMPLE = 0x01,       // samples rebuilt, title marked
    WOICE_DIRTY_WAVE_MAP = 0x02,     // wave map redrawn
    WOICE_DIRTY_ENVELOPE = 0x04,     // envelope tables rebuilt, title marked
    WOICE_DIRTY_ENVELOPE_MAP = 0x08, // envelope map redrawn
    WOICE_DIRTY_MAPS = 0x10,         // both maps redrawn
    WOICE_DIRTY_CHANGED = 0x20,      // point focus cleared, title marked
    WOICE_DIRTY_MINI_WAVE_A = 0x100,
    WOICE_DIRTY_MINI_WAVE_B = 0x200,
    WOICE_DIRTY_MINI_ENVELOPE_A = 0x1000,
    WOICE_DIRTY_MINI_ENVELOPE_B = 0x2000,
    WOICE_DIRTY_ALL = 0xFFFF,
};

class WoiceEdit {
  public:
    static constexpr int k_unit_num = 2;
    static constexpr int k_wave_points = 31;
    static constexpr int k_envelope_points = 32;
    static constexpr int k_release_index = 31;
    static constexpr int k_reso = 256;
    static constexpr int k_fps = 1000;
    // Pages of the panel set.
    static constexpr int k_page_both = 0;
    static constexpr int k_page_wave = 1;
    static constexpr int k_page_envelope = 2;

    WoiceEdit();
    ~WoiceEdit();
    WoiceEdit(const WoiceEdit&) = delete;
    WoiceEdit& operator=(const WoiceEdit&) = delete;

    // False when already initialised or without a player. Makes the two units with their
    // buffers and the defaults; nothing is prepared yet.
    bool init(rezonawinPlayer* player);
    void release();
    bool is_initialised() const { return initialised_; }

    // The defaults of both units, written in place: only before anything can sound (init).
    // Everything later goes through reset, which replaces the voice whole.
    void set_default_units();
    // The default coordinate wave of a unit (dirty 0x03) and the default envelope (0x0C).
    void reset_wave(rznaVoiceUnit* unit, bool is_b);
    void reset_envelope(rznaVoiceUnit* unit);
    // 31 harmonics at level 0, harmonic 1 at 128 for unit A; wave_num 31; dirty 0x03. The
    // loading form marks nothing.
    void reset_overtone(rznaVoiceUnit* unit, bool is_b);
    static void reset_overtone_points(rznaVoiceUnit* unit, bool is_b);

    // Every unit back to its defaults, prepared at the rate: a default voice is made and
    // prepared beside the document and swapped in. False (and the document as it was) when
    // either fails.
    bool reset(int sps);
    // Rebuilds after the player let go: samples and envelope tables at the rate, samples only,
    // envelope tables only at the stream's rate.
    bool ready_tone(int sps);
    bool ready_wave();
    bool ready_envelope();
    // The player's output rate (44100 before its stream started).
    int stream_sps() const;
    // The player the notes go to (the work slots' documents share it).
    rezonawinPlayer* player() const { return player_; }

    // Unit to becomes a copy of unit from (true at once when they are one); dirty 0xFFFF.
    bool copy_unit(int from, int to);
    // This document's two units into the other document's (the work slots).
    bool copy_to(WoiceEdit* other) const;

    // A unit's tuning, written while the player starts no note: a note start reads it. False
    // for a unit out of range. Marks nothing.
    bool set_tuning(int unit, float tuning);

    bool select_unit(int index);
    int unit_index() const { return current_; }
    rznaVoiceUnit* unit(int index);
    const rznaVoiceUnit* unit(int index) const;
    rznaVoiceUnit* current() { return unit(current_); }
    const rznaWoice* woice() const { return voice_; }

    // unit -1: the current unit. 0x02 adds the unit's small-wave bit, 0x08 its small-envelope
    // bit.
    void set_dirty(uint32_t bits, int unit = -1);
    uint32_t get_dirty() const { return dirty_; }
    void clear_dirty() { dirty_ = 0; }

    int page() const { return page_; }
    void set_page(int page) { page_ = page; }
    float envelope_zoom() const { return zoom_; }
    bool set_envelope_zoom(float zoom);
    void toggle_mute(int unit);
    bool is_muted(int unit) const;

    // Notes through the player's orders: the voice looping at the frequency ratio, centred,
    // each unmuted unit at the velocity (Velocity_Get for key_on), a muted one at 0. The
    // player's id, 0 when nothing was queued.
    int32_t key_on(float ratio);
    int32_t key_on_velocity(float ratio, int velocity);
    bool key_off(int32_t id, bool at_once);
    bool all_off();
    bool key_frequency(int32_t id, float ratio);

    // A voice file. Saving writes through a temporary file, so a failed save keeps the old
    // file; the document is not changed. Loading reads, normalises and prepares the file's
    // voice beside the document and swaps it in only when all of that worked, with both units
    // unmuted as in a new document: a failed load leaves the document, its sound and its view
    // state as they were.
    bool WoiceFile_Save(const char16_t* path) const;
    // *why (when given) receives the reason of a refusal: the engine's code, the code for a
    // void file when it cannot be opened, or the format code for a voice the editor cannot take.
    bool WoiceFile_Load(const char16_t* path, int* why = nullptr);
    // The same on a woice read elsewhere (the engine's voice-file reader), prepared at the
    // stream's rate, with *why as for a file; and the woice a save writes, made in out (whose
    // stream callbacks stay its own). False when no unit would be written.
    bool load_woice(const rznaWoice& file, int* why = nullptr);
    // Tells a woice about to read a voice file the most voices and points load_woice takes, so
    // that a file that declares more is refused before the rest of it is read.
    static void limit_reading(rznaWoice* file);
    bool save_woice(rznaWoice* out) const;

    // The text form: a UTF-8 table of each sounding unit's volume, pan, tuning, wave and
    // envelope. Writing goes through a temporary file, so a failed write keeps the old file;
    // any failure answers false. Reading changes only what the text names (never the basic
    // key, the flags or the release point), parsed into a scratch copy of both units that is
    // taken only when the whole text read: a refused text leaves the document as it was.
    // Reading marks nothing; the caller rebuilds and redraws.
    bool WoiceText_Write(const char16_t* path) const;
    bool WoiceText_Write(qoDesc* desc) const;
    bool WoiceText_Read(const char16_t* path);
    bool WoiceText_Read(qoDesc* desc);

  private:
    // A woice of the two units with their buffers, at the defaults.
    static rznaWoice* make_voice();
    static void default_units(rznaWoice* voice);
    // Queues the stop of every note and waits for the stream thread to let go of the woice.
    bool let_go() const;
    // Prepares the new woice at the rate, lets go of the old one and swaps; the new one is
    // taken in every case. *why (when given) receives the preparation's code, or the code for
    // an uninitialised player when the old woice could not be let go.
    bool adopt(rznaWoice* fresh, int sps, int* why = nullptr);

    bool initialised_ = false;
    uint32_t dirty_ = 0;
    rznaWoice* voice_ = nullptr;
    rezonawinPlayer* player_ = nullptr;
    int32_t current_ = 0;
    int32_t page_ = 0;
    float zoom_ = 1.0f;
    bool mute_[k_unit_num] = {false, false};
};

// One unit's lines of the text form from row on (channel, volume, pan, tuning, its wave and the
// used head points of its envelope); a null table only counts them. Answers the rows, or -1
// when a row could not be set.
int WoiceText_WriteUnit(qoTextTable* table, int row, int index, const rznaVoiceUnit* unit);

// The destination unit takes every field of the source and its points (into its own buffers),
// and a copy of its PCM source; the resolution and the noise and Ogg sources stay.
bool copy_voice_unit(rznaVoiceUnit* destination, const rznaVoiceUnit* source);
