#include "framework/sound/xaudio2.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "engine/numeric.h"
#include "framework/base/debug_log.h"
#include "framework/platform/audio/audio_device.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/media/play_pcm.h"

namespace {

bool stream_thread_main(void* user) {
    return static_cast<qowXA2strm*>(user)->thread_body();
}

} // namespace

// ---- keep-alive ------------------------------------------------------------------------------

bool qowXAudio2Keep_loadlib::load(bool debug) {
    (void)debug;
    module_ = true;
    return true;
}

bool qowXAudio2Keep_loadlib::unload() {
    if (!module_) return false;
    module_ = false;
    return true;
}

// ---- stream ----------------------------------------------------------------------------------

bool qowXA2strm::open(rzpAudioDevice* device, int channels, int rate, float seconds) {
    if (ready_ || !device) return false;
    if (channels != 1 && channels != 2) return false;
    if (rate < 1) return false;
    // NaN fails here too. More than a second per buffer would keep the thread's waits long
    // enough to look like a hang.
    if (!(seconds <= 1.0f)) return false;
    // The product in single precision, truncated: 44100 × 0.01 gives 441 (440 in double).
    const float product = static_cast<float>(rate) * seconds;
    const int frames = rzna_f2i(product);
    if (frames < 1) return false;
    const int64_t bytes = static_cast<int64_t>(frames) * channels * 2;
    if (bytes > INT32_MAX) return false;

    fill_byte_ = 0;
    thread_ = new (std::nothrow) qowThread();
    error_lock_ = new (std::nothrow) qoLockCell();
    // Made now, so that a device that stays gone costs the thread no allocation but a voice.
    null_device_ = new (std::nothrow) rzpNullAudioDevice(false);
    bool ok = thread_ && thread_->init() && error_lock_ && error_lock_->init() && null_device_;
    if (ok) {
        device->set_buffer_seconds(seconds);
        voice_ = device->create_voice(channels, rate);
        ok = voice_ != nullptr;
    }
    device_ = device;
    voice_device_ = device;
    channels_ = channels;
    rate_ = rate;
    seconds_ = seconds;
    frames_per_buffer_ = frames;
    bytes_per_buffer_ = static_cast<int>(bytes);
    buffer_length_ = std::chrono::microseconds(static_cast<int64_t>(frames) * 1000000 / rate);
    for (int i = 0; ok && i < k_buffer_num; i++) {
        buffers_[i] = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
        if (!buffers_[i])
            ok = false;
        else
            std::memset(buffers_[i], fill_byte_, static_cast<size_t>(bytes));
    }
    if (!ok) {
        release();
        return false;
    }
    stop_requested_.store(false);
    started_ = false;
    error_[0] = '\0';
    failure_[0] = '\0';
    restart_tries_ = -1;
    restart_pause_ms_ = k_restart_pause_ms;
    event_callback_ = nullptr;
    event_user_ = nullptr;
    for (Piece& p : recent_)
        p = Piece{};
    recent_next_ = 0;
    voice_submitted_ = 0;
    carry_num_ = 0;
    index_ = 0;
    ran_ = failing_ = false;
    tries_made_ = 0;
    silent_.store(false);
    restarts_.store(0);
    {
        std::lock_guard<std::mutex> hold(start_lock_);
        first_queued_ = body_ended_ = false;
    }
    ready_ = true;
    return true;
}

void qowXA2strm::release() {
    ready_ = false;
    if (voice_ && voice_device_) voice_device_->destroy_voice(voice_);
    voice_ = nullptr;
    voice_device_ = nullptr;
    delete null_device_;
    null_device_ = nullptr;
    if (thread_) {
        bool result;
        if (started_ && !thread_->is_running()) thread_->join(1.0f, &result);
        delete thread_;
        thread_ = nullptr;
    }
    delete error_lock_;
    error_lock_ = nullptr;
    for (uint8_t*& b : buffers_) {
        delete[] b;
        b = nullptr;
    }
    device_ = nullptr;
    callback_ = nullptr;
    user_ = nullptr;
    started_ = false;
}

bool qowXA2strm::set_restart(int tries, int first_pause_ms, EventCallback callback, void* user) {
    if (!ready_ || started_) return false;
    restart_tries_ = tries < 0 ? 0 : tries;
    restart_pause_ms_ = first_pause_ms < 0 ? 0 : first_pause_ms;
    event_callback_ = callback;
    event_user_ = user;
    return true;
}

bool qowXA2strm::start(qowXA2strm_FillCallback callback, void* user, int priority, const char* name) {
    if (!ready_ || started_) return false;
    callback_ = callback;
    user_ = user;
    priority_ = priority;
    behind_ = false;
    if (!thread_->start(stream_thread_main, this, name)) return false;
    started_ = true;
    return thread_->resume(priority);
}

void qowXA2strm::set_start_state(bool* flag) {
    std::lock_guard<std::mutex> hold(start_lock_);
    *flag = true;
    start_cv_.notify_all();
}

qowXA2strm::StartResult qowXA2strm::wait_started(int timeout_ms) {
    if (!ready_ || !started_) return START_ENDED;
    std::unique_lock<std::mutex> hold(start_lock_);
    const bool settled = start_cv_.wait_for(hold, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                                            [&] { return first_queued_ || body_ended_; });
    if (first_queued_) {
        hold.unlock();
        log_scheduling();
        return START_RUNNING;
    }
    return settled ? START_ENDED : START_TIMEOUT;
}

void qowXA2strm::log_scheduling() {
    if (scheduling_logged_) return;
    scheduling_logged_ = true;
    char stream[64];
    if (!thread_->describe_scheduling(stream, sizeof stream)) return;
    // The server's thread calls once it wants frames, soon after the first buffer is queued.
    char device[64];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_device_thread_wait_ms);
    int known;
    while ((known = describe_device_thread(device, sizeof device)) == rzpAudioVoice::DEVICE_THREAD_NOT_YET &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (known == rzpAudioVoice::DEVICE_THREAD_KNOWN)
        qoDebugLog_printf("audio threads: stream %s, device %s", stream, device);
    else if (known == rzpAudioVoice::DEVICE_THREAD_NOT_YET)
        qoDebugLog_printf("audio threads: stream %s, device not called yet", stream);
    else
        qoDebugLog_printf("audio threads: stream %s", stream);
}

int qowXA2strm::describe_device_thread(char* out, int size) const {
    // Under the lock: the stream thread may swap the voice meanwhile, and destroys the old one
    // only once it is out of voice_. Between two voices the new one's thread is not known yet.
    std::lock_guard<std::mutex> hold(voice_lock_);
    if (!voice_) {
        if (out && size > 0) out[0] = '\0';
        return rzpAudioVoice::DEVICE_THREAD_NOT_YET;
    }
    return voice_->describe_device_thread(out, size);
}

bool qowXA2strm::request_stop() {
    if (!ready_) return false;
    {
        // Under the lock, so that a thread pausing between tries cannot miss the wake.
        std::lock_guard<std::mutex> hold(start_lock_);
        stop_requested_.store(true);
    }
    start_cv_.notify_all();
    return true;
}

bool qowXA2strm::is_running() const {
    return ready_ && started_ && thread_->is_running();
}

bool qowXA2strm::join(float seconds, bool* result) {
    if (result) *result = false;
    if (!ready_ || !started_) return false;
    return thread_->join(seconds, result);
}

const uint8_t* qowXA2strm::get_buffer(int index) const {
    if (!ready_ || index < 0 || index >= k_buffer_num) return nullptr;
    return buffers_[index];
}

int qowXA2strm::get_wait_bound_ms() const {
    // Two buffers may be queued ahead of the one awaited, plus time for the device to wake.
    return rzna_f2i(static_cast<double>(seconds_) * 2000.0) + 500;
}

void qowXA2strm::get_error(char* out, int size) const {
    if (!out || size <= 0) return;
    out[0] = '\0';
    if (!error_lock_) return;
    error_lock_->lock();
    rzp_audio_copy_text(out, size, error_);
    error_lock_->unlock();
}

bool qowXA2strm::get_counters(rzpAudioCounters* out) const {
    if (!ready_ || !out) return false;
    std::lock_guard<std::mutex> hold(voice_lock_);
    if (!voice_) return false;
    *out = voice_->get_counters();
    return true;
}

void qowXA2strm::get_failure(char* out, int size) const {
    if (!out || size <= 0) return;
    out[0] = '\0';
    if (!error_lock_) return;
    error_lock_->lock();
    rzp_audio_copy_text(out, size, failure_);
    error_lock_->unlock();
}

void qowXA2strm::set_error(const char* text) {
    error_lock_->lock();
    if (!error_[0])
        rzp_audio_copy_text(error_, sizeof error_, text && text[0] ? text : "audio device failed");
    error_lock_->unlock();
}

bool qowXA2strm::may_still_start() const {
    if (voice_->is_manual()) return true;
    return std::chrono::steady_clock::now() - voice_started_ < std::chrono::milliseconds(k_start_bound_ms);
}

bool qowXA2strm::wait_device() {
    const uint64_t consumed = voice_->frames_consumed();
    const uint64_t asked = voice_->frames_asked();
    const rzpAudioVoice::WaitResult r = voice_->wait_buffer_end(get_wait_bound_ms());
    if (r == rzpAudioVoice::WAIT_SIGNALLED) {
        quiet_since_ = {};
        played_again();
        return true;
    }
    if (r == rzpAudioVoice::WAIT_TIMEOUT) {
        // A slow device that still moves is waited for again; one that asks for frames and
        // takes none has stopped. One that asks for nothing has stopped too, unless it is
        // stepped by hand, still within the start's bound (a server's prebuffer may hold more
        // than a short buffer, so buffers may end before its sink starts) or quiet for less
        // than the quiet bound (a server a busy machine has not scheduled).
        if (voice_->frames_consumed() != consumed) {
            quiet_since_ = {};
            played_again();
            return true;
        }
        if (voice_->frames_asked() == asked) {
            const auto now = std::chrono::steady_clock::now();
            if (quiet_since_ == std::chrono::steady_clock::time_point{})
                quiet_since_ = now - std::chrono::milliseconds(get_wait_bound_ms());
            if (may_still_start() || now - quiet_since_ < std::chrono::milliseconds(k_quiet_bound_ms))
                return true;
        }
        voice_->fail("the audio device stopped using buffers");
    }
    char text[sizeof error_];
    voice_->get_error(text, sizeof text);
    set_error(text);
    return false;
}

void qowXA2strm::played_again() {
    // Only a voice that has played ends the failure: one that opens and stalls again is one
    // more try of the same failure, not a second failure to tell. A sound server takes a
    // prebuffer even for a sink that is suspended, so playing is more than that: three buffers
    // and a quarter of a second.
    if (!failing_) return;
    const int64_t buffers = static_cast<int64_t>(frames_per_buffer_) * 3;
    const int64_t quarter = rate_ / 4;
    if (voice_->frames_consumed() < static_cast<uint64_t>(buffers > quarter ? buffers : quarter)) return;
    failing_ = false;
    tries_made_ = 0;
    restarts_.fetch_add(1);
    tell(EVENT_BACK);
}

bool qowXA2strm::thread_body() {
    bool result = run_body();
    while (!result && ran_ && restart_tries_ >= 0 && !stop_requested_.load()) {
        if (!reopen()) break;
        result = run_body();
    }
    set_start_state(&body_ended_);
    return result;
}

void qowXA2strm::give_way(bool behind) {
    if (priority_ != qowThread::k_priority_audio || behind == behind_) return;
    behind_ = behind;
    qowThread::set_audio_behind(behind);
}

void qowXA2strm::tell(Event event) {
    if (event_callback_) event_callback_(event_user_, event);
}

void qowXA2strm::submitted(const uint8_t* data, int frames) {
    recent_[recent_next_] = Piece{data, frames};
    recent_next_ = (recent_next_ + 1) % k_recent_num;
    voice_submitted_ += static_cast<uint64_t>(frames);
}

int qowXA2strm::unplayed_pieces(Piece* out, int max) const {
    if (!voice_ || max <= 0) return 0;
    const uint64_t consumed = voice_->frames_consumed();
    uint64_t left = voice_submitted_ > consumed ? voice_submitted_ - consumed : 0;
    // The unplayed frames end the submissions: walk back from the newest.
    Piece back[k_recent_num];
    int n = 0;
    for (int k = 0; k < k_recent_num && k < max && left > 0; k++) {
        const Piece& p = recent_[(recent_next_ - 1 - k + k_recent_num) % k_recent_num];
        if (!p.data || p.frames <= 0) break;
        const int take = left < static_cast<uint64_t>(p.frames) ? static_cast<int>(left) : p.frames;
        back[n++] = Piece{p.data + static_cast<size_t>(p.frames - take) * channels_ * 2, take};
        left -= static_cast<uint64_t>(take);
    }
    for (int i = 0; i < n; i++)
        out[i] = back[n - 1 - i];
    return n;
}

void qowXA2strm::swap_voice(rzpAudioVoice* voice, rzpAudioDevice* owner) {
    rzpAudioVoice* old;
    rzpAudioDevice* old_owner;
    {
        std::lock_guard<std::mutex> hold(voice_lock_);
        old = voice_;
        old_owner = voice_device_;
        voice_ = voice;
        voice_device_ = owner;
    }
    // Outside the lock: a sound server that hangs may hold this until it answers.
    if (old && old_owner) old_owner->destroy_voice(old);
}

bool qowXA2strm::pause_between(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        tell(EVENT_BETWEEN);
        if (stop_requested_.load()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        const auto slice = std::chrono::milliseconds(k_between_ms);
        std::unique_lock<std::mutex> hold(start_lock_);
        start_cv_.wait_for(hold, until - now < slice ? until - now : slice,
                           [&] { return stop_requested_.load(); });
    }
}

bool qowXA2strm::reopen() {
    char text[sizeof error_];
    get_error(text, sizeof text);
    error_lock_->lock();
    rzp_audio_copy_text(failure_, sizeof failure_, text);
    error_[0] = '\0';
    error_lock_->unlock();
    if (!failing_) {
        failing_ = true;
        tries_made_ = 0;
        tell(EVENT_STOPPED);
    }
    // A voice that failed before it took the carry (it did not start) played none of it: the
    // carry waits for the next voice, whatever this one was given.
    if (carry_num_ == 0) carry_num_ = keep_unplayed_ ? unplayed_pieces(carry_, k_recent_num) : 0;
    for (Piece& p : recent_)
        p = Piece{};
    swap_voice(nullptr, nullptr);

    while (tries_made_ < restart_tries_) {
        const int shift = tries_made_ < 16 ? tries_made_ : 16;
        const int64_t pause = static_cast<int64_t>(restart_pause_ms_) << shift;
        tries_made_++;
        if (!pause_between(static_cast<int>(pause < INT32_MAX ? pause : INT32_MAX))) {
            set_error(text);
            return false;
        }
        rzpAudioVoice* voice = device_->create_voice(channels_, rate_);
        if (voice) {
            swap_voice(voice, device_);
            tell(EVENT_BETWEEN);
            return true;
        }
    }
    // The device stayed gone: the stream goes on without sound, so that the song and the
    // previews keep their clock, until the user starts it again.
    rzpAudioVoice* voice = null_device_->create_voice(channels_, rate_);
    if (!voice) {
        set_error(text);
        return false;
    }
    swap_voice(voice, null_device_);
    failing_ = false;
    silent_.store(true);
    tell(EVENT_SILENT);
    tell(EVENT_BETWEEN);
    return true;
}

bool qowXA2strm::run_body() {
    if (!ready_ || !voice_) return false;
    voice_started_ = std::chrono::steady_clock::now();
    quiet_since_ = {};
    voice_submitted_ = 0;
    if (!voice_->start()) {
        char text[sizeof error_];
        voice_->get_error(text, sizeof text);
        set_error(text[0] ? text : "the audio voice did not start");
        return false;
    }
    // What the failed voice had not played goes first, so the sound goes on where it stopped.
    // Each piece counts as given before the voice takes it: one this voice refuses, and those
    // after it, go to the next voice in turn.
    const int carried = carry_num_;
    carry_num_ = 0;
    for (int i = 0; i < carried; i++)
        submitted(carry_[i].data, carry_[i].frames);
    for (int i = 0; i < carried; i++) {
        if (!voice_->submit(carry_[i].data, carry_[i].frames * channels_ * 2, 0)) {
            char text[sizeof error_];
            voice_->get_error(text, sizeof text);
            set_error(text[0] ? text : "the audio voice refused a buffer");
            return false;
        }
    }
    for (;;) {
        // At most one buffer stays queued while the next is filled, so the buffer filled now
        // (queued three submissions ago) has been used up.
        if (voice_->queued() >= 2) give_way(false);
        while (voice_->queued() >= 2) {
            if (!wait_device()) return false;
        }
        // The device has played all this voice was given while the thread filled: the song
        // mixes slower than it plays.
        if (voice_submitted_ >= static_cast<uint64_t>(frames_per_buffer_) * 2 && voice_->queued() == 0)
            give_way(true);
        const bool stop = stop_requested_.load();

        uint8_t* buffer = buffers_[index_];
        int filled = 0;
        const int bytes = bytes_per_buffer_;
        const auto fill_start = std::chrono::steady_clock::now();
        if (!callback_ || !callback_(user_, buffer, &filled, &bytes))
            std::memset(buffer, fill_byte_, static_cast<size_t>(bytes_per_buffer_));
        // A fill longer than the sound it makes: behind from now on, whatever is still queued.
        if (std::chrono::steady_clock::now() - fill_start > buffer_length_) give_way(true);
        // Counted as given even when refused: a voice that failed since the wait refuses the
        // buffer already filled, and the voice opened again must play it, or the song skips it.
        // The next fill then takes the next buffer, not this one, which waits to be played.
        submitted(buffer, frames_per_buffer_);
        if (!voice_->submit(buffer, bytes_per_buffer_, stop ? rzpAudioVoice::SUBMIT_END_OF_STREAM : 0u)) {
            index_ = (index_ + 1) % k_buffer_num;
            char text[sizeof error_];
            voice_->get_error(text, sizeof text);
            set_error(text[0] ? text : "the audio voice refused a buffer");
            return false;
        }
        if (!ran_) set_start_state(&first_queued_);
        ran_ = true;
        index_ = (index_ + 1) % k_buffer_num;
        if (stop) break;
    }
    while (voice_->queued() > 0) {
        if (!wait_device()) return false;
    }
    return true;
}

// ---- one-shot voices -------------------------------------------------------------------------

bool qowXAudio2Voice::make_voice(rzpAudioDevice* device, int channels, int rate) {
    if (!device) return false;
    voice_ = device->create_voice(channels, rate);
    if (!voice_) return false;
    device_ = device;
    return true;
}

bool qowXAudio2Voice::init_pcm(rzpAudioDevice* device, int channels, int rate, const int16_t* samples,
                               int frames) {
    if (voice_ || pcm_) return false;
    pcm_ = new (std::nothrow) qoPlayPCM();
    if (!pcm_ || !pcm_->init() || !pcm_->set_pcm(channels, rate, samples, frames) ||
        !make_voice(device, channels, rate)) {
        release();
        return false;
    }
    return true;
}

bool qowXAudio2Voice::init_tone(rzpAudioDevice* device, int channels, int rate, float seconds) {
    if (voice_ || pcm_) return false;
    pcm_ = new (std::nothrow) qoPlayPCM();
    if (!pcm_ || !pcm_->init() || !pcm_->make_tone(seconds, channels, rate) ||
        !make_voice(device, channels, rate)) {
        release();
        return false;
    }
    return true;
}

bool qowXAudio2Voice::play(bool loop) {
    if (!voice_ || !pcm_) return false;
    voice_->stop();
    voice_->flush();
    int channels = 0, rate = 0, frames = 0;
    const int16_t* data = pcm_->get_pcm(&channels, &rate, &frames);
    if (data && frames > 0) {
        const int64_t bytes = static_cast<int64_t>(frames) * channels * 2;
        if (bytes > INT32_MAX) return false;
        uint32_t flags = rzpAudioVoice::SUBMIT_END_OF_STREAM;
        if (loop) flags |= rzpAudioVoice::SUBMIT_LOOP;
        if (!voice_->submit(data, static_cast<int>(bytes), flags)) return false;
    }
    return voice_->start();
}

bool qowXAudio2Voice::stop(bool flush) {
    if (!voice_) return false;
    if (!flush) return voice_->exit_loop();
    voice_->stop();
    return voice_->flush();
}

bool qowXAudio2Voice::set_volume(float volume) {
    if (!voice_) return false;
    voice_->set_volume(volume);
    return true;
}

void qowXAudio2Voice::release() {
    if (voice_ && device_) device_->destroy_voice(voice_);
    voice_ = nullptr;
    device_ = nullptr;
    delete pcm_;
    pcm_ = nullptr;
}

// ---- engine ----------------------------------------------------------------------------------

namespace {

// The program's log says once which device sounds, or that none does and why.
void log_device(const rzpAudioDevice* device, const char* why) {
    if (std::strcmp(device->get_name(), "null") != 0)
        qoDebugLog_printf("audio device: %s", device->get_name());
    else if (why && why[0])
        qoDebugLog_printf("audio device: none, nothing is heard (%s)", why);
    else
        qoDebugLog_printf("audio device: none, nothing is heard");
}

} // namespace

bool qowXAudio2::init(int voice_num) {
    if (ready_) return false;
    char why[512];
    rzpAudioDevice* device = rzp_audio_open_device(why, sizeof why);
    if (!device) return false;
    if (!init_core(voice_num, device, true)) {
        delete device;
        return false;
    }
    log_device(device, why);
    return true;
}

bool qowXAudio2::init(int voice_num, rzpAudioDevice* device) {
    if (ready_ || !device) return false;
    if (!init_core(voice_num, device, false)) return false;
    log_device(device, nullptr);
    return true;
}

bool qowXAudio2::init_core(int voice_num, rzpAudioDevice* device, bool owned) {
    if (voice_num < 0) return false;
    voices_ = new (std::nothrow) qowXAudio2Voice*[voice_num > 0 ? voice_num : 1]();
    if (!voices_) return false;
    voice_num_ = voice_num;
    device_ = device;
    device_owned_ = owned;
    ready_ = true;
    return true;
}

void qowXAudio2::release() {
    if (!ready_) return;
    ready_ = false;
    bool abandon = false;
    if (stream_) {
        if (stream_->is_running()) {
            stream_->request_stop();
            const float wait = stream_->get_seconds() * 3.0f + 0.5f;
            bool result;
            if (!stream_->join(wait, &result)) abandon = true;
        }
        // A thread that will not end keeps reading the stream and the device: leave both.
        if (!abandon) delete stream_;
        stream_ = nullptr;
    }
    for (int i = 0; i < voice_num_; i++)
        delete voices_[i];
    delete[] voices_;
    voices_ = nullptr;
    voice_num_ = 0;
    if (device_owned_ && !abandon) delete device_;
    device_ = nullptr;
    device_owned_ = false;
}

const char* qowXAudio2::get_device_name() const {
    return ready_ && device_ ? device_->get_name() : "";
}

bool qowXAudio2::drop_stream() {
    if (!stream_) return true;
    if (stream_->is_running()) return false;
    delete stream_;
    stream_ = nullptr;
    return true;
}

bool qowXAudio2::stream_open(int channels, int rate, float seconds) {
    if (!ready_) return false;
    if (!drop_stream()) return false;
    auto* s = new (std::nothrow) qowXA2strm();
    if (!s) return false;
    if (!s->open(device_, channels, rate, seconds)) {
        delete s;
        return false;
    }
    stream_ = s;
    return true;
}

bool qowXAudio2::stream_start(qowXA2strm_FillCallback callback, void* user, int priority, const char* name) {
    if (!ready_ || !stream_) return false;
    return stream_->start(callback, user, priority, name);
}

bool qowXAudio2::stream_set_restart(int tries, int first_pause_ms, qowXA2strm::EventCallback callback,
                                    void* user) {
    if (!ready_ || !stream_) return false;
    return stream_->set_restart(tries, first_pause_ms, callback, user);
}

qowXA2strm::StartResult qowXAudio2::stream_wait_started(int timeout_ms) {
    if (!ready_ || !stream_) return qowXA2strm::START_ENDED;
    return stream_->wait_started(timeout_ms);
}

bool qowXAudio2::stream_stop() {
    if (!ready_ || !stream_) return false;
    return stream_->request_stop();
}

bool qowXAudio2::stream_is_running() const {
    return ready_ && stream_ && stream_->is_running();
}

bool qowXAudio2::stream_join(float seconds, bool* result) {
    if (result) *result = false;
    if (!ready_ || !stream_) return false;
    return stream_->join(seconds, result);
}

bool qowXAudio2::stream_get_error(char* out, int size) const {
    if (out && size > 0) out[0] = '\0';
    if (!ready_ || !stream_) return false;
    stream_->get_error(out, size);
    return true;
}

bool qowXAudio2::stream_get_counters(rzpAudioCounters* out) const {
    return ready_ && stream_ && stream_->get_counters(out);
}

qowXAudio2Voice* qowXAudio2::slot(int index) const {
    if (!ready_ || index < 0 || index >= voice_num_) return nullptr;
    return voices_[index];
}

bool qowXAudio2::voice_create(int index, int channels, int rate, const int16_t* samples, int frames) {
    if (!ready_ || index < 0 || index >= voice_num_ || voices_[index]) return false;
    auto* v = new (std::nothrow) qowXAudio2Voice();
    if (!v) return false;
    if (!v->init_pcm(device_, channels, rate, samples, frames)) {
        delete v;
        return false;
    }
    voices_[index] = v;
    return true;
}

bool qowXAudio2::voice_delete(int index) {
    if (!ready_ || index < 0 || index >= voice_num_) return false;
    delete voices_[index];
    voices_[index] = nullptr;
    return true;
}

bool qowXAudio2::voice_exists(int index) const {
    return slot(index) != nullptr;
}

bool qowXAudio2::voice_play(int index) {
    qowXAudio2Voice* v = slot(index);
    return v && v->play(false);
}

bool qowXAudio2::voice_play_loop(int index) {
    qowXAudio2Voice* v = slot(index);
    return v && v->play(true);
}

bool qowXAudio2::voice_stop(int index, bool flush) {
    qowXAudio2Voice* v = slot(index);
    return v && v->stop(flush);
}

bool qowXAudio2::voice_set_volume(int index, float volume) {
    qowXAudio2Voice* v = slot(index);
    return v && v->set_volume(volume);
}
