// Sound output: the object that keeps the sound library with the program, the output engine
// with its table of one-shot voices, and the stream: three rotating buffers of 16-bit PCM that
// a worker thread fills through a callback and queues on one voice of the audio back end.
//
// The stream thread keeps at most two buffers queued, so the buffer it fills is never one the
// device still reads. Every wait for the device is bounded: a device that reports an error, or
// that used nothing while a wait timed out, has failed. When its user asks (set_restart), a
// device that fails once the stream has run is opened again on the same settings by the
// thread itself (a sound server restarts,
// a sink is suspended, a device is switched): a few tries with a growing pause between them,
// the frames the old voice had not played going first to the new one, so a song goes on from
// where the device stopped taking it. When every try failed, the stream goes on, silent, on a
// null device of its own, so the song and the previews keep their clock. A stream that failed
// to start, a thread asked to stop, or one whose user did not ask, does not try again: it
// ends with its body answering false and the error text kept for the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "framework/base/thread.h"

class rzpAudioDevice;
class rzpAudioVoice;
class rzpNullAudioDevice;
struct rzpAudioCounters;
class qoPlayPCM;

// (user, buffer, out filled bytes, the buffer's byte length). False, or no callback, makes the
// stream play silence for that buffer; the filled bytes are not read: buffers go out whole.
typedef bool (*qowXA2strm_FillCallback)(void* user, void* buffer, int* filled, const int* bytes);

// The sound library is linked into the program, so there is no module to pin: loading always
// succeeds. Kept so that every program's start-up runs the same steps.
class qowXAudio2Keep_loadlib {
  public:
    qowXAudio2Keep_loadlib() = default;
    virtual ~qowXAudio2Keep_loadlib() { unload(); }
    qowXAudio2Keep_loadlib(const qowXAudio2Keep_loadlib&) = delete;
    qowXAudio2Keep_loadlib& operator=(const qowXAudio2Keep_loadlib&) = delete;

    bool load(bool debug);
    // False when nothing was held.
    bool unload();
    bool is_loaded() const { return module_; }

  private:
    bool module_ = false;
};

class qowXA2strm {
  public:
    static constexpr int k_buffer_num = 3;
    // How long a device may take to start: to let the thread queue its first buffer, and to
    // play on after it took its first frames. A sound server may be slow to answer, and may
    // take a prebuffer and then ask for nothing until its sink's next period (the PulseAudio
    // null sink: up to two seconds).
    static constexpr int k_start_bound_ms = 5000;
    // How long a started device may ask for no frames at all before it counts as stopped: a
    // sound server that a busy machine does not schedule asks for nothing for a while, and is
    // not gone. A device that asks for frames and takes none has stopped at the wait's bound.
    static constexpr int k_quiet_bound_ms = 3000;
    // How long a start waits for the sound server's first call, to log its thread.
    static constexpr int k_device_thread_wait_ms = 300;
    // Tries to open the device again after it failed, and the pause before the first: each
    // pause doubles, about sixteen seconds over all, enough for a sound server to restart.
    static constexpr int k_restart_tries = 6;
    static constexpr int k_restart_pause_ms = 250;
    // Between two calls of EVENT_BETWEEN while the thread pauses.
    static constexpr int k_between_ms = 20;

    // What the thread tells the stream's user, on the stream thread, about a device that
    // failed after the stream ran. STOPPED: once, when it failed (the text in get_failure).
    // BETWEEN: the thread has no voice, or a new one not yet fed, and fills nothing: again and
    // again while it pauses, and once before it feeds a new voice. BACK: a voice it opened
    // again has played. SILENT: every try failed; the stream goes on on the null device.
    enum Event { EVENT_STOPPED, EVENT_BETWEEN, EVENT_BACK, EVENT_SILENT };
    typedef void (*EventCallback)(void* user, int event);

    qowXA2strm() = default;
    ~qowXA2strm() { release(); }
    qowXA2strm(const qowXA2strm&) = delete;
    qowXA2strm& operator=(const qowXA2strm&) = delete;

    // Refused when ready, for channels other than 1 or 2, a rate below 1, a buffer of no
    // frames or of more than one second.
    bool open(rzpAudioDevice* device, int channels, int rate, float seconds);
    // The thread must have ended.
    void release();
    bool is_ready() const { return ready_; }

    // Before start: a failed device is to be tried again, how (tries 0: the thread goes to the
    // null device at once), and who hears of it (the callback may be null). Refused once
    // started.
    bool set_restart(int tries, int first_pause_ms, EventCallback callback, void* user);
    // Whether what the failed voice had not played goes first into the one opened again (so
    // it is unless told): a song goes on where it stopped, but sound that was let go must not
    // come back as a fragment. Told by the event callback at EVENT_STOPPED, on the thread.
    void keep_unplayed(bool keep) { keep_unplayed_ = keep; }
    // Refused unless ready and never started before.
    bool start(qowXA2strm_FillCallback callback, void* user, int priority, const char* name);
    bool request_stop();
    bool is_running() const;
    bool join(float seconds, bool* result);
    // The thread was made (it may have ended since).
    bool was_started() const { return started_; }

    // A started stream runs once its thread has started the device voice and queued the
    // first buffer; a device that will not start shows only as the thread ending first. The
    // first buffer is queued before the thread first waits on the device, so a device stepped
    // by hand needs no step for the stream to run.
    enum StartResult { START_RUNNING, START_ENDED, START_TIMEOUT };
    // Waits at most timeout_ms for one or the other; START_ENDED when never started.
    StartResult wait_started(int timeout_ms);

    // What the thread does, exactly once per stream; public for the thread function.
    bool thread_body();

    int get_channels() const { return channels_; }
    int get_rate() const { return rate_; }
    float get_seconds() const { return seconds_; }
    int get_frames_per_buffer() const { return frames_per_buffer_; }
    int get_bytes_per_buffer() const { return bytes_per_buffer_; }
    const uint8_t* get_buffer(int index) const;
    // The longest a single wait for the device may last.
    int get_wait_bound_ms() const;
    // Why the thread ended early; empty while none.
    void get_error(char* out, int size) const;
    // What the stream's voice has seen (buffers, underruns); a voice opened again counts
    // afresh.
    bool get_counters(rzpAudioCounters* out) const;
    // Why the device last failed while the stream ran on (empty while it never did).
    void get_failure(char* out, int size) const;
    // The stream plays on its own null device: the device stayed gone.
    bool is_silent() const { return silent_.load(); }
    // How many times a voice opened again has played.
    int get_restarts() const { return restarts_.load(); }

  private:
    // Part of a buffer the device had not played when it failed, queued again first.
    struct Piece {
        const uint8_t* data;
        int frames;
    };
    bool run_body();
    // After a failure once the stream ran: opens a new voice (after the pauses), or one on
    // the null device when the tries are used up; false when asked to stop meanwhile or when
    // no voice opens at all.
    bool reopen();
    // Waits ms, telling the user EVENT_BETWEEN every k_between_ms; false when asked to stop.
    bool pause_between(int ms);
    void tell(Event event);
    // A thread fed at real time that is behind its device (a fill took longer than the sound it
    // makes, or the device played everything it was given while the thread filled) holds its
    // core from every other thread of a busy machine, the main thread's frames too: it runs at
    // its own scheduling from before real time until it is ahead again (two buffers queued).
    // Only for a thread started at qowThread::k_priority_audio.
    void give_way(bool behind);
    // The pieces of the newest submissions the voice had not played, oldest first.
    int unplayed_pieces(Piece* out, int max) const;
    void submitted(const uint8_t* data, int frames);
    void swap_voice(rzpAudioVoice* voice, rzpAudioDevice* owner);
    // A buffer ended, or frames went, on the voice: a failure being dealt with is over.
    void played_again();
    // Waits for a buffer end within the bound; false when the device has failed (the error
    // is kept).
    bool wait_device();
    // A device that asked for nothing during a wait: still starting, or waiting to be stepped.
    bool may_still_start() const;
    void set_error(const char* text);
    // Raises first_queued_ or body_ended_ and wakes the waiter.
    void set_start_state(bool* flag);
    // Once a stream runs, on the caller's thread: the log says how the threads that feed the
    // device are scheduled (the stream thread logs nothing itself: a file may block).
    void log_scheduling();
    bool scheduling_logged_ = false;
    // The device thread of the voice the stream has now (an rzpAudioVoice::DeviceThread), read
    // on any thread.
    int describe_device_thread(char* out, int size) const;

    bool ready_ = false;
    std::atomic<bool> stop_requested_{false};
    bool started_ = false;
    qowThread* thread_ = nullptr;
    rzpAudioVoice* voice_ = nullptr;
    rzpAudioDevice* device_ = nullptr;
    uint8_t* buffers_[k_buffer_num] = {};
    float seconds_ = 0.0f;
    int frames_per_buffer_ = 0;
    // The sound one buffer makes.
    std::chrono::microseconds buffer_length_{0};
    int bytes_per_buffer_ = 0;
    uint8_t fill_byte_ = 0;
    int channels_ = 0;
    int rate_ = 0;
    qowXA2strm_FillCallback callback_ = nullptr;
    int priority_ = 0;
    // The stream thread's own: it gives way now.
    bool behind_ = false;
    void* user_ = nullptr;
    qoLockCell* error_lock_ = nullptr;
    char error_[256] = {};
    std::mutex start_lock_;
    std::condition_variable start_cv_;
    bool first_queued_ = false;
    bool body_ended_ = false;
    // The stream thread's own: when it started the voice.
    std::chrono::steady_clock::time_point voice_started_;
    // Since when the voice has asked for nothing (the epoch while it asks).
    std::chrono::steady_clock::time_point quiet_since_;

    // The device the voice belongs to (the null device once the device stayed gone), and the
    // lock under which the thread swaps the voice and others read it.
    rzpAudioDevice* voice_device_ = nullptr;
    mutable std::mutex voice_lock_;
    rzpNullAudioDevice* null_device_ = nullptr;
    // Below 0: a failed device ends the thread.
    int restart_tries_ = -1;
    int restart_pause_ms_ = k_restart_pause_ms;
    EventCallback event_callback_ = nullptr;
    void* event_user_ = nullptr;
    // The stream thread's own: the newest submissions to the voice (ring), the frames given
    // to it, and the pieces to queue first on a new one.
    static constexpr int k_recent_num = 4;
    Piece recent_[k_recent_num] = {};
    int recent_next_ = 0;
    uint64_t voice_submitted_ = 0;
    Piece carry_[k_recent_num] = {};
    int carry_num_ = 0;
    bool keep_unplayed_ = true;
    // The thread has queued a buffer once (a later failure is tried again); a failure is
    // being dealt with (no voice opened since has played yet); tries made in it.
    int index_ = 0;
    bool ran_ = false;
    bool failing_ = false;
    int tries_made_ = 0;
    std::atomic<bool> silent_{false};
    std::atomic<int> restarts_{0};
    char failure_[256] = {};
};

// A one-shot voice of the engine's table: PCM held in memory, played whole or looped.
class qowXAudio2Voice {
  public:
    qowXAudio2Voice() = default;
    ~qowXAudio2Voice() { release(); }
    qowXAudio2Voice(const qowXAudio2Voice&) = delete;
    qowXAudio2Voice& operator=(const qowXAudio2Voice&) = delete;

    bool init_pcm(rzpAudioDevice* device, int channels, int rate, const int16_t* samples, int frames);
    bool init_tone(rzpAudioDevice* device, int channels, int rate, float seconds);
    bool play(bool loop);
    // flush: silence now; otherwise a looping voice finishes its current pass.
    bool stop(bool flush);
    bool set_volume(float volume);
    void release();

  private:
    bool make_voice(rzpAudioDevice* device, int channels, int rate);

    rzpAudioDevice* device_ = nullptr;
    rzpAudioVoice* voice_ = nullptr;
    qoPlayPCM* pcm_ = nullptr;
};

class qowXAudio2 {
  public:
    qowXAudio2() = default;
    ~qowXAudio2() { release(); }
    qowXAudio2(const qowXAudio2&) = delete;
    qowXAudio2& operator=(const qowXAudio2&) = delete;

    // Opens the device RZ_AUDIO names (see rzp_audio_open_device). Refused when ready.
    bool init(int voice_num);
    // Uses the given device, which stays the caller's and must outlive this object.
    bool init(int voice_num, rzpAudioDevice* device);
    // A stream whose thread does not end when asked (within three buffer lengths and half a
    // second) is abandoned with its device rather than freed under the thread.
    void release();
    bool is_ready() const { return ready_; }

    rzpAudioDevice* get_engine() const { return ready_ ? device_ : nullptr; }
    // "null", "pulse", "alsa" or "jack"; empty while not ready.
    const char* get_device_name() const;

    // Refused while an earlier stream's thread runs; a stream that ended is replaced.
    bool stream_open(int channels, int rate, float seconds);
    bool stream_start(qowXA2strm_FillCallback callback, void* user, int priority, const char* name);
    // See qowXA2strm::set_restart; false without a stream.
    bool stream_set_restart(int tries, int first_pause_ms, qowXA2strm::EventCallback callback, void* user);
    // See qowXA2strm::keep_unplayed: from the event callback only.
    void stream_keep_unplayed(bool keep) {
        if (ready_ && stream_) stream_->keep_unplayed(keep);
    }
    // See qowXA2strm::wait_started; START_ENDED without a stream.
    qowXA2strm::StartResult stream_wait_started(int timeout_ms);
    bool stream_stop();
    bool stream_is_running() const;
    bool stream_join(float seconds, bool* result);
    // False without a stream.
    bool stream_get_error(char* out, int size) const;
    bool stream_get_counters(rzpAudioCounters* out) const;
    const qowXA2strm* get_stream() const { return ready_ ? stream_ : nullptr; }

    bool voice_create(int index, int channels, int rate, const int16_t* samples, int frames);
    bool voice_delete(int index);
    bool voice_exists(int index) const;
    bool voice_play(int index);
    bool voice_play_loop(int index);
    bool voice_stop(int index, bool flush);
    bool voice_set_volume(int index, float volume);
    int get_voice_num() const { return ready_ ? voice_num_ : 0; }

  private:
    bool init_core(int voice_num, rzpAudioDevice* device, bool owned);
    qowXAudio2Voice* slot(int index) const;
    // Deletes the stream when its thread has ended (joining it); false when it still runs.
    bool drop_stream();

    bool ready_ = false;
    rzpAudioDevice* device_ = nullptr;
    bool device_owned_ = false;
    qowXAudio2Voice** voices_ = nullptr;
    int voice_num_ = 0;
    qowXA2strm* stream_ = nullptr;
};
