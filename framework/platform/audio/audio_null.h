// The null audio device: no sound leaves the machine, but buffers are used up as a sound card
// would use them. In real-time mode each started voice is pulled by a clock thread at its rate;
// in manual mode nothing moves until a test steps the device by a number of frames. Every
// frame used goes through an optional output tap. Faults can be injected (an error, a silent
// stall, an open or a start that fails) and counters tell what the voices saw.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/platform/audio/audio_device.h"

// Receives every frame a voice plays (serial: the voice's number on this device, from 1).
// Runs on the thread that pulls: the clock thread, or the stepping test.
typedef void (*rzpAudioTap)(void* user, int serial, const int16_t* samples, int frames, int channels);

class rzpNullAudioVoice;

class rzpNullAudioDevice : public rzpAudioDevice {
  public:
    enum Fault {
        FAULT_NONE,
        // The voice that plays past the mark fails with an error text.
        FAULT_ERROR,
        // The voice that plays past the mark stops using frames and signals nothing, for good.
        FAULT_STALL,
        // The next voice made fails to open.
        FAULT_OPEN,
        // The next voice started fails to start.
        FAULT_START,
        // The voice given a buffer once the mark is played fails as the buffer comes, and
        // refuses it: a device that fails between the stream's wait and its next buffer.
        FAULT_REFUSE,
    };
    static constexpr int k_voice_max = 16;

    explicit rzpNullAudioDevice(bool manual = false);
    ~rzpNullAudioDevice() override;

    const char* get_name() const override { return "null"; }
    rzpAudioVoice* create_voice(int channels, int rate) override;
    void destroy_voice(rzpAudioVoice* voice) override;

    bool is_manual() const { return manual_; }
    // Manual mode: every started voice plays frames now, on the calling thread. Answers the
    // frames taken from buffers over all voices. Does nothing in real-time mode.
    int64_t step(int frames);
    // Set before voices start; null removes it.
    void set_tap(rzpAudioTap tap, void* user);
    // FAULT_ERROR, FAULT_STALL and FAULT_REFUSE strike after this many more frames have been
    // played by the device's voices (0: the next frame); each fault strikes once.
    void inject_fault(Fault fault, int64_t after_frames = 0);
    // The next voice started in real-time mode plays first_frames at once, then asks for
    // nothing for pause_ms before it plays on at its rate: a sound server that takes what
    // fills its prebuffer and waits for its sink's next period before it starts. Once.
    void inject_slow_start(int64_t first_frames, int pause_ms);
    // The next voice started in real-time mode, once it has played after_frames, asks for
    // nothing for pause_ms, then plays on at its rate: a sound server that a busy machine does
    // not schedule for a while. Once.
    void inject_late_pause(int64_t after_frames, int pause_ms);

    // Its voices tell of a sound server's thread that has not called yet, as a server's voice
    // does until its first call: a start looks for that thread for a while.
    void set_server_thread_late(bool late) { server_thread_late_.store(late); }
    bool is_server_thread_late() const { return server_thread_late_.load(); }

    // The sums over every voice made on this device, gone ones included; most_queued is the
    // largest seen.
    rzpAudioCounters get_counters() const;
    // Waits until the voices have been given at least this many buffers in all.
    bool wait_submits(uint64_t count, int timeout_ms) const;
    // Waits until the voices have used up at least this many buffers in all.
    bool wait_buffers_ended(uint64_t count, int timeout_ms) const;
    int get_voice_count() const;

  private:
    friend class rzpNullAudioVoice;
    // Under the fault lock: how many of frames the voice may play before a fault strikes, and
    // whether one strikes now.
    void play_through(rzpNullAudioVoice* voice, int16_t* scratch, int frames);
    void notify_watchers();
    bool take_fault(Fault fault);
    // FAULT_REFUSE, taken once its mark has been played.
    bool take_refuse();
    // The slow start asked for, if any, cleared as it is taken.
    bool take_slow_start(int64_t* first_frames, int* pause_ms);
    bool take_late_pause(int64_t* after_frames, int* pause_ms);
    // Waits until the retired voices' and the live voices' sum of one counter reaches count.
    bool wait_count(uint64_t rzpAudioCounters::*field, uint64_t count, int timeout_ms) const;

    const bool manual_;
    mutable std::mutex lock_; // voices, tap, faults, retired counters
    mutable std::condition_variable watch_cv_;
    rzpNullAudioVoice* voices_[k_voice_max] = {};
    int serial_ = 0;
    rzpAudioTap tap_ = nullptr;
    void* tap_user_ = nullptr;
    Fault fault_ = FAULT_NONE;
    int64_t fault_at_ = 0;
    int64_t played_ = 0;
    int64_t slow_first_ = 0;
    int slow_pause_ms_ = 0;
    int64_t late_after_ = 0;
    int late_pause_ms_ = 0;
    rzpAudioCounters retired_;
    std::mutex step_lock_; // one manual step at a time
    std::atomic<bool> server_thread_late_{false};
};
