// The sound output of every program: it owns the output engine and its stream, renders the
// engine's song into each stream buffer and mixes on top of it a pool of preview voices that
// the program starts, retunes and stops by orders (a note on the composer's keyboard, the voice
// editor's organ, the listen preview).
//
// Threads: the main thread asks; the stream thread does. Song requests are left as pending
// flags under the render lock and applied before the next buffer is rendered; preview orders
// wait in a fixed queue under the orders lock. The preview voices are touched only by the
// stream thread (or by the caller of fill while no stream runs). The two locks are never held
// together, and the render lock is never held while the song renders.
//
// A preview voice reads its woice's prepared frames and envelope table: before a woice is
// prepared again, reloaded or deleted, forget_woice makes the stream thread let go of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/base/thread.h"

class rznaService;
class rznaWoice;
class rznaPulse_Frequency;
class rzpAudioDevice;
struct rzpAudioCounters;
class qowXAudio2;
struct rznaRenderPreparation;

// One slot of the preview order queue, and the request handed to order_new.
struct VoiceOrder {
    static constexpr int32_t TYPE_FREE = 0;
    static constexpr int32_t TYPE_NEW = 1;
    static constexpr int32_t TYPE_FREQUENCY = 2;
    static constexpr int32_t TYPE_STOP = 3;
    static constexpr int32_t TYPE_VOLUME = 4;
    static constexpr int32_t TYPE_STOP_ALL = 5;

    int32_t type;
    // new: the woice to sound; it stays alive and prepared while it sounds.
    const rznaWoice* woice;
    uint8_t loop;
    float frequency;       // new, frequency: a frequency ratio
    int32_t pan;           // new: 0..128, -1 for 64
    int32_t velocities[2]; // new: levels of the woice's voices 0 and 1, 0..128, -1 for 104
    int32_t pan_time;      // new: 0..128, -1 for 64
    int32_t id;            // frequency, stop: the preview voice; new: set by the player
    uint8_t immediately;   // stop: silence at once instead of releasing
    float volume;          // volume: the new preview volume
    // Set by the player when a new order is queued: the song's tempo, which a beat-fit voice
    // takes its speed from (read on the main thread, which is the one that changes it).
    float tempo;
};

// The playing state of one voice of a preview voice's woice.
struct PreviewTone {
    double position; // frames into the prepared sample
    float step;
    int32_t envelope_level;
    int32_t life; // > 0 sounding
    int32_t frames_since_release;
    int32_t envelope_start;
    int32_t envelope_position;
};

// A voice's prepared data as the preview voice took it.
struct PreviewVoiceData {
    int32_t head_frames;
    int32_t body_frames;
    int32_t tail_frames;
    const uint8_t* frames; // 16-bit stereo
    const uint8_t* envelope;
    int32_t envelope_len;
    int32_t release_frames;
};

struct PreviewVoice {
    static constexpr int k_ring_size = 64;
    static constexpr int k_tone_num = 2;

    uint8_t key_on;
    uint8_t active;
    uint8_t loop;
    int32_t id;
    int32_t pan_levels[2];
    int32_t pan_delays[2];
    int32_t rings[2][k_ring_size];
    int32_t velocities[2];
    float frequency;
    int32_t release_frames;
    int32_t voice_count;
    PreviewVoiceData voices[k_tone_num];
    PreviewTone tones[k_tone_num];
    // The woice it started on, kept after its last read: forgetting the woice also empties
    // the rings, whose delayed frames would otherwise play on.
    const rznaWoice* woice;
    // Frames since the voice last wrote a non-zero ring entry: from k_ring_size on its rings
    // hold only zeros, and a silent voice adds nothing.
    int32_t quiet_frames;
};

// What became of the stream's device, told once per change for the program to show: the
// device stopped (the player tries to open it again), came back, or stayed gone (the stream
// goes on without sound until it is started again).
struct rezonawinStreamNotice {
    enum Kind { NONE, STOPPED, BACK, SILENT };
    Kind kind = NONE;
    // Why the device stopped (STOPPED and SILENT).
    char reason[256] = {};
};

class rezonawinPlayer {
  public:
    rezonawinPlayer();
    ~rezonawinPlayer();
    rezonawinPlayer(const rezonawinPlayer&) = delete;
    rezonawinPlayer& operator=(const rezonawinPlayer&) = delete;

    // The output device RZ_AUDIO names.
    bool init(rznaService* service, int voice_num, int order_num);
    // The given device, which stays the caller's and must outlive the player.
    bool init(rznaService* service, int voice_num, int order_num, rzpAudioDevice* device);
    bool init_mixer(int voice_num, int order_num);
    void release_mixer();
    // A stream that does not stop when asked keeps the player's mixer and engine alive: the
    // thread may still read them.
    void release();
    bool is_ready() const { return ready_; }

    // Stream. start_stream clears the preview voices, the orders, the pending requests and the
    // playing flag first: voices may point into woices the preparation is about to replace.
    // True once the stream thread has started its device voice and queued its first buffer;
    // false when the thread ended first (the reason in get_stream_error, and no stream runs)
    // or did neither within the start's bound (it is then asked to stop).
    bool start_stream(int channels, int sps, float buffer_seconds);
    bool set_mixer_quality();
    // The mixer's quality for filling without a stream (tests, benchmarks); refused while the
    // stream runs.
    bool set_mixer_quality(int channels, int sps);
    bool stop_stream();
    bool is_streaming() const;
    bool join_stream(float seconds, bool* result);
    // True at once when no stream thread runs. Polls at least three buffer lengths and half a
    // second, however few tries are asked, so that a stop of long buffers can drain.
    bool stop_and_wait(float poll_seconds, int tries, float join_seconds);
    bool get_quality(int* channels, int* sps, float* buffer_seconds) const;
    // Why the stream thread ended early (empty when it did not).
    bool get_stream_error(char* out, int size) const;
    const char* get_device_name() const;
    // What the stream's voice has seen; false without a stream.
    bool get_stream_counters(rzpAudioCounters* out) const;

    // A device that fails while the stream runs is opened again by the stream thread (see
    // qowXA2strm): meanwhile the preview voices and the orders that wait are let go (a key
    // released while the device stood still would otherwise sound on for ever), the song
    // waits where the device stopped and goes on from there. For the streams started after
    // this call: how many tries and the first pause (tests; the defaults are the stream's).
    void set_stream_restart(int tries, int first_pause_ms);
    // Main thread: the oldest notice not yet taken (false when none). A few are kept; when
    // more come before they are taken the oldest go.
    bool take_stream_notice(rezonawinStreamNotice* out);
    // The stream plays on without sound: its device stayed gone.
    bool is_stream_silent() const;

    // Song requests; play answers false while no stream runs, and is_playing is then false.
    bool play(const rznaRenderPreparation* preparation);
    bool fade_out(float seconds);
    bool set_loop(bool loop);
    bool set_unit_mute(bool mute);
    bool set_volume(float volume);
    bool is_playing();
    int get_position();
    // For a renderer of the song's own (the composer's WAV build). While the song is held the
    // stream thread leaves the service alone: it renders no song and takes no song request
    // (they stay pending, the latest of each kind winning, and apply once the hold ends), while
    // the previews still mix. hold_song answers once the stream thread is out of the service,
    // at once when it is not in it; false when it did not come out within three buffer lengths
    // and half a second: the service must then be left alone (the hold stays until ended).
    bool hold_song();
    void release_song();

    // Preview orders. order_new answers the new voice's id, 0 when the queue is full or the
    // woice is null.
    int32_t order_new(const VoiceOrder* request);
    bool order_frequency(int32_t id, float ratio);
    // Never refused for an id the player gave (a key released on a full queue would sound on
    // for ever): without a free slot the stop takes the place of the voice's queued new order,
    // which then never sounds, or waits beside the queue for the voice it names.
    bool order_stop(int32_t id, bool immediately);
    // A volume that is not a finite number is refused.
    bool order_volume(float volume);
    // Runs before every order queued so far but the volume orders, which are kept.
    bool order_stop_all();
    // The orders waiting for the stream thread, in slot order, up to max of them into out;
    // answers how many wait (tests that follow what an editor asked).
    int copy_queued_orders(VoiceOrder* out, int max) const;
    // Before a woice (null: every woice) is prepared again, reloaded or deleted. True at once
    // when no preview voice reads it and no queued new order names it. Otherwise those orders
    // are dropped and the stream thread lets go of the voices reading it: true once it took the
    // request or ended (at once when none runs); false when it took neither within three
    // seconds (three buffer lengths and half a second when that is longer): the woice must
    // then be left alone.
    bool forget_woice(const rznaWoice* woice);
    // Whether a preview voice still reads the woice (null: any woice) or a queued new order
    // names it: a sound that was not looped lets go of its woice once it has ended. False while
    // no stream runs, since nothing sounds then and a queued order waits for ever.
    bool is_woice_sounding(const rznaWoice* woice);

    // Held while the main thread writes what a note start reads from a woice that may be
    // ordered (its voices' tuning, basic key and flags): the stream thread starts queued notes
    // under the same lock, so it never reads half a write. Hold it only for the writes, since
    // the stream thread waits for it every buffer, and call no forget_woice meanwhile (the
    // thread could not answer it). Holds nothing on a player that is not ready.
    class OrdersHold {
      public:
        explicit OrdersHold(qowMutex* lock);
        ~OrdersHold();
        OrdersHold(OrdersHold&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
        OrdersHold(const OrdersHold&) = delete;
        OrdersHold& operator=(const OrdersHold&) = delete;
        OrdersHold& operator=(OrdersHold&&) = delete;
        bool holds() const { return lock_ != nullptr; }

      private:
        qowMutex* lock_;
    };
    [[nodiscard]] OrdersHold lock_orders();

    // The stream's fill: zeroes the buffer, renders the song, mixes the preview voices.
    bool fill(void* buffer, int* written, const int* bytes);
    void render_step(void* buffer, int bytes);
    void mix_orders(void* buffer, int bytes);

    // Objects bound to the player (the listen preview) are told when it is released, so that
    // none calls it afterwards: programs delete the player before them. At most
    // k_watcher_max; false when full.
    static constexpr int k_watcher_max = 4;
    typedef void (*ReleaseWatcher)(void* user);
    bool watch_release(ReleaseWatcher watcher, void* user);
    void unwatch_release(void* user);

    // Debugger lines for every order executed; off by default (they cost time on the stream
    // thread).
    void set_voice_order_log(bool on) { voice_order_log_on_.store(on, std::memory_order_relaxed); }
    // The last id given; the next new order gets the one after it (tests of the wrap).
    void set_order_id_counter(uint32_t value);
    // Only while no stream runs.
    int count_active_voices() const;

  private:
    // Opens the given device, or the one RZ_AUDIO names when it is null.
    bool init_on(rznaService* service, int voice_num, int order_num, rzpAudioDevice* device);
    friend bool player_stream_callback(void* player, void* buffer, int* written, const int* bytes);

    // The song half's own state (the pending play preparation).
    bool alloc_song_state();
    void free_song_state();
    void clear_mixer_state();
    int stream_bound_ms(double buffers) const;
    void apply_forget(const rznaWoice* woice, bool all);
    // Under the orders lock: a voice reads the woice (null: any woice) or a new order names it.
    bool woice_in_use(const rznaWoice* woice) const;
    // The stream thread's voice i has read its woice for the last time.
    void unpublish(int i) { reading_[i].store(nullptr, std::memory_order_release); }
    void take_orders();
    // Under the orders lock, on the stream thread: the release (or the silence) of voice k.
    void stop_voice(int k, bool immediately);
    // Under the orders lock: the waiting orders moved up over the slots freed among them, in
    // their order. An order always goes to the first free slot and the stream thread takes them
    // in slot order, so a hole would let a later order run first (a stop before its note).
    void pack_orders();
    // Under the orders lock, on the main thread: order_stop's way when no slot is free.
    bool stop_without_slot(int32_t id, bool immediately);
    void start_order_voice(const VoiceOrder& order);
    // Frames mixed at a time: each voice runs through a block on its own, its tones summing
    // into voice_sums_ and its delayed ring entries into block_sums_.
    static constexpr int k_block_frames = 256;
    template <int CH> void mix_block_of(int frames, int ring0);
    // One tone's envelope, mixing and advancing for the frames of a block.
    template <int CH> void run_tone(const PreviewVoice& v, int k, int frames, int64_t* sums);
    void voice_order_log(const char* format, int32_t id);
    // The stream thread's answer to what its device did.
    static void on_stream_event(void* user, int event);
    void post_notice(rezonawinStreamNotice::Kind kind);
    // On the stream thread while it has no voice to fill: every preview voice and every order
    // but the volume's goes, and a forget request is answered.
    void let_go_previews();

    bool ready_ = false;
    qowXAudio2* xa_ = nullptr;
    rznaService* service_ = nullptr;

    // The stream's quality.
    int32_t stream_channels_ = 2;
    int32_t stream_sps_ = 44100;
    float stream_seconds_ = 0.1f;
    int32_t position_ = 0;

    // The mixer's quality.
    int32_t mixer_channels_ = 2;
    int32_t mixer_sps_ = 44100;
    float preview_volume_ = 1.0f;

    qowMutex* orders_lock_ = nullptr;
    PreviewVoice* voices_ = nullptr;
    // The woice each voice reads, set by the stream thread at the voice's start (under the
    // orders lock) and cleared after its last read: forget_woice reads them under the lock to
    // learn whether the stream thread is needed at all.
    std::atomic<const rznaWoice*>* reading_ = nullptr;
    int32_t voice_num_ = 0;
    uint32_t order_id_ = 1;
    int32_t smoothing_frames_ = 441;
    double resample_ratio_ = 1.0;
    int32_t ring_index_ = 0;
    rznaPulse_Frequency* frequency_ = nullptr;
    VoiceOrder* orders_ = nullptr;
    int32_t order_num_ = 0;
    // Stops that found the queue full, one per voice, under the orders lock: taken after the
    // queue, and only while the voice still plays the id named.
    struct OwedStop {
        int32_t id;
        uint8_t immediately;
    };
    OwedStop* owed_stops_ = nullptr;

    // forget_woice's request beside the queue, under the orders lock.
    bool forget_pending_ = false;
    bool forget_all_ = false;
    const rznaWoice* forget_woice_ = nullptr;
    uint32_t forget_serial_ = 0;
    std::atomic<uint32_t> forget_taken_{0};

    qowMutex* render_lock_ = nullptr;
    uint32_t pending_ = 0;
    rznaRenderPreparation* pending_preparation_ = nullptr;
    float pending_master_volume_ = 1.0f;
    float pending_fade_seconds_ = 0.0f;
    uint8_t pending_loop_ = 0;
    uint8_t pending_unit_mute_ = 0;
    uint8_t playing_ = 0;
    // Under the render lock: the song is held back; the stream thread is taking or applying
    // requests or rendering, outside the lock.
    bool song_held_ = false;
    bool in_service_ = false;

    int64_t block_sums_[k_block_frames * 2] = {};
    int64_t voice_sums_[k_block_frames * 2] = {};
    std::atomic<bool> voice_order_log_on_{false};
    ReleaseWatcher watchers_[k_watcher_max] = {};
    void* watcher_users_[k_watcher_max] = {};
    // A release that could not stop the stream leaves the mixer to the thread.
    bool abandoned_ = false;

    int restart_tries_ = -1;
    int restart_pause_ms_ = -1;
    static constexpr int k_notice_max = 4;
    std::mutex notice_lock_;
    rezonawinStreamNotice notices_[k_notice_max];
    int notice_head_ = 0;
    int notice_count_ = 0;
};

bool player_stream_callback(void* player, void* buffer, int* written, const int* bytes);
