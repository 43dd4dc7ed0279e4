// The sound output back end: a device that makes queue voices. A queue voice plays the
// buffers submitted to it in order, without copying them (the submitter keeps each buffer
// untouched until the voice has used it up), counts the queued buffers (the one playing
// too), signals every buffer it used up, plays silence when nothing is queued, and reports a
// failed device instead of going quiet for ever.
//
// Threads: one thread submits and waits (the stream thread), the device pulls frames on its
// own thread (the sound server's callback, the null device's clock, or a test stepping by
// hand). The queue is guarded by a lock held only for a copy of one device period.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// What a voice has seen since it was made. The stream's tests read these through the null
// device; the real devices count underruns for the sound check.
struct rzpAudioCounters {
    uint64_t submits = 0;
    uint64_t end_of_stream_flags = 0;
    // A buffer submitted again while an earlier submission of it was still queued.
    uint64_t resubmits_while_queued = 0;
    uint64_t buffers_ended = 0;
    // Frames the device asked for while started, and the part of them taken from buffers.
    uint64_t frames_asked = 0;
    uint64_t frames_consumed = 0;
    // Frames played as silence while started because the queue ran dry between the first
    // buffer and the one marked as the end, and the times the device itself reported that it
    // ran dry.
    uint64_t underrun_frames = 0;
    uint64_t device_underruns = 0;
    // The times a thread began to wait for a buffer to end.
    uint64_t waits = 0;
    int most_queued = 0;
};

class rzpAudioVoice {
  public:
    static constexpr uint32_t SUBMIT_END_OF_STREAM = 0x1;
    // The buffer repeats until exit_loop.
    static constexpr uint32_t SUBMIT_LOOP = 0x2;
    enum WaitResult { WAIT_SIGNALLED, WAIT_TIMEOUT, WAIT_FAILED };
    static constexpr int k_queue_max = 8;
    static constexpr int k_error_size = 256;

    rzpAudioVoice(int channels, int rate);
    virtual ~rzpAudioVoice();
    rzpAudioVoice(const rzpAudioVoice&) = delete;
    rzpAudioVoice& operator=(const rzpAudioVoice&) = delete;

    int get_channels() const { return channels_; }
    int get_rate() const { return rate_; }

    // The device begins (or stops) pulling; what is queued stays queued across a stop.
    virtual bool start() = 0;
    virtual bool stop() = 0;
    // A voice the test steps by hand: time passing alone moves nothing.
    virtual bool is_manual() const { return false; }
    // The scheduling of the thread the sound server calls to pull frames, once it has called:
    // DEVICE_THREAD_KNOWN with its text, DEVICE_THREAD_NOT_YET before, DEVICE_THREAD_NONE for a
    // device with no such thread of a server's (the null device).
    enum DeviceThread { DEVICE_THREAD_NONE, DEVICE_THREAD_NOT_YET, DEVICE_THREAD_KNOWN };
    virtual DeviceThread describe_device_thread(char* out, int size) const {
        if (out && size > 0) out[0] = '\0';
        return DEVICE_THREAD_NONE;
    }

    // Queues a whole buffer of interleaved 16-bit frames (bytes a multiple of the frame
    // size). False when the voice failed, the queue is full or the size is not whole frames.
    bool submit(const void* data, int bytes, uint32_t flags);
    // Drops every queued buffer; those not yet finished are not signalled.
    bool flush();
    // A looping buffer finishes its current pass and then ends.
    bool exit_loop();
    void set_volume(float volume);
    int queued() const;

    // Waits for the next buffer end (an event that resets when taken: an end that came
    // before the wait is taken at once), at most timeout_ms, or until the voice fails.
    WaitResult wait_buffer_end(int timeout_ms);

    bool has_failed() const;
    // Copies the error text (empty when none) into a buffer of size bytes.
    void get_error(char* out, int size) const;
    rzpAudioCounters get_counters() const;
    uint64_t frames_consumed() const;
    uint64_t frames_asked() const;

    // Marks the voice failed with the text: waiters wake, nothing more is consumed.
    void fail(const char* text);

  protected:
    // The device side: writes frames at the voice's format into out, from the queue or as
    // silence; answers the frames taken from buffers. A stalled device asks and consumes
    // nothing (stalled true): the frames written are silence.
    int pull(int16_t* out, int frames, bool stalled = false);
    void note_device_underrun();
    // Called under no lock after each submission (the null device wakes its watchers).
    virtual void on_submitted() {}
    // Runs as submit begins, before the voice looks at its state (a test device fails its
    // voice here, as a device fails between a stream's wait and its next buffer).
    virtual void before_submit() {}
    bool is_started() const;
    void set_started(bool started);

  private:
    struct Entry {
        const uint8_t* data;
        int64_t frames;
        int64_t position;
        uint32_t flags;
    };

    const int channels_;
    const int rate_;
    const int frame_bytes_;

    mutable std::mutex lock_;
    std::condition_variable ended_cv_;
    bool signalled_ = false;
    bool failed_ = false;
    bool started_ = false;
    bool fed_ = false;     // a buffer was ever submitted
    bool drained_ = false; // the last buffer used up was marked as the end
    char error_[k_error_size] = {};
    Entry queue_[k_queue_max] = {};
    int head_ = 0;
    int count_ = 0;
    float volume_ = 1.0f;
    rzpAudioCounters counters_;
};

class rzpAudioDevice {
  public:
    rzpAudioDevice() = default;
    virtual ~rzpAudioDevice() = default;
    rzpAudioDevice(const rzpAudioDevice&) = delete;
    rzpAudioDevice& operator=(const rzpAudioDevice&) = delete;

    // "null", "pulse", "alsa" or "jack".
    virtual const char* get_name() const = 0;
    // A new voice of 16-bit frames; null when the device refuses (the reason in get_error).
    virtual rzpAudioVoice* create_voice(int channels, int rate) = 0;
    // How long each buffer is that the voices made from now on are fed: a sound server keeps
    // about that much of its own, so that a server slowed down by a busy machine does not run
    // dry between two buffers. Devices without a buffer of their own ignore it.
    virtual void set_buffer_seconds(float seconds) { (void)seconds; }
    virtual void destroy_voice(rzpAudioVoice* voice) = 0;
    void get_error(char* out, int size) const;

  protected:
    void set_error(const char* text);

  private:
    mutable std::mutex error_lock_;
    char error_[rzpAudioVoice::k_error_size] = {};
};

// The device named by RZ_AUDIO (null, pulse, alsa, jack). Unset, PulseAudio, ALSA and JACK
// are tried in turn; the null device (real-time clock) stands in when none opens, also when
// the one named does not, and then why says what each refused ("alsa: ..."; empty when the
// null device was asked for or another opened). Never null unless memory runs out. The caller
// deletes it.
rzpAudioDevice* rzp_audio_open_device(char* why = nullptr, int size = 0);
// Copies size-1 bytes at most, always terminated.
void rzp_audio_copy_text(char* out, int size, const char* text);
