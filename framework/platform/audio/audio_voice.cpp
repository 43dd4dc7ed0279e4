/*
 * Shared base of the voices. A caller submits buffers into a ring queue of at most k_queue_max
 * entries, and the device's thread pulls frames out at its own pace. Each buffer used up wakes
 * wait_buffer_end. One mutex guards the queue, flags and counters. After fail, every wait answers
 * WAIT_FAILED and pull takes nothing.
 */
#include <chrono>
#include <cmath>
#include <cstring>

#include "framework/platform/audio/audio_device.h"

// Copies at most size-1 bytes and always terminates the result; a null text gives an empty string.
// For example, size 4 with "pulse" gives "pul".
void rzp_audio_copy_text(char* out, int size, const char* text) {
    if (!out || size <= 0) return;
    if (!text) text = "";
    const size_t n = strnlen(text, static_cast<size_t>(size) - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

rzpAudioVoice::rzpAudioVoice(int channels, int rate)
    : channels_(channels), rate_(rate), frame_bytes_(channels * 2) {}

rzpAudioVoice::~rzpAudioVoice() = default;

bool rzpAudioVoice::submit(const void* data, int bytes, uint32_t flags) {
    // Only whole frames are taken. For stereo, frame_bytes_ is 4, so 10 bytes are refused while 8
    // make 2 frames.
    if (!data || bytes < 0 || frame_bytes_ <= 0 || bytes % frame_bytes_ != 0) return false;
    before_submit();
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A full queue or a failed voice refuses the buffer without counting a submit. A pointer
        // that is already queued is accepted again but counted as a resubmit.
        if (failed_ || count_ >= k_queue_max) return false;
        for (int i = 0; i < count_; i++)
            if (queue_[(head_ + i) % k_queue_max].data == data) counters_.resubmits_while_queued++;
        Entry& e = queue_[(head_ + count_) % k_queue_max];
        e.data = static_cast<const uint8_t*>(data);
        e.frames = bytes / frame_bytes_;
        e.position = 0;
        e.flags = flags;
        count_++;
        // fed_ and drained_ tell pull when a short read is an underrun: from a submit until an
        // end-of-stream buffer is used up.
        fed_ = true;
        drained_ = false;
        counters_.submits++;
        if (flags & SUBMIT_END_OF_STREAM) counters_.end_of_stream_flags++;
        if (count_ > counters_.most_queued) counters_.most_queued = count_;
    }
    on_submitted();
    return true;
}

bool rzpAudioVoice::flush() {
    std::lock_guard<std::mutex> hold(lock_);
    // Queued buffers are dropped without counting as ended or waking waiters. Clearing fed_ keeps
    // the silence that follows out of the underrun count.
    head_ = 0;
    count_ = 0;
    fed_ = false;
    return true;
}

bool rzpAudioVoice::exit_loop() {
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < count_; i++)
        queue_[(head_ + i) % k_queue_max].flags &= ~SUBMIT_LOOP;
    return true;
}

void rzpAudioVoice::set_volume(float volume) {
    std::lock_guard<std::mutex> hold(lock_);
    // NaN or infinity mutes the voice; any other value, even negative or above one, is used as
    // given.
    volume_ = std::isfinite(volume) ? volume : 0.0f;
}

int rzpAudioVoice::queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}

rzpAudioVoice::WaitResult rzpAudioVoice::wait_buffer_end(int timeout_ms) {
    std::unique_lock<std::mutex> l(lock_);
    counters_.waits++;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    // The predicate catches ends signalled before the wait. A failure wins over a pending signal,
    // and one answered wait clears any number of earlier buffer ends.
    if (!ended_cv_.wait_until(l, until, [&] { return signalled_ || failed_; })) return WAIT_TIMEOUT;
    if (failed_) return WAIT_FAILED;
    signalled_ = false;
    return WAIT_SIGNALLED;
}

bool rzpAudioVoice::has_failed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_;
}

void rzpAudioVoice::get_error(char* out, int size) const {
    std::lock_guard<std::mutex> hold(lock_);
    rzp_audio_copy_text(out, size, error_);
}

rzpAudioCounters rzpAudioVoice::get_counters() const {
    std::lock_guard<std::mutex> hold(lock_);
    return counters_;
}

uint64_t rzpAudioVoice::frames_consumed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return counters_.frames_consumed;
}

uint64_t rzpAudioVoice::frames_asked() const {
    std::lock_guard<std::mutex> hold(lock_);
    return counters_.frames_asked;
}

void rzpAudioVoice::fail(const char* text) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (failed_) return;
        failed_ = true;
        rzp_audio_copy_text(error_, sizeof error_, text && text[0] ? text : "audio device failed");
    }
    ended_cv_.notify_all();
}

bool rzpAudioVoice::is_started() const {
    std::lock_guard<std::mutex> hold(lock_);
    return started_;
}

void rzpAudioVoice::set_started(bool started) {
    std::lock_guard<std::mutex> hold(lock_);
    started_ = started;
}

void rzpAudioVoice::note_device_underrun() {
    std::lock_guard<std::mutex> hold(lock_);
    counters_.device_underruns++;
}

int rzpAudioVoice::pull(int16_t* out, int frames, bool stalled) {
    if (!out || frames <= 0) return 0;
    const int ch = channels_;
    int taken = 0;
    int done = 0;
    bool ended = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A stalled pull counts the frames as asked but takes none, so the device gets silence.
        if (started_ && !failed_) counters_.frames_asked += static_cast<uint64_t>(frames);
        if (started_ && !failed_ && !stalled) {
            while (count_ > 0) {
                Entry& e = queue_[head_];
                if (e.position >= e.frames) {
                    // Used up (an empty buffer is used up as soon as it is reached).
                    if ((e.flags & SUBMIT_LOOP) && e.frames > 0) {
                        // A looping buffer rewinds without ending; an empty looping one ends at
                        // once, so the loop cannot spin.
                        e.position = 0;
                    } else {
                        if (e.flags & SUBMIT_END_OF_STREAM) drained_ = true;
                        head_ = (head_ + 1) % k_queue_max;
                        count_--;
                        counters_.buffers_ended++;
                        signalled_ = true;
                        ended = true;
                    }
                    continue;
                }
                // Checked after used-up entries are retired, so a buffer that ends exactly at the
                // request's end is retired in this same call.
                if (done >= frames) break;
                const int64_t left = e.frames - e.position;
                const int n = static_cast<int>(left < frames - done ? left : frames - done);
                const int16_t* src = reinterpret_cast<const int16_t*>(e.data + e.position * frame_bytes_);
                int16_t* dst = out + static_cast<int64_t>(done) * ch;
                // Otherwise each sample is scaled and clamped to int16, so 30000 at volume 1.5
                // gives 32767.
                if (volume_ == 1.0f) {
                    std::memcpy(dst, src, static_cast<size_t>(n) * frame_bytes_);
                } else {
                    for (int i = 0; i < n * ch; i++) {
                        const float v = static_cast<float>(src[i]) * volume_;
                        dst[i] = static_cast<int16_t>(
                            v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : static_cast<int>(v)));
                    }
                }
                e.position += n;
                done += n;
                taken += n;
            }
            counters_.frames_consumed += static_cast<uint64_t>(taken);
            // Silence before the first buffer and after the last one is no underrun.
            if (done < frames && fed_ && !drained_)
                counters_.underrun_frames += static_cast<uint64_t>(frames - done);
        }
    }
    // The rest is zeroed, so the device always gets the frames it asked for; taken counts only
    // buffer frames.
    if (done < frames)
        std::memset(out + static_cast<int64_t>(done) * ch, 0,
                    static_cast<size_t>(frames - done) * frame_bytes_);
    if (ended) ended_cv_.notify_all();
    return taken;
}

void rzpAudioDevice::get_error(char* out, int size) const {
    std::lock_guard<std::mutex> hold(error_lock_);
    rzp_audio_copy_text(out, size, error_);
}

void rzpAudioDevice::set_error(const char* text) {
    std::lock_guard<std::mutex> hold(error_lock_);
    rzp_audio_copy_text(error_, sizeof error_, text);
}
