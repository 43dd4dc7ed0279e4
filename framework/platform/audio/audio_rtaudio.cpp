#include "framework/platform/audio/audio_rtaudio.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "framework/platform/audio/audio_device.h"
#include "framework/platform/os/thread_system.h"

namespace {

// Frames per device period: small, so a stream buffer of 10 ms still plays in several pieces.
constexpr unsigned k_period_frames = 256;
// The PulseAudio server keeps what a stream gave it for this long at least, and for one stream
// buffer when the buffers are longer. Its own main thread carries every client's frames to the
// sink, at a raised nice but not real-time, on a desktop as here: on a machine whose every core
// is busy it often waits tens of milliseconds (and at times far longer, which no buffer of ours
// rides out), and a server that keeps less than that plays silence however early our threads
// give it the frames. A longer buffer is the latency the user chose already.
constexpr int k_pulse_latency_min_ms = 20;
constexpr unsigned k_device_buffers = 0;
constexpr int k_registry_max = 16;
// The server's callback thread only copies queued frames; a notch above the stream thread that
// renders them, both modest beside a sound server's own.
constexpr int k_device_realtime_priority = 12;
// libpulse carries the frames to the server on a thread of its own ("threaded-ml"), which
// RtAudio leaves at normal priority: on a busy machine the server then runs dry however fast
// the callback is.
constexpr int k_server_link_realtime_priority = 11;
constexpr const char* k_libpulse_thread_name = "threaded-ml";

class rzpRtAudioVoice;

// RtAudio's error callback carries no user pointer: errors raised on a thread that is inside
// one of our calls belong to that call's voice; errors raised on a sound thread fail every
// running voice.
std::mutex g_registry_lock;
rzpRtAudioVoice* g_running[k_registry_max] = {};
thread_local char* t_error = nullptr;
thread_local int t_error_size = 0;

void on_rtaudio_error(RtAudioError::Type type, const std::string& text);

// alsa-lib reports through one handler for the process, which prints to standard error: a
// probe of a machine without a sound card printed each step of the failure, sixteen lines a
// start. Inside our calls the first message becomes the call's error text; elsewhere (a
// running device's own thread) it is printed as alsa-lib prints it.
void on_alsa_error(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[rzpAudioVoice::k_error_size];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (t_error) {
        if (!t_error[0]) rzp_audio_copy_text(t_error, t_error_size, text);
        return;
    }
    std::fprintf(stderr, "ALSA lib %s:%d:(%s) %s%s%s\n", file ? file : "", line, function ? function : "",
                 text, err ? ": " : "", err ? snd_strerror(err) : "");
}

void take_alsa_errors() {
    static const int installed = snd_lib_error_set_handler(on_alsa_error);
    (void)installed;
}

struct ErrorScope {
    ErrorScope(char* out, int size) {
        t_error = out;
        t_error_size = size;
        if (out && size > 0) out[0] = '\0';
    }
    ~ErrorScope() {
        t_error = nullptr;
        t_error_size = 0;
    }
};

// The device periods the PulseAudio server may hold of a stream: RtAudio asks that as the
// stream's longest queue, and the server cuts the queue it keeps (by default two seconds) to it.
// So the server keeps about the latency asked without the environment's PULSE_LATENCY_MSEC,
// which libpulse would read as the stream connects: the environment is never changed while the
// program's threads read it, and no program started from ours inherits our value. A value the
// user set there still wins: libpulse then asks for it in place of ours.
unsigned pulse_buffers(int latency_ms, int64_t device_rate, unsigned period_frames) {
    const int64_t frames = device_rate * latency_ms / 1000;
    const int64_t n = (frames + period_frames - 1) / period_frames;
    return static_cast<unsigned>(n < 2 ? 2 : n);
}

RtAudio::Api api_by_name(const char* name) {
    if (!std::strcmp(name, "pulse")) return RtAudio::LINUX_PULSE;
    if (!std::strcmp(name, "alsa")) return RtAudio::LINUX_ALSA;
    if (!std::strcmp(name, "jack")) return RtAudio::UNIX_JACK;
    return RtAudio::UNSPECIFIED;
}

class rzpRtAudioVoice : public rzpAudioVoice {
  public:
    rzpRtAudioVoice(int channels, int rate) : rzpAudioVoice(channels, rate) {}

    ~rzpRtAudioVoice() override { close(); }

    // Opens the device stream at the voice's rate, or at a multiple of it with every frame
    // repeated: the PulseAudio API refuses rates such as 11025 Hz, or resamples them.
    bool open(RtAudio::Api api, int latency_ms, char* error, int size) {
        take_alsa_errors();
        ErrorScope scope(error, size);
        try {
            rt_ = new (std::nothrow) RtAudio(api);
            if (!rt_) {
                rzp_audio_copy_text(error, size, "out of memory");
                return false;
            }
            rt_->showWarnings(false);
            if (rt_->getCurrentApi() != api) {
                rzp_audio_copy_text(error, size, "audio API not available");
                return false;
            }
            // Each look at the device list costs RtAudio a walk of the server's sinks (and, with
            // PulseAudio, a little memory after the first): only the default is asked for. A
            // machine without devices fails at the open.
            RtAudio::StreamParameters out;
            out.deviceId = rt_->getDefaultOutputDevice();
            out.nChannels = static_cast<unsigned>(get_channels());
            out.firstChannel = 0;
            RtAudio::StreamOptions options;
            options.flags = RTAUDIO_MINIMIZE_LATENCY | RTAUDIO_SCHEDULE_REALTIME |
                            (api == RtAudio::LINUX_ALSA ? RTAUDIO_ALSA_USE_DEFAULT : 0);
            options.priority = k_device_realtime_priority;
            options.numberOfBuffers = k_device_buffers;
            options.streamName = "rezona";
            // The low rates go out at four or two times their rate with frames repeated, which
            // every API takes and no server resamples; the rest at their own rate.
            static const int k_multiples[] = {4, 2, 1};
            for (int k : k_multiples) {
                const int64_t device_rate = static_cast<int64_t>(get_rate()) * k;
                if (k > 1 && device_rate > 48000) continue;
                unsigned frames = k_period_frames;
                // The PulseAudio server otherwise takes and asks for frames in chunks of about
                // 100 ms, more than two short stream buffers hold, and keeps two seconds.
                options.numberOfBuffers = api == RtAudio::LINUX_PULSE
                                              ? pulse_buffers(latency_ms, device_rate, frames)
                                              : k_device_buffers;
                try {
                    rt_->openStream(&out, nullptr, RTAUDIO_SINT16, static_cast<unsigned>(device_rate),
                                    &frames, &rzpRtAudioVoice::callback, this, &options, &on_rtaudio_error);
                } catch (const std::exception& e) {
                    // The first report names the cause (alsa-lib's comes before RtAudio's).
                    if (error && size > 0 && !error[0]) rzp_audio_copy_text(error, size, e.what());
                    continue;
                }
                if (!rt_->isStreamOpen()) continue;
                if (api == RtAudio::LINUX_PULSE)
                    link_realtime_ = rzp_set_named_threads_audio_scheduling(
                        k_libpulse_thread_name, k_server_link_realtime_priority, &link_threads_);
                repeat_ = k;
                scratch_frames_ = static_cast<int>(frames) + 1;
                scratch_ = new (std::nothrow) int16_t[static_cast<size_t>(scratch_frames_) * get_channels()];
                if (!scratch_) {
                    rzp_audio_copy_text(error, size, "out of memory");
                    return false;
                }
                return true;
            }
            if (error && size > 0 && !error[0])
                rzp_audio_copy_text(error, size, "the audio stream did not open");
        } catch (const std::exception& e) {
            rzp_audio_copy_text(error, size, e.what());
        } catch (...) {
            rzp_audio_copy_text(error, size, "audio error");
        }
        return false;
    }

    bool start() override {
        if (has_failed() || !rt_) return false;
        char error[k_error_size] = {};
        ErrorScope scope(error, sizeof error);
        set_started(true);
        set_registered(true);
        try {
            rt_->startStream();
        } catch (const std::exception& e) {
            rzp_audio_copy_text(error, sizeof error, e.what());
        } catch (...) {
        }
        bool running = false;
        try {
            running = rt_->isStreamRunning();
        } catch (...) {
        }
        if (!running) {
            set_registered(false);
            set_started(false);
            fail(error[0] ? error : "the audio stream did not start");
            return false;
        }
        return true;
    }

    bool stop() override {
        set_registered(false);
        set_started(false);
        if (!rt_) return false;
        char error[k_error_size] = {};
        ErrorScope scope(error, sizeof error);
        try {
            if (rt_->isStreamRunning()) rt_->abortStream();
        } catch (...) {
        }
        return true;
    }

  private:
    void close() {
        set_registered(false);
        if (!rt_) return;
        char error[k_error_size] = {};
        ErrorScope scope(error, sizeof error);
        try {
            if (rt_->isStreamRunning()) rt_->abortStream();
            if (rt_->isStreamOpen()) rt_->closeStream();
        } catch (...) {
        }
        try {
            delete rt_;
        } catch (...) {
        }
        rt_ = nullptr;
        delete[] scratch_;
        scratch_ = nullptr;
    }

    void set_registered(bool on) {
        std::lock_guard<std::mutex> hold(g_registry_lock);
        for (rzpRtAudioVoice*& v : g_running) {
            if (v == this) v = nullptr;
        }
        if (!on) return;
        for (rzpRtAudioVoice*& v : g_running) {
            if (!v) {
                v = this;
                return;
            }
        }
    }

    // Runs on the sound server's thread: copies the queue, a period at a time.
    static int callback(void* output, void*, unsigned frames, double, RtAudioStreamStatus status,
                        void* user) {
        auto* self = static_cast<rzpRtAudioVoice*>(user);
        auto* out = static_cast<int16_t*>(output);
        const int ch = self->get_channels();
        if (!self->scheduling_known_.load(std::memory_order_relaxed)) self->take_scheduling();
        if (status & RTAUDIO_OUTPUT_UNDERFLOW) self->note_device_underrun();
        if (self->has_failed()) {
            // A server in error may call again at once, for ever: end the stream instead.
            std::memset(out, 0, static_cast<size_t>(frames) * ch * 2);
            return 2;
        }
        self->fill(out, static_cast<int>(frames));
        return 0;
    }

    void fill(int16_t* out, int frames) {
        const int ch = get_channels();
        if (repeat_ == 1) {
            int done = 0;
            while (done < frames) {
                const int n = frames - done < scratch_frames_ ? frames - done : scratch_frames_;
                pull(out + static_cast<int64_t>(done) * ch, n);
                done += n;
            }
            return;
        }
        int i = 0;
        while (i < frames && held_left_ > 0) {
            for (int c = 0; c < ch; c++)
                out[i * ch + c] = held_[c];
            held_left_--;
            i++;
        }
        while (frames - i >= repeat_) {
            int whole = (frames - i) / repeat_;
            if (whole > scratch_frames_) whole = scratch_frames_;
            pull(scratch_, whole);
            for (int f = 0; f < whole; f++)
                for (int r = 0; r < repeat_; r++, i++)
                    for (int c = 0; c < ch; c++)
                        out[i * ch + c] = scratch_[f * ch + c];
        }
        if (i < frames) {
            pull(held_, 1);
            held_left_ = repeat_;
            while (i < frames) {
                for (int c = 0; c < ch; c++)
                    out[i * ch + c] = held_[c];
                held_left_--;
                i++;
            }
        }
    }

  public:
    DeviceThread describe_device_thread(char* out, int size) const override {
        if (out && size > 0) out[0] = '\0';
        if (!scheduling_known_.load(std::memory_order_acquire)) return DEVICE_THREAD_NOT_YET;
        char device[48];
        rzp_describe_scheduling(scheduling_, device, sizeof device);
        if (link_threads_ > 0)
            std::snprintf(out, static_cast<size_t>(size), "%s, server link %s", device,
                          link_realtime_ == link_threads_ ? "real-time" : "not real-time");
        else
            rzp_audio_copy_text(out, size, device);
        return DEVICE_THREAD_KNOWN;
    }

  private:
    // On the callback thread's first call. RtAudio creates the thread real-time when asked and
    // allowed, and silently without otherwise: the thread then takes what it may itself.
    void take_scheduling() {
        rzpThreadScheduling s = rzp_get_thread_scheduling();
        if (!s.realtime) s = rzp_set_thread_audio_scheduling(k_device_realtime_priority);
        scheduling_ = s;
        scheduling_known_.store(true, std::memory_order_release);
    }

    friend void on_rtaudio_error(RtAudioError::Type, const std::string&);

    std::atomic<bool> scheduling_known_{false};
    rzpThreadScheduling scheduling_;
    // Set by open, before the stream starts.
    int link_threads_ = 0;
    int link_realtime_ = 0;
    RtAudio* rt_ = nullptr;
    int repeat_ = 1;
    int16_t* scratch_ = nullptr;
    int scratch_frames_ = 0;
    int16_t held_[2] = {};
    int held_left_ = 0;
};

void on_rtaudio_error(RtAudioError::Type type, const std::string& text) {
    if (t_error) {
        // Inside one of our calls: that call reports it.
        if (!t_error[0]) rzp_audio_copy_text(t_error, t_error_size, text.c_str());
        return;
    }
    (void)type;
    // On a sound thread while streams run: after a server error the callback may spin, so any
    // error here ends the streams.
    std::lock_guard<std::mutex> hold(g_registry_lock);
    for (rzpRtAudioVoice* v : g_running) {
        if (v) v->fail(text.c_str());
    }
}

class rzpRtAudioDevice : public rzpAudioDevice {
  public:
    rzpRtAudioDevice(RtAudio::Api api, const char* name) : api_(api) {
        rzp_audio_copy_text(name_, sizeof name_, name);
    }

    const char* get_name() const override { return name_; }

    rzpAudioVoice* create_voice(int channels, int rate) override {
        if (channels < 1 || channels > 2 || rate < 1) {
            set_error("unsupported format");
            return nullptr;
        }
        auto* v = new (std::nothrow) rzpRtAudioVoice(channels, rate);
        if (!v) {
            set_error("out of memory");
            return nullptr;
        }
        char error[rzpAudioVoice::k_error_size] = {};
        if (!v->open(api_, latency_ms_.load(std::memory_order_relaxed), error, sizeof error)) {
            set_error(error);
            delete v;
            return nullptr;
        }
        return v;
    }

    void destroy_voice(rzpAudioVoice* voice) override { delete voice; }

    void set_buffer_seconds(float seconds) override {
        // NaN and the negative keep the least.
        const double ms = static_cast<double>(seconds) * 1000.0;
        const int want = ms > k_pulse_latency_min_ms ? (ms < 1000.0 ? static_cast<int>(ms) : 1000)
                                                     : k_pulse_latency_min_ms;
        latency_ms_.store(want, std::memory_order_relaxed);
    }

  private:
    RtAudio::Api api_;
    // Set by the main thread, read where the stream opens its voice again.
    std::atomic<int> latency_ms_{k_pulse_latency_min_ms};
    char name_[16] = {};
};

} // namespace

rzpAudioDevice* rzp_audio_open_rtaudio(const char* api, char* error, int size) {
    if (error && size > 0) error[0] = '\0';
    if (!api) return nullptr;
    const RtAudio::Api id = api_by_name(api);
    if (id == RtAudio::UNSPECIFIED) {
        rzp_audio_copy_text(error, size, "unknown audio API");
        return nullptr;
    }
    auto* device = new (std::nothrow) rzpRtAudioDevice(id, api);
    if (!device) return nullptr;
    rzpAudioVoice* trial = device->create_voice(2, 44100);
    if (!trial) {
        device->get_error(error, size);
        delete device;
        return nullptr;
    }
    device->destroy_voice(trial);
    return device;
}
