// The song: its name and comment, master and event list, up to 4 delays and 2 overdrives, up to
// 100 woices and 50 units, a noise builder for noise voices, and the renderer's state. Every
// program makes one at start-up: the composer with a fixed pool of events in edit mode, the
// voice editor and the noise designer without a pool (the player takes silence, tempo and
// quality from it).
//
// Containers keep their objects packed at 0..count-1. Woice indexes are what voice_no events
// hold and unit indexes what every event's unit field holds; removing or moving an object does
// not renumber events, the caller does that through the event list.
//
// No locks are taken here. The player renders on the audio thread under its own lock; the main
// thread changes the song only while nothing plays, except the units' played and operated
// flags, which are atomic.
#pragma once

#include <cstdint>

#include "data.h"
#include "render_kernels.h"
#include "render_preparation.h"

class rznaText;
class rznaMaster;
class rznaEvelist;
class rznaDelay;
class rznaOverDrive;
class rznaWoice;
class rznaUnit;
class rznaPulse_NoiseBuilder;
class rznaPulse_Frequency;
struct rznaEvent;
class rznaService;
struct rznaRenderWork;

// Called on the rendering thread after every rendered buffer; false ends the song.
typedef bool (*rznaSampledCallback)(void* user, const rznaService* service);

// Frames of a song of meas_num measures: beat_num x meas_num x sps x 60 / tempo, truncated;
// 0 when tempo is 0.
int calc_sample_num(int meas_num, int beat_num, int sps, float tempo);

// Chunk ids of project and tune files, from tag_to_chunk_id.
enum : int {
    rznaCHUNK_UNKNOWN = 0,
    rznaCHUNK_ANTI_OPER = 1,   // "antiOPER"
    rznaCHUNK_X1X_PROJECT = 2, // "PROJECT="
    rznaCHUNK_X1X_UNIT = 3,    // "UNIT===="
    rznaCHUNK_X1X_PCM = 4,     // "matePCM="
    rznaCHUNK_X1X_EVENT = 5,   // "EVENT==="
    rznaCHUNK_X1X_END = 6,     // "END====="
    rznaCHUNK_X3X_UNIT = 7,    // "rznaUNIT"
    rznaCHUNK_X4X_MASTER = 8,  // "evenMAST"
    rznaCHUNK_X4X_EVENT = 9,   // "evenUNIT"
    rznaCHUNK_NUM_UNIT = 10,   // "num UNIT"
    rznaCHUNK_MASTER_V5 = 11,  // "MasterV5"
    rznaCHUNK_EVENT_V5 = 12,   // "Event V5"
    rznaCHUNK_MATE_PCM = 13,   // "matePCM "
    rznaCHUNK_MATE_RZV = 14,   // "mateRZV "
    rznaCHUNK_MATE_RZN = 15,   // "mateRZN "
    rznaCHUNK_MATE_OGGV = 16,  // "mateOGGV"
    rznaCHUNK_EFFE_DELAY = 17, // "effeDELA"
    rznaCHUNK_EFFE_OVER = 18,  // "effeOVER"
    rznaCHUNK_TEXT_NAME = 19,  // "textNAME"
    rznaCHUNK_TEXT_COMM = 20,  // "textCOMM"
    rznaCHUNK_ASSI_UNIT = 21,  // "assiUNIT"
    rznaCHUNK_ASSI_WOICE = 22, // "assiWOIC"
    rznaCHUNK_END = 23,        // "rezonaND"
    rznaCHUNK_NUM = 24,
};

// The 8 tag bytes to a chunk id; 0 for a tag no generation has.
int tag_to_chunk_id(const uint8_t* tag);
// The tag of a chunk id 1..23; null otherwise.
const char* chunk_id_to_tag(int id);

class rznaService : public rznaData {
  public:
    static constexpr int k_delay_max = 4;
    static constexpr int k_overdrive_max = 2;
    static constexpr int k_woice_max = 100;
    static constexpr int k_unit_max = 50;
    static constexpr int k_group_num = 7;
    // Clocks per beat of every song the composer edits.
    static constexpr int k_edit_beat_clock = 480;
    // The generation this service writes.
    static constexpr int k_generation_written = 5;

    rznaService(rznaIORead read, rznaIOWrite write, rznaIOSeek seek, rznaIOPos pos);
    ~rznaService() override;

    // Life cycle.
    rznaErrorCode init();
    rznaErrorCode init_for_edit(int fixed_event_num);
    bool release();
    // The empty song.
    bool clear();
    bool is_initialised() const { return initialised; }
    bool is_edit_mode() const { return edit_mode; }
    bool is_fixed_pool() const { return fixed_pool; }

    // Output quality: channels 1 or 2, sps above 0.
    bool set_quality(int channels, int sps);
    bool get_quality(int* channels, int* sps) const;
    int get_bytes_per_frame() const { return bytes_per_frame; }
    bool set_sampled_callback(rznaSampledCallback callback, void* user);

    // Effects.
    bool delay_add(int time_unit, float freq, float rate, int group);
    bool delay_set(int index, int time_unit, float freq, float rate, int group);
    bool delay_remove(int index);
    rznaErrorCode delay_ready(int index);
    rznaDelay* delay_get(int index);
    const rznaDelay* delay_get(int index) const;
    int delay_num() const { return initialised ? delay_count : 0; }
    int delay_max() const { return initialised ? k_delay_max : 0; }
    bool overdrive_add(float cut, float amp, int group);
    bool overdrive_set(int index, float cut, float amp, int group);
    bool overdrive_remove(int index);
    bool overdrive_ready(int index);
    rznaOverDrive* overdrive_get(int index);
    const rznaOverDrive* overdrive_get(int index) const;
    int overdrive_num() const { return initialised ? overdrive_count : 0; }
    int overdrive_max() const { return initialised ? k_overdrive_max : 0; }
    int group_num() const { return initialised ? group_count : 0; }

    // Woices. type picks the file type as rznaWoice::read_file_by_type does.
    rznaErrorCode woice_read(int index, void* stream, int type);
    rznaErrorCode woice_ready(int index);
    // Gives a woice read to stand at index (woice_num() for a new one) the budgets the woice
    // there has: the song's, less what the other woices hold. A replacement read apart from
    // the song is held to what an add would be.
    bool woice_budget_at(int index, rznaWoice* woice) const;
    // Units playing the woice are detached from it (their tones stop).
    bool woice_remove(int index);
    bool woice_move(int from, int to);
    const rznaWoice* woice_get(int index) const;
    rznaWoice* woice_get_writable(int index);
    int woice_num() const { return initialised ? woice_count : 0; }
    int woice_max() const { return initialised ? k_woice_max : 0; }

    // Units.
    bool unit_add();
    bool unit_remove(int index);
    bool unit_move(int from, int to);
    const rznaUnit* unit_get(int index) const;
    rznaUnit* unit_get_writable(int index);
    int unit_num() const { return initialised ? unit_count : 0; }
    int unit_max() const { return initialised ? k_unit_max : 0; }
    // May run while a song plays.
    bool unit_set_operated_all(bool on);
    bool unit_solo(int index);

    // Song-wide.
    bool adjust_meas_num();
    // Every delay, overdrive and woice prepared at the current quality and tempo; the first
    // failure is answered, the others are still prepared.
    rznaErrorCode tones_ready();
    // Bytes the woices may take together: what their readers made and what was prepared for
    // them count against this one budget.
    void set_prepare_budget(int64_t bytes) { prepare_budget = bytes; }
    int64_t get_prepare_budget() const { return prepare_budget; }
    // Point-frames drawing every woice's waves may take together (see rznaWoice).
    void set_prepare_work_budget(int64_t point_frames) { prepare_work_budget = point_frames; }
    int64_t get_prepare_work_budget() const { return prepare_work_budget; }
    bool tones_clear();

    // Trades songs with another service made the same way (same stream callbacks, both for
    // editing or neither, both with a fixed pool or neither): name and comment, master, events,
    // effects, woices and units, with what was prepared for them. Each keeps its quality,
    // budget, sampled callback and play switches; a playback of either ends. A load reads into
    // a scratch service and trades only once reading and preparing worked, so a file that does
    // not open leaves the song as it was. The caller makes sure neither is being rendered and
    // no preview reads their woices. The event records trade places inside the lists, which
    // keep their identity: a reader's index keyed on the list sees a whole change.
    bool swap_song(rznaService* other);

    // Project and tune files.
    rznaErrorCode write_project(void* stream, bool tune, uint16_t program_version) const;
    rznaErrorCode read_project(void* stream);
    // The version code: generation 1..5, the program version (0 for generations 1 and 2) and
    // whether it is a tune.
    rznaErrorCode read_version(void* stream, int* generation, uint16_t* program_version,
                               bool* tune = nullptr) const;
    // The pool records a file will need, from a pass that skips every other chunk by its size.
    rznaErrorCode count_events(void* stream, int* count) const;
    rznaErrorCode read_chunks(void* stream);

    // Service chunk bodies; the stream stands just behind the tag.
    rznaErrorCode read_project_chunk(void* stream);
    // old_generation 1 "UNIT====", 3 "rznaUNIT".
    rznaErrorCode read_unit_chunk(void* stream, int old_generation);
    rznaErrorCode read_delay_chunk(void* stream);
    rznaErrorCode read_overdrive_chunk(void* stream);
    // woice_type 1 pcm, 2 voice, 3 noise, 4 oggv.
    rznaErrorCode read_woice_chunk(void* stream, int woice_type);
    rznaErrorCode read_unit_num(void* stream);
    bool write_unit_num(void* stream) const;
    rznaErrorCode read_unit_name(void* stream);
    bool write_unit_name(void* stream, int index) const;
    rznaErrorCode read_woice_name(void* stream);
    bool write_woice_name(void* stream, int index) const;

    // Old-generation fixes: unit i is paired with woice i.
    rznaErrorCode fix_x3x_key();
    rznaErrorCode fix_x3x_tuning();
    bool name_x3x_woices();

    // Renderer set-up, run by initialisation.
    bool render_init();
    void render_release();
    bool is_valid_data() const { return initialised && data_valid; }

    // Rendering. The caller serialises all of these (the player under its render lock, the WAV
    // build while nothing plays); none of them allocates or waits.
    // null keeps the loop and unit-mute switches and the master volume.
    bool prepare_render(const rznaRenderPreparation* preparation);
    // byte_size a whole number of frames. false (the buffer zeroed) when nothing was rendered or
    // the sampled callback asked to stop; a null buffer or a bad size leaves the buffer alone.
    bool render(void* buffer, int byte_size);
    void render_reset_units();
    void render_set_woice(int unit_index, int woice_index);
    // direction < 0 out, > 0 in, 0 none.
    bool start_fade(int direction, float seconds);
    bool set_loop(bool on);
    bool set_unit_mute(bool on);
    // Clamped to 0..1.
    bool set_master_volume(float volume);
    bool is_render_end() const { return !render_initialised || render_end; }
    // The kernel family of this service's playbacks, taken at each preparation: the process's
    // choice unless set here (tests hold the families against each other). false, nothing
    // changed, when the processor lacks it.
    bool set_render_kernels(rznaKernels kernels);
    rznaKernels get_render_kernels() const { return render_kernels; }
    int get_now_sample() const;
    int get_end_sample() const;
    int get_now_clock() const;
    int get_end_clock() const;
    int get_total_samples() const;
    // The rest of the play state, for tools and tests.
    bool is_loop() const { return loop; }
    bool is_unit_mute() const { return unit_mute; }
    float get_master_volume() const { return master_volume; }
    int get_fade_direction() const { return fade_direction; }
    int get_fade_count() const { return fade_count; }
    int get_fade_max() const { return fade_max; }
    int get_start_sample() const { return start_sample; }
    int get_repeat_sample() const { return repeat_sample; }
    float get_samples_per_clock() const { return samples_per_clock; }
    float get_rate_factor() const { return rate_factor; }
    int get_smooth_frames() const { return smooth_frames; }
    // Events the playback has applied to its units since it was prepared: what its passes
    // through the song have cost in events.
    int64_t get_events_applied() const { return events_applied; }

    // Owned, made by initialisation; the programs read and change them directly.
    rznaText* text = nullptr;
    rznaMaster* master = nullptr;
    rznaEvelist* evelist = nullptr;

  private:
    rznaErrorCode init_core(int fixed_event_num, bool edit);
    void release_objects();
    void delete_contents();
    void delete_units();
    // The event list refuses a record past its pool with 23; a pool sized from the file
    // itself makes that a malformed file.
    rznaErrorCode pool_full_code() const { return fixed_pool ? rznaERR_EVENT_FULL : rznaERR_FMT_UNKNOWN; }
    rznaErrorCode loader_code(rznaErrorCode code) const {
        return code == rznaERR_EVENT_FULL ? pool_full_code() : code;
    }
    rznaErrorCode read_name_chunk(void* stream, bool unit);
    bool write_name_chunk(void* stream, int index, const char* name) const;
    rznaErrorCode write_chunks(void* stream, bool tune) const;
    rznaErrorCode size_pool(int count);
    static bool breaks_appended_chain(int generation, int chunk_id, int* event_chunks);

    // The render state.
    void render_reset();
    // One frame into frame[channels]; false when the song ends with it.
    bool render_sample(int16_t* frame);
    // Up to max_frames frames, every unit over the block at once; *done frames were written.
    // false when the song ends with the last of them.
    bool render_block(int16_t* out, int max_frames, int* done);
    // Effects, fade, volume and clip of the block whose group sums are made.
    bool render_mix(int16_t* out);
    int32_t render_clock_at(int64_t frame) const;
    // Position, ring and end after a block of frames; going false: the fade ended the song.
    bool render_block_end(int frames, bool going);
    // Back at the repeat point with the units reset: the events up to it, as the first way
    // back applied them, or what they left the units holding then, when nothing they depend on
    // has changed since.
    void render_loop_back();
    void render_event(const rznaEvent* event, int32_t now_clock);
    void render_note_on(const rznaEvent* event, rznaUnit* unit, int32_t now_clock);

    bool initialised = false;
    bool edit_mode = false;
    bool fixed_pool = false;
    // The generation read_project is loading; 0 outside it.
    int reading_generation = 0;
    int32_t channels = 0;
    int32_t sps = 0;
    int32_t bytes_per_frame = 0;

    rznaPulse_NoiseBuilder* noise_builder = nullptr;
    rznaDelay** delays = nullptr;
    int32_t delay_count = 0;
    rznaOverDrive** overdrives = nullptr;
    int32_t overdrive_count = 0;
    rznaWoice** woices = nullptr;
    int32_t woice_count = 0;
    int64_t prepare_budget = int64_t{1} << 30;      // as a woice alone
    int64_t prepare_work_budget = int64_t{1} << 24; // as a woice alone
    // The budget one woice may use: the song's, less what the other woices hold.
    void budget_woice(int index);
    rznaUnit** units = nullptr;
    int32_t unit_count = 0;
    int32_t group_count = 0;

    // Render state; the renderer's own operations live beside the service's.
    bool data_valid = false;
    bool render_end = true;
    bool render_initialised = false;
    bool unit_mute = false;
    bool loop = true;
    int32_t smooth_frames = 0;
    float samples_per_clock = 0.0f;
    int32_t now_sample = 0;
    int32_t start_sample = 0;
    int32_t end_sample = 0;
    int32_t repeat_sample = 0;
    int32_t fade_count = 0;
    int32_t fade_max = 0;
    int32_t fade_direction = 0;
    float master_volume = 1.0f;
    float rate_factor = 0.0f;
    int32_t ring_index = 0;
    float render_tempo = 0.0f;
    const rznaEvent* current_event = nullptr;
    int64_t events_applied = 0;
    // The loop came back: the events up to the repeat point are yet to be applied.
    bool loop_back_pending = false;
    // They were applied ahead of the frame they belong to, which then takes no envelope step.
    bool loop_envelope_taken = false;
    // Moves on with every change of units, woices or quality, which what a way back restores
    // depends on.
    uint64_t song_changes = 0;
    rznaPulse_Frequency* frequency = nullptr;
    rznaRenderWork* render_work = nullptr; // the block path's scratch
    rznaKernels render_kernels = rzna_kernels_chosen().kernels;
    rznaSampledCallback sampled_callback = nullptr;
    void* sampled_user = nullptr;
};
