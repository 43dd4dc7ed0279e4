/*
 * Implements the null audio device: voices that use up their queues either on a clock thread of
 * their own, at their rate by the steady clock, or only when a test calls step. Every pull goes
 * through play_through, which applies an injected error or stall at its frame count, hands the
 * frames to the tap and wakes the threads waiting on counters. The device keeps up to k_voice_max
 * voices in slots under lock_, and step_lock_ orders manual steps against voice destruction. The
 * counters of destroyed voices are folded into retired_, so the totals keep them. Each injected
 * fault and pause is taken once and then reset.
 */
#include "framework/platform/audio/audio_null.h"

#include <atomic>
#include <chrono>
#include <new>

namespace {
// Frames pulled at a time: a device period of a few milliseconds.
constexpr int k_chunk_frames = 1024;
// The clock thread looks at the time this often.
constexpr int k_tick_us = 2000;

// The device's counters are its voices' summed, the most queued being the largest of theirs.
void add_counters(rzpAudioCounters& sum, const rzpAudioCounters& c) {
    sum.submits += c.submits;
    sum.end_of_stream_flags += c.end_of_stream_flags;
    sum.resubmits_while_queued += c.resubmits_while_queued;
    sum.buffers_ended += c.buffers_ended;
    sum.frames_asked += c.frames_asked;
    sum.frames_consumed += c.frames_consumed;
    sum.underrun_frames += c.underrun_frames;
    sum.device_underruns += c.device_underruns;
    sum.waits += c.waits;
    // most_queued is a peak, so it takes the larger value instead of the sum.
    if (c.most_queued > sum.most_queued) sum.most_queued = c.most_queued;
}
} // namespace

class rzpNullAudioVoice : public rzpAudioVoice {
  public:
    rzpNullAudioVoice(rzpNullAudioDevice* device, int channels, int rate, int serial)
        : rzpAudioVoice(channels, rate), device_(device), serial_(serial) {}
    // The clock thread uses this voice, so it is stopped and joined before the voice goes.
    ~rzpNullAudioVoice() override { stop_clock(); }

    bool start() override {
        // A FAULT_START injection is taken once here and fails the voice.
        if (device_->take_fault(rzpNullAudioDevice::FAULT_START)) {
            fail("null audio device: the voice could not start");
            return false;
        }
        if (has_failed()) return false;
        // A second start keeps the one clock thread.
        if (is_started()) return true;
        set_started(true);
        // A manual device has no clock: frames move only through step.
        if (!device_->is_manual()) {
            // Reset, so a voice stopped before can run its clock again.
            stop_clock_ = false;
            // Each is taken once, so only the first voice started after an injection gets it;
            // without one the pause is 0 and run_clock skips it.
            if (!device_->take_slow_start(&slow_first_, &slow_pause_ms_)) slow_pause_ms_ = 0;
            if (!device_->take_late_pause(&late_after_, &late_pause_ms_)) late_pause_ms_ = 0;
            try {
                clock_ = std::thread([this] { run_clock(); });
            } catch (...) {
                set_started(false);
                fail("null audio device: no clock thread");
                return false;
            }
        }
        return true;
    }

    bool stop() override {
        // The clock is joined before the voice is marked stopped.
        stop_clock();
        set_started(false);
        return true;
    }

    bool is_manual() const override { return device_->is_manual(); }
    DeviceThread describe_device_thread(char* out, int size) const override {
        if (out && size > 0) out[0] = '\0';
        // With a late server thread set the voice answers not yet; otherwise the null device has
        // no such thread.
        return device_->is_server_thread_late() ? DEVICE_THREAD_NOT_YET : DEVICE_THREAD_NONE;
    }
    int get_serial() const { return serial_; }
    bool started() const { return is_started(); }
    bool is_stalled() const { return stalled_.load(std::memory_order_relaxed); }
    void set_stalled() { stalled_.store(true, std::memory_order_relaxed); }
    // A stalled voice pulls with stalled true, so only silence comes out and nothing is consumed.
    int play(int16_t* out, int frames) { return pull(out, frames, is_stalled()); }
    int16_t* scratch() { return scratch_; }

  protected:
    void on_submitted() override { device_->notify_watchers(); }
    // A FAULT_REFUSE injection, once the device has played up to its frame, fails the voice as
    // submit begins.
    void before_submit() override {
        if (device_->take_refuse()) fail("null audio device: injected error");
    }

  private:
    void stop_clock() {
        {
            // The flag is set under the clock lock, so the thread's wait cannot miss it between
            // testing its predicate and sleeping.
            std::lock_guard<std::mutex> hold(clock_lock_);
            stop_clock_ = true;
        }
        clock_cv_.notify_all();
        // Not joinable when no clock was started, as on a manual device or at a second stop.
        if (clock_.joinable()) clock_.join();
    }

    // Plays the frames due by the steady clock since the start, a chunk at a time, so the
    // voice uses its buffers at its own rate however late the thread wakes.
    void run_clock() {
        std::unique_lock<std::mutex> l(clock_lock_);
        // Slow start: the first frames play at once, then the thread pauses; a stop during the
        // pause ends it.
        if (slow_pause_ms_ > 0) {
            // The lock is released while playing, so stop_clock can set its flag and notify
            // without waiting for a pull.
            l.unlock();
            play_now(slow_first_);
            l.lock();
            if (clock_cv_.wait_for(l, std::chrono::milliseconds(slow_pause_ms_), [&] { return stop_clock_; }))
                return;
        }
        // t0 is taken after the slow-start pause, so that pause is not made up later.
        auto t0 = std::chrono::steady_clock::now();
        int64_t played = 0;
        while (!stop_clock_) {
            // Wakes every 2 ms, or at once on a stop.
            clock_cv_.wait_for(l, std::chrono::microseconds(k_tick_us), [&] { return stop_clock_; });
            if (stop_clock_) break;
            // The late pause happens once, when played has reached late_after_.
            if (late_pause_ms_ > 0 && played >= late_after_) {
                const int pause = late_pause_ms_;
                late_pause_ms_ = 0;
                if (clock_cv_.wait_for(l, std::chrono::milliseconds(pause), [&] { return stop_clock_; }))
                    break;
                // On at its rate from here, without making up the pause.
                t0 = std::chrono::steady_clock::now() -
                     std::chrono::microseconds(played * 1000000 / get_rate());
            }
            l.unlock();
            const int64_t us =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                    .count();
            // The elapsed microseconds at the rate, less the frames already played: 10000 µs at
            // 48000 Hz is 480 frames, and with 470 played 10 are due.
            const int64_t due = us * get_rate() / 1000000 - played;
            play_now(due);
            // A due of 0 or less plays nothing and leaves played as it is.
            if (due > 0) played += due;
            l.lock();
        }
    }

    void play_now(int64_t frames) {
        while (frames > 0) {
            // At most 1024 frames a pull, which is what the scratch holds in stereo.
            const int n = static_cast<int>(frames < k_chunk_frames ? frames : k_chunk_frames);
            device_->play_through(this, clock_scratch_, n);
            frames -= n;
        }
    }

    rzpNullAudioDevice* device_;
    const int serial_;
    // Atomic: set by play_through on the pulling thread and read from any thread.
    std::atomic<bool> stalled_{false};
    // Set before the clock thread starts, read by it alone.
    int64_t slow_first_ = 0;
    int slow_pause_ms_ = 0;
    int64_t late_after_ = 0;
    int late_pause_ms_ = 0;
    std::thread clock_;
    std::mutex clock_lock_;
    std::condition_variable clock_cv_;
    bool stop_clock_ = false;
    // scratch_ serves manual steps and clock_scratch_ the clock thread, so step and the clock
    // write different buffers.
    int16_t scratch_[k_chunk_frames * 2] = {};
    int16_t clock_scratch_[k_chunk_frames * 2] = {};
};

rzpNullAudioDevice::rzpNullAudioDevice(bool manual) : manual_(manual) {}

rzpNullAudioDevice::~rzpNullAudioDevice() {
    // The device owns its voices: any not destroyed are deleted here, each stopping its own clock.
    for (rzpNullAudioVoice*& v : voices_) {
        if (v) {
            delete v;
            v = nullptr;
        }
    }
}

rzpAudioVoice* rzpNullAudioDevice::create_voice(int channels, int rate) {
    if (channels < 1 || channels > 2 || rate < 1) {
        set_error("null audio device: unsupported format");
        return nullptr;
    }
    // A FAULT_OPEN injection fails one voice creation.
    if (take_fault(FAULT_OPEN)) {
        set_error("null audio device: the voice could not open");
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock_);
    int slot = -1;
    for (int i = 0; i < k_voice_max; i++) {
        if (!voices_[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        set_error("null audio device: too many voices");
        return nullptr;
    }
    // Serials count from 1; serial_ moves only once the voice exists, so a failed allocation uses
    // no serial.
    auto* v = new (std::nothrow) rzpNullAudioVoice(this, channels, rate, serial_ + 1);
    if (!v) {
        set_error("null audio device: out of memory");
        return nullptr;
    }
    serial_++;
    voices_[slot] = v;
    return v;
}

void rzpNullAudioDevice::destroy_voice(rzpAudioVoice* voice) {
    if (!voice) return;
    // A manual step in progress on another thread finishes before the voice goes.
    std::lock_guard<std::mutex> step(step_lock_);
    auto* nv = static_cast<rzpNullAudioVoice*>(voice);
    nv->stop();
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (rzpNullAudioVoice*& v : voices_) {
            if (v == nv) v = nullptr;
        }
        // The counters move to retired_ under the lock that removes the voice, so get_counters
        // counts them exactly once.
        add_counters(retired_, nv->get_counters());
    }
    delete nv;
}

int64_t rzpNullAudioDevice::step(int frames) {
    // Answers the frames taken from buffers over all started voices; a device that is not manual
    // steps nothing.
    if (!manual_ || frames <= 0) return 0;
    std::lock_guard<std::mutex> step(step_lock_);
    rzpNullAudioVoice* list[k_voice_max];
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Listed under lock_ and played after it is released, since play_through takes lock_
        // itself.
        for (rzpNullAudioVoice* v : voices_)
            if (v && v->started()) list[n++] = v;
    }
    int64_t taken = 0;
    for (int i = 0; i < n; i++) {
        int left = frames;
        while (left > 0) {
            // A 3000-frame step plays 1024, 1024 and 952 frames through each voice.
            const int c = left < k_chunk_frames ? left : k_chunk_frames;
            const uint64_t before = list[i]->frames_consumed();
            play_through(list[i], list[i]->scratch(), c);
            // Only frames taken from buffers count, not silence: the change in frames_consumed
            // across the pull.
            taken += static_cast<int64_t>(list[i]->frames_consumed() - before);
            left -= c;
        }
    }
    return taken;
}

void rzpNullAudioDevice::play_through(rzpNullAudioVoice* voice, int16_t* scratch, int frames) {
    rzpAudioTap tap;
    void* user;
    int before = frames;
    Fault strike = FAULT_NONE;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Tap and fault state are read under lock_; the voice is played after it is released.
        tap = tap_;
        user = tap_user_;
        if (fault_ == FAULT_ERROR || fault_ == FAULT_STALL) {
            // The fault strikes inside the pull that reaches fault_at_: with played_ 1000,
            // fault_at_ 1500 and 1024 frames, 500 play, then the fault, then the other 524.
            const int64_t left = fault_at_ - played_;
            if (left < frames) {
                before = left < 0 ? 0 : static_cast<int>(left);
                strike = fault_;
                fault_ = FAULT_NONE;
            }
        }
        // played_ counts frames over all voices, so fault positions are counted device-wide.
        played_ += frames;
    }
    const int ch = voice->get_channels();
    if (before > 0) {
        voice->play(scratch, before);
        // The tap sees each part as played, tagged with the voice's serial.
        if (tap) tap(user, voice->get_serial(), scratch, before, ch);
    }
    if (strike == FAULT_ERROR) voice->fail("null audio device: injected error");
    // From here the rest of this pull and every later one play as silence.
    if (strike == FAULT_STALL) voice->set_stalled();
    if (before < frames) {
        voice->play(scratch, frames - before);
        if (tap) tap(user, voice->get_serial(), scratch, frames - before, ch);
    }
    // Counters may have changed, so waiting threads test their totals again.
    notify_watchers();
}

void rzpNullAudioDevice::notify_watchers() {
    { std::lock_guard<std::mutex> hold(lock_); }
    watch_cv_.notify_all();
}

bool rzpNullAudioDevice::take_fault(Fault fault) {
    std::lock_guard<std::mutex> hold(lock_);
    // Only the fault named is taken; another injected fault stays.
    if (fault_ != fault) return false;
    fault_ = FAULT_NONE;
    return true;
}

bool rzpNullAudioDevice::take_refuse() {
    std::lock_guard<std::mutex> hold(lock_);
    // A refusal waits until the device has played up to fault_at_.
    if (fault_ != FAULT_REFUSE || played_ < fault_at_) return false;
    fault_ = FAULT_NONE;
    return true;
}

bool rzpNullAudioDevice::take_slow_start(int64_t* first_frames, int* pause_ms) {
    std::lock_guard<std::mutex> hold(lock_);
    if (slow_pause_ms_ <= 0) return false;
    *first_frames = slow_first_;
    *pause_ms = slow_pause_ms_;
    // Cleared, so only one start takes the slow start.
    slow_pause_ms_ = 0;
    return true;
}

bool rzpNullAudioDevice::take_late_pause(int64_t* after_frames, int* pause_ms) {
    std::lock_guard<std::mutex> hold(lock_);
    if (late_pause_ms_ <= 0) return false;
    *after_frames = late_after_;
    *pause_ms = late_pause_ms_;
    late_pause_ms_ = 0;
    return true;
}

void rzpNullAudioDevice::inject_late_pause(int64_t after_frames, int pause_ms) {
    std::lock_guard<std::mutex> hold(lock_);
    // A negative frame count becomes 0; a pause of 0 or less is never taken.
    late_after_ = after_frames < 0 ? 0 : after_frames;
    late_pause_ms_ = pause_ms;
}

void rzpNullAudioDevice::inject_slow_start(int64_t first_frames, int pause_ms) {
    std::lock_guard<std::mutex> hold(lock_);
    slow_first_ = first_frames < 0 ? 0 : first_frames;
    slow_pause_ms_ = pause_ms;
}

void rzpNullAudioDevice::set_tap(rzpAudioTap tap, void* user) {
    std::lock_guard<std::mutex> hold(lock_);
    tap_ = tap;
    tap_user_ = user;
}

void rzpNullAudioDevice::inject_fault(Fault fault, int64_t after_frames) {
    std::lock_guard<std::mutex> hold(lock_);
    fault_ = fault;
    // Counted from the frames played so far: 2048 frames asked with 1000 played strike at 3048.
    fault_at_ = played_ + (after_frames < 0 ? 0 : after_frames);
}

rzpAudioCounters rzpNullAudioDevice::get_counters() const {
    std::lock_guard<std::mutex> hold(lock_);
    // Starts from the retired voices, so destroyed ones still count.
    rzpAudioCounters sum = retired_;
    for (const rzpNullAudioVoice* v : voices_) {
        if (!v) continue;
        add_counters(sum, v->get_counters());
    }
    return sum;
}

bool rzpNullAudioDevice::wait_count(uint64_t rzpAudioCounters::*field, uint64_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> l(lock_);
    auto total = [&] {
        uint64_t s = retired_.*field;
        for (const rzpNullAudioVoice* v : voices_)
            if (v) s += v->get_counters().*field;
        return s;
    };
    // The total is tested again at each notify from notify_watchers; false when the time runs out
    // first.
    return watch_cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return total() >= count; });
}

bool rzpNullAudioDevice::wait_submits(uint64_t count, int timeout_ms) const {
    return wait_count(&rzpAudioCounters::submits, count, timeout_ms);
}

bool rzpNullAudioDevice::wait_buffers_ended(uint64_t count, int timeout_ms) const {
    return wait_count(&rzpAudioCounters::buffers_ended, count, timeout_ms);
}

int rzpNullAudioDevice::get_voice_count() const {
    std::lock_guard<std::mutex> hold(lock_);
    int n = 0;
    for (const rzpNullAudioVoice* v : voices_)
        if (v) n++;
    return n;
}
