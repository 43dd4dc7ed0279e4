#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_tap.h"
#include "framework/base/thread.h"
#include "framework/platform/audio/audio_null.h"
#include "framework/platform/os/thread_system.h"
#include "framework/sound/xaudio2.h"

namespace {

using rztest::AudioTap;
using rztest::eventually;

// Fills buffer n with the sample value n + 1, so the played order can be read back; answers
// false for the buffers listed.
struct Filler {
    std::atomic<int> calls{0};
    std::atomic<int> last_bytes{0};
    int refuse_from = -1;
    static bool fill(void* user, void* buffer, int* filled, const int* bytes) {
        auto* f = static_cast<Filler*>(user);
        const int n = f->calls.fetch_add(1);
        f->last_bytes = *bytes;
        auto* s = static_cast<int16_t*>(buffer);
        for (int i = 0; i < *bytes / 2; i++)
            s[i] = static_cast<int16_t>(n + 1);
        *filled = *bytes;
        return !(f->refuse_from >= 0 && n >= f->refuse_from);
    }
};

struct ManualEngine {
    rzpNullAudioDevice device{true};
    AudioTap tap;
    qowXAudio2 xa;
    ManualEngine() {
        tap.attach(device);
        xa.init(1, &device);
    }
    ~ManualEngine() {
        if (xa.stream_is_running()) {
            xa.stream_stop();
            rztest::Stepper stepper(device, 256);
            bool r;
            xa.stream_join(5.0f, &r);
        }
        xa.release();
    }
    int frames() const { return xa.get_stream()->get_frames_per_buffer(); }
};

std::string stream_error(const qowXAudio2& xa) {
    char text[256];
    xa.stream_get_error(text, sizeof text);
    return text;
}

TEST(XAudio2Stream, SizesItsBuffersFromRateTimesSecondsInSinglePrecision) {
    struct Case {
        int channels, rate;
        float seconds;
        int frames, bytes;
    } cases[] = {
        {2, 44100, 0.1f, 4410, 17640},  {2, 44100, 0.01f, 441, 1764}, // double arithmetic would give 440
        {1, 11025, 0.01f, 110, 220},    {2, 48000, 1.0f, 48000, 192000},
        {1, 22050, 0.25f, 5512, 11024}, {2, 1, 1.0f, 1, 4},
    };
    for (const Case& c : cases) {
        rzpNullAudioDevice device(true);
        qowXAudio2 xa;
        ASSERT_TRUE(xa.init(1, &device));
        ASSERT_TRUE(xa.stream_open(c.channels, c.rate, c.seconds)) << c.rate << " " << c.seconds;
        EXPECT_EQ(xa.get_stream()->get_frames_per_buffer(), c.frames) << c.rate << " " << c.seconds;
        EXPECT_EQ(xa.get_stream()->get_bytes_per_buffer(), c.bytes);
        for (int i = 0; i < 3; i++) {
            const uint8_t* b = xa.get_stream()->get_buffer(i);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b[0], 0);
            EXPECT_EQ(b[c.bytes - 1], 0);
        }
    }
}

TEST(XAudio2Stream, RefusesFormatsItCannotStream) {
    struct Case {
        int channels, rate;
        float seconds;
        const char* why;
    } cases[] = {
        {3, 44100, 0.1f, "three channels"},
        {0, 44100, 0.1f, "no channels"},
        {2, 0, 0.1f, "rate 0"},
        {2, -44100, 0.1f, "negative rate"},
        {2, 44100, 0.0f, "no seconds"},
        {2, 10, 0.05f, "under one frame"},
        {2, 44100, -0.1f, "negative seconds"},
        {2, 44100, std::nanf(""), "NaN"},
        {2, 44100, std::numeric_limits<float>::infinity(), "infinite"},
        {2, 44100, 2.0f, "two seconds"},
        {2, 44100, 1.0001f, "over a second"},
    };
    rzpNullAudioDevice device(true);
    qowXAudio2 xa;
    ASSERT_TRUE(xa.init(1, &device));
    for (const Case& c : cases) {
        EXPECT_FALSE(xa.stream_open(c.channels, c.rate, c.seconds)) << c.why;
        EXPECT_EQ(xa.get_stream(), nullptr) << c.why;
    }
    EXPECT_EQ(device.get_voice_count(), 0) << "a refused stream leaves no voice behind";
}

TEST(XAudio2Stream, RefusesEverythingWhileNotReady) {
    qowXAudio2 xa;
    EXPECT_FALSE(xa.stream_open(2, 44100, 0.1f));
    EXPECT_FALSE(xa.stream_start(Filler::fill, nullptr, 1, "x"));
    EXPECT_FALSE(xa.stream_stop());
    EXPECT_FALSE(xa.stream_is_running());
    bool r = true;
    EXPECT_FALSE(xa.stream_join(0.0f, &r));
    EXPECT_FALSE(r);
    EXPECT_FALSE(xa.voice_play(0));
    EXPECT_EQ(xa.get_engine(), nullptr);
    EXPECT_STREQ(xa.get_device_name(), "");

    rzpNullAudioDevice device(true);
    ASSERT_TRUE(xa.init(1, &device));
    EXPECT_FALSE(xa.init(1, &device)) << "twice";
    EXPECT_STREQ(xa.get_device_name(), "null");
    EXPECT_FALSE(xa.stream_start(Filler::fill, nullptr, 1, "x")) << "no stream opened";
    EXPECT_FALSE(xa.stream_stop());
}

TEST(XAudio2Stream, QueuesAtMostTwoBuffersAndPlaysThemInTheOrderFilled) {
    ManualEngine e;
    Filler filler;
    ASSERT_TRUE(e.xa.stream_open(2, 44100, 0.01f));
    ASSERT_TRUE(e.xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
    EXPECT_TRUE(e.xa.stream_is_running());
    ASSERT_TRUE(e.device.wait_submits(2, 5000));
    const int f = e.frames();
    for (int k = 0; k < 6; k++) {
        e.device.step(f);
        ASSERT_TRUE(e.device.wait_submits(3 + k, 5000));
    }
    // Give the thread a moment: it must not fill ahead while two buffers wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(filler.calls.load(), 8);
    EXPECT_EQ(filler.last_bytes.load(), 1764);
    const std::vector<int16_t> out = e.tap.samples(1);
    ASSERT_EQ(out.size(), static_cast<size_t>(6 * f * 2));
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(out[static_cast<size_t>(k * f * 2)], k + 1) << "buffer " << k;
    const rzpAudioCounters c = e.device.get_counters();
    EXPECT_EQ(c.most_queued, 2);
    EXPECT_EQ(c.resubmits_while_queued, 0u);
    EXPECT_EQ(c.end_of_stream_flags, 0u);
    EXPECT_EQ(c.underrun_frames, 0u);
}

TEST(XAudio2Stream, AStopGivesExactlyOneMoreBufferMarkedAsTheEndThenDrains) {
    ManualEngine e;
    Filler filler;
    ASSERT_TRUE(e.xa.stream_open(1, 22050, 0.02f));
    ASSERT_TRUE(e.xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
    ASSERT_TRUE(e.device.wait_submits(2, 5000));
    // The thread waits on the device now; the stop is seen when it wakes.
    ASSERT_TRUE(e.xa.stream_stop());
    const int f = e.frames();
    e.device.step(f);
    ASSERT_TRUE(e.device.wait_submits(3, 5000));
    e.device.step(f);
    EXPECT_TRUE(e.xa.stream_is_running()) << "one buffer still plays";
    e.device.step(f);
    ASSERT_TRUE(eventually([&] { return !e.xa.stream_is_running(); }));
    bool result = false;
    EXPECT_TRUE(e.xa.stream_join(1.0f, &result));
    EXPECT_TRUE(result);
    EXPECT_EQ(filler.calls.load(), 3);
    const rzpAudioCounters c = e.device.get_counters();
    EXPECT_EQ(c.submits, 3u);
    EXPECT_EQ(c.end_of_stream_flags, 1u);
    EXPECT_EQ(c.buffers_ended, 3u);
    EXPECT_EQ(stream_error(e.xa), "");
}

TEST(XAudio2Stream, ABufferTheCallbackRefusesPlaysAsSilenceAndStreamingGoesOn) {
    ManualEngine e;
    Filler filler;
    filler.refuse_from = 1;
    ASSERT_TRUE(e.xa.stream_open(2, 8000, 0.01f));
    ASSERT_TRUE(e.xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
    ASSERT_TRUE(e.device.wait_submits(2, 5000));
    const int f = e.frames();
    e.device.step(f);
    ASSERT_TRUE(e.device.wait_submits(3, 5000));
    e.device.step(2 * f);
    ASSERT_TRUE(e.device.wait_submits(4, 5000));
    const std::vector<int16_t> out = e.tap.samples(1);
    ASSERT_EQ(out.size(), static_cast<size_t>(3 * f * 2));
    for (size_t i = 0; i < out.size(); i++)
        ASSERT_EQ(out[i], i < static_cast<size_t>(f * 2) ? 1 : 0) << i;
}

TEST(XAudio2Stream, WithoutACallbackPlaysSilence) {
    ManualEngine e;
    ASSERT_TRUE(e.xa.stream_open(2, 8000, 0.01f));
    ASSERT_TRUE(e.xa.stream_start(nullptr, nullptr, 1, "rzna-xa2"));
    ASSERT_TRUE(e.device.wait_submits(2, 5000));
    e.device.step(2 * e.frames());
    for (int16_t s : e.tap.samples(1))
        ASSERT_EQ(s, 0);
}

TEST(XAudio2Stream, IsStartedOnceAndReopenedOnlyAfterItsThreadEnded) {
    ManualEngine e;
    Filler filler;
    ASSERT_TRUE(e.xa.stream_open(2, 8000, 0.01f));
    ASSERT_TRUE(e.xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
    EXPECT_FALSE(e.xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2")) << "a new start needs a new open";
    ASSERT_TRUE(e.device.wait_submits(2, 5000));
    EXPECT_FALSE(e.xa.stream_open(2, 8000, 0.01f)) << "the thread still runs";
    EXPECT_EQ(e.device.get_voice_count(), 1);
    e.xa.stream_stop();
    {
        rztest::Stepper stepper(e.device, 80);
        ASSERT_TRUE(eventually([&] { return !e.xa.stream_is_running(); }));
    }
    // Ended but not joined: the next open replaces it.
    ASSERT_TRUE(e.xa.stream_open(2, 8000, 0.01f));
    EXPECT_EQ(e.device.get_voice_count(), 1);
    ASSERT_TRUE(e.xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
    EXPECT_TRUE(e.device.wait_submits(5, 5000));
}

// Faults at chosen moments: each ends the thread with its body false and the error kept, no
// wait lasts past its bound, and a new stream plays again.
TEST(XAudio2Stream, EndsOnADeviceFaultAtAnyMomentAndAFreshStreamPlaysAgain) {
    struct Case {
        rzpNullAudioDevice::Fault fault;
        int after_buffers_x4; // the fault strikes after this many quarter buffers played
        // The stop is asked before the thread starts: its first buffer is the last, and the
        // fault strikes while it drains.
        bool stop_first;
        bool manual;
        const char* error;
    } cases[] = {
        {rzpNullAudioDevice::FAULT_START, 0, false, true, "null audio device: the voice could not start"},
        {rzpNullAudioDevice::FAULT_ERROR, 0, false, true, "null audio device: injected error"},
        {rzpNullAudioDevice::FAULT_ERROR, 5, false, true, "null audio device: injected error"},
        {rzpNullAudioDevice::FAULT_ERROR, 13, false, true, "null audio device: injected error"},
        {rzpNullAudioDevice::FAULT_ERROR, 2, true, true, "null audio device: injected error"},
        {rzpNullAudioDevice::FAULT_STALL, 2, false, true, "the audio device stopped using buffers"},
        {rzpNullAudioDevice::FAULT_STALL, 1, true, true, "the audio device stopped using buffers"},
        {rzpNullAudioDevice::FAULT_STALL, 3, false, false, "the audio device stopped using buffers"},
        {rzpNullAudioDevice::FAULT_ERROR, 3, true, false, "null audio device: injected error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " after " << c.after_buffers_x4 << "/4");
        rzpNullAudioDevice device(c.manual);
        qowXAudio2 xa;
        ASSERT_TRUE(xa.init(1, &device));
        Filler filler;
        ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
        const int f = xa.get_stream()->get_frames_per_buffer();
        device.inject_fault(c.fault, static_cast<int64_t>(c.after_buffers_x4) * f / 4);
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
        if (c.stop_first) xa.stream_stop();
        {
            std::unique_ptr<rztest::Stepper> stepper;
            if (c.manual) stepper = std::make_unique<rztest::Stepper>(device, f / 4);
            ASSERT_TRUE(eventually([&] { return !xa.stream_is_running(); }, 10000));
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                .count();
        // The bound of one wait is 520 ms here; a hang would show as many seconds.
        EXPECT_LT(ms, 4000);
        bool result = true;
        EXPECT_TRUE(xa.stream_join(1.0f, &result));
        EXPECT_FALSE(result);
        EXPECT_EQ(stream_error(xa), c.error);

        ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
        EXPECT_EQ(stream_error(xa), "") << "a new stream starts without the old error";
        ASSERT_TRUE(xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
        const uint64_t ended = device.get_counters().buffers_ended;
        {
            std::unique_ptr<rztest::Stepper> stepper;
            if (c.manual) stepper = std::make_unique<rztest::Stepper>(device, f / 4);
            EXPECT_TRUE(device.wait_buffers_ended(ended + 3, 5000));
            xa.stream_stop();
            ASSERT_TRUE(eventually([&] { return !xa.stream_is_running(); }, 10000));
        }
        EXPECT_TRUE(xa.stream_join(1.0f, &result));
        EXPECT_TRUE(result);
    }
}

// Asked to, the stream opens its device again after a fault, and the frames the failed voice
// had not played go first to the new one: every buffer plays whole, once and in the order
// filled, across the change, whether the fault struck inside a buffer or between two.
TEST(XAudio2Stream, AVoiceOpenedAgainPlaysOnFromWhereTheFailedOneStopped) {
    struct Case {
        rzpNullAudioDevice::Fault fault;
        int after_buffers_x4;
        // The first voice opened again does not start: the one after it plays what neither
        // played.
        bool reopened_fails_start;
    } cases[] = {
        {rzpNullAudioDevice::FAULT_STALL, 5, false},
        {rzpNullAudioDevice::FAULT_STALL, 8, false},
        {rzpNullAudioDevice::FAULT_ERROR, 7, false},
        {rzpNullAudioDevice::FAULT_ERROR, 12, false},
        {rzpNullAudioDevice::FAULT_STALL, 1, false},
        // Failed as the next buffer comes: the buffer it refuses is played by the next voice.
        {rzpNullAudioDevice::FAULT_REFUSE, 5, false},
        {rzpNullAudioDevice::FAULT_REFUSE, 12, false},
        {rzpNullAudioDevice::FAULT_STALL, 5, true},
        {rzpNullAudioDevice::FAULT_ERROR, 7, true},
        {rzpNullAudioDevice::FAULT_REFUSE, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fault == rzpNullAudioDevice::FAULT_STALL    ? "stall"
                                            : c.fault == rzpNullAudioDevice::FAULT_REFUSE ? "refused buffer"
                                                                                          : "error")
                                        << " after " << c.after_buffers_x4 << "/4"
                                        << (c.reopened_fails_start ? ", the next voice does not start" : ""));
        ManualEngine e;
        Filler filler;
        ASSERT_TRUE(e.xa.stream_open(2, 44100, 0.01f));
        const int f = e.frames();
        // Told on the stream thread as the failure is found, before any voice is opened again.
        auto fail_next_start = [](void* device, int event) {
            if (event == qowXA2strm::EVENT_STOPPED)
                static_cast<rzpNullAudioDevice*>(device)->inject_fault(rzpNullAudioDevice::FAULT_START);
        };
        if (c.reopened_fails_start)
            ASSERT_TRUE(e.xa.stream_set_restart(3, 1, fail_next_start, &e.device));
        else
            ASSERT_TRUE(e.xa.stream_set_restart(3, 1, nullptr, nullptr));
        e.device.inject_fault(c.fault, static_cast<int64_t>(c.after_buffers_x4) * f / 4);
        ASSERT_TRUE(e.xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
        // The voice that plays on: the second, or the third after one that did not start.
        const int last = c.reopened_fails_start ? 3 : 2;
        {
            rztest::Stepper stepper(e.device, f / 4);
            ASSERT_TRUE(
                eventually([&] { return e.tap.samples(last).size() >= static_cast<size_t>(8 * f * 2); }));
            e.xa.stream_stop();
            ASSERT_TRUE(eventually([&] { return !e.xa.stream_is_running(); }));
        }
        bool result = false;
        EXPECT_TRUE(e.xa.stream_join(1.0f, &result));
        EXPECT_TRUE(result) << "stopped as asked";
        EXPECT_EQ(stream_error(e.xa), "");
        EXPECT_TRUE(e.tap.samples(last + 1).empty()) << "no voice opened again after the one that plays";

        // The silence of the stalled or failed voice aside, the buffers' values in turn.
        std::vector<int16_t> played;
        for (int serial = 1; serial <= last; serial++)
            for (int16_t v : e.tap.samples(serial))
                if (v != 0) played.push_back(v);
        ASSERT_FALSE(played.empty());
        size_t i = 0;
        for (int16_t value = 1; i < played.size(); value++) {
            size_t run = 0;
            while (i < played.size() && played[i] == value) {
                i++;
                run++;
            }
            ASSERT_TRUE(run == static_cast<size_t>(f * 2) || i == played.size())
                << "buffer " << value << " played " << run << " of " << f * 2 << " samples";
        }
    }
}

// Plays a stream of 10 ms buffers on a device whose quiet spell is set. One that `plays`
// reaches `buffers` ended buffers within `bound_ms` and stops as asked; one that does not ends
// within `bound_ms` on its own, failed for a device that stopped using buffers.
void play_through_quiet(rzpNullAudioDevice& device, bool plays, uint64_t buffers, int bound_ms) {
    qowXAudio2 xa;
    ASSERT_TRUE(xa.init(1, &device));
    Filler filler;
    ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
    ASSERT_TRUE(xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
    if (plays) {
        EXPECT_TRUE(device.wait_buffers_ended(buffers, bound_ms));
        EXPECT_TRUE(xa.stream_is_running());
        EXPECT_EQ(stream_error(xa), "");
        xa.stream_stop();
    }
    ASSERT_TRUE(eventually([&] { return !xa.stream_is_running(); }, bound_ms));
    bool result = !plays;
    EXPECT_TRUE(xa.stream_join(1.0f, &result));
    EXPECT_EQ(result, plays);
    EXPECT_EQ(stream_error(xa), plays ? "" : "the audio device stopped using buffers");
}

// A sound server may take the first frames, then ask for nothing while its sink starts (the
// private PulseAudio null sink: up to two seconds). That is a device starting, not one that
// stopped: the stream waits for it, up to the start's bound, and plays on. A device that asks
// for nothing past that bound has failed.
TEST(XAudio2Stream, WaitsForADeviceThatStartsSlowlyAndFailsOneThatNeverPlays) {
    struct Case {
        int64_t first_frames;
        int pause_ms;
        bool plays;
    } cases[] = {
        {768, 1600, true},
        {0, 1200, true},
        {768, 60000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_frames << " frames, then " << c.pause_ms << " ms");
        rzpNullAudioDevice device(false);
        device.inject_slow_start(c.first_frames, c.pause_ms);
        play_through_quiet(device, c.plays, 10, 10000);
    }
}

// A sound server that a busy machine does not schedule asks for nothing for a while, long
// after its start: that is a late device, waited for, while one that asks for nothing for
// seconds has stopped.
TEST(XAudio2Stream, WaitsForADeviceThatIsLateLongAfterItsStartAndFailsOneThatStaysQuiet) {
    struct Case {
        int pause_ms;
        bool plays;
    } cases[] = {
        {1500, true},
        {5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quiet for " << c.pause_ms << " ms");
        rzpNullAudioDevice device(false);
        // Past the start's bound: five and a half seconds played first.
        device.inject_late_pause(44100 * 11 / 2, c.pause_ms);
        // A second of buffers past the pause.
        play_through_quiet(device, c.plays, (44100 * 11 / 2 + 44100) / 441, 20000);
    }
}

// A callback that holds the buffer it fills until the test lets it go.
struct GatedFiller {
    std::atomic<bool> open{false};
    static bool fill(void* user, void* buffer, int* filled, const int* bytes) {
        auto* g = static_cast<GatedFiller*>(user);
        while (!g->open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::memset(buffer, 0, static_cast<size_t>(*bytes));
        *filled = *bytes;
        return true;
    }
};

// Running means the thread started its voice and queued its first buffer; the wait ends early
// when the thread ends first, and at its bound while the first buffer is still being filled.
TEST(XAudio2Stream, RunsOnceTheFirstBufferIsQueuedAndEndedWhenTheVoiceWillNotStart) {
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "stepped by hand, never stepped" : "real time");
        rzpNullAudioDevice device(manual);
        qowXAudio2 xa;
        ASSERT_TRUE(xa.init(1, &device));
        EXPECT_EQ(xa.stream_wait_started(10), qowXA2strm::START_ENDED) << "no stream";
        ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
        EXPECT_EQ(xa.stream_wait_started(10), qowXA2strm::START_ENDED) << "never started";

        device.inject_fault(rzpNullAudioDevice::FAULT_START);
        ASSERT_TRUE(xa.stream_start(nullptr, nullptr, 1, "rzna-xa2"));
        EXPECT_EQ(xa.stream_wait_started(5000), qowXA2strm::START_ENDED);
        EXPECT_EQ(stream_error(xa), "null audio device: the voice could not start");
        bool result = true;
        EXPECT_TRUE(xa.stream_join(1.0f, &result));
        EXPECT_FALSE(result);

        GatedFiller gate;
        ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
        ASSERT_TRUE(xa.stream_start(GatedFiller::fill, &gate, 1, "rzna-xa2"));
        EXPECT_EQ(xa.stream_wait_started(20), qowXA2strm::START_TIMEOUT) << "the first buffer is still held";
        EXPECT_EQ(device.get_counters().submits, 0u);
        gate.open.store(true);
        EXPECT_EQ(xa.stream_wait_started(5000), qowXA2strm::START_RUNNING);
        EXPECT_GE(device.get_counters().submits, 1u);
        EXPECT_EQ(xa.stream_wait_started(0), qowXA2strm::START_RUNNING) << "it stays so";
        xa.stream_stop();
        {
            std::unique_ptr<rztest::Stepper> stepper;
            if (manual) stepper = std::make_unique<rztest::Stepper>(device, 256);
            ASSERT_TRUE(eventually([&] { return !xa.stream_is_running(); }, 10000));
        }
        EXPECT_EQ(xa.stream_wait_started(0), qowXA2strm::START_RUNNING) << "a stream that ran and ended";
        EXPECT_TRUE(xa.stream_join(1.0f, &result));
        EXPECT_TRUE(result);
    }
}

// Fills as Filler does and sets a fault of the device as it fills the second buffer, when the
// stream has queued its first.
struct FaultAfterFirstFill {
    rzpNullAudioDevice* device;
    rzpNullAudioDevice::Fault fault;
    int64_t after_frames;
    Filler filler;
    static bool fill(void* user, void* buffer, int* filled, const int* bytes) {
        auto* f = static_cast<FaultAfterFirstFill*>(user);
        if (f->filler.calls.load() == 1) f->device->inject_fault(f->fault, f->after_frames);
        return Filler::fill(&f->filler, buffer, filled, bytes);
    }
};

// A device that fails just after the start (a start, Config > OK): the start reads the device
// thread of the stream's voice once the first buffer is queued, for a while when the server has
// not called yet, while the stream thread replaces that voice. The start reads only a voice the
// stream still has, and the stream plays on from the voice opened again.
TEST(XAudio2Stream, AStartThatRacesTheReopenOfItsDeviceReadsNoVoiceThatWent) {
    struct Case {
        const char* what;
        rzpNullAudioDevice::Fault fault;
        int64_t after_frames;
        bool server_thread_late;
        int rounds;
    } cases[] = {
        {"the second buffer refused, the server's thread not called yet", rzpNullAudioDevice::FAULT_REFUSE, 1,
         true, 4},
        {"an error in the first buffer, the server's thread not called yet", rzpNullAudioDevice::FAULT_ERROR,
         100, true, 4},
        {"the second buffer refused, no server thread", rzpNullAudioDevice::FAULT_REFUSE, 1, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < c.rounds; round++) {
            rzpNullAudioDevice device(false);
            device.set_server_thread_late(c.server_thread_late);
            qowXAudio2 xa;
            ASSERT_TRUE(xa.init(1, &device));
            // The fault is set once the first buffer is queued: the device's clock runs from the
            // voice's start, and a busy machine may let it play a frame before that buffer.
            FaultAfterFirstFill filler{&device, c.fault, c.after_frames, {}};
            ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
            ASSERT_TRUE(xa.stream_set_restart(3, 200, nullptr, nullptr));
            ASSERT_TRUE(xa.stream_start(FaultAfterFirstFill::fill, &filler, 1, "rzna-xa2"));
            ASSERT_EQ(xa.stream_wait_started(5000), qowXA2strm::START_RUNNING) << "round " << round;
            if (round == 0) {
                ASSERT_TRUE(eventually([&] { return xa.get_stream()->get_restarts() == 1; }, 10000))
                    << "the voice opened again plays";
                EXPECT_EQ(device.get_voice_count(), 1);
            }
            xa.stream_stop();
            ASSERT_TRUE(eventually([&] { return !xa.stream_is_running(); }, 10000));
            bool result = false;
            EXPECT_TRUE(xa.stream_join(1.0f, &result));
        }
    }
}

// A fill that takes longer than its buffer's sound (a song heavier than real time) for a few
// buffers, and notes how its thread was scheduled at each call. While a slow fill runs, the
// device plays all that is queued and starves, as a sound card does under a song it waits for.
struct SlowFiller {
    static constexpr int k_calls = 64;
    int slow_from = 1, slow_to = 6;
    std::chrono::milliseconds slow{15};
    rzpNullAudioDevice* device = nullptr;
    int frames = 0;
    std::atomic<int> calls{0};
    std::atomic<bool> realtime[k_calls] = {};
    static bool fill(void* user, void* buffer, int* filled, const int* bytes) {
        auto* f = static_cast<SlowFiller*>(user);
        const int n = f->calls.fetch_add(1);
        if (n < k_calls) f->realtime[n].store(rzp_get_thread_scheduling().realtime);
        if (n >= f->slow_from && n <= f->slow_to) {
            f->device->step(2 * f->frames);
            std::this_thread::sleep_for(f->slow);
        }
        std::memset(buffer, 0, static_cast<size_t>(*bytes));
        *filled = *bytes;
        return true;
    }
};

// A stream thread fed at real time that falls behind its device holds its core from every
// other thread (the main thread's frames stall for up to a second on a busy core): it gives
// way while behind, at normal scheduling, and takes real time back once it is ahead again. A
// thread not fed at real time keeps its scheduling. The device is stepped by hand, so how far
// ahead the thread is never depends on how a busy machine schedules a clock.
TEST(XAudio2Stream, AThreadFedAtRealTimeGivesWayWhileItIsBehind) {
    for (const int priority : {2, qowThread::k_priority_audio}) {
        SCOPED_TRACE(testing::Message() << "priority " << priority);
        ManualEngine e;
        ASSERT_TRUE(e.xa.stream_open(2, 44100, 0.01f));
        SlowFiller filler;
        filler.device = &e.device;
        filler.frames = e.frames();
        ASSERT_TRUE(e.xa.stream_start(SlowFiller::fill, &filler, priority, "rzna-xa2"));
        // Outside the slow fills the device plays one buffer once the thread waits with two
        // queued: the thread is a buffer ahead each time it looks.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool stopped = false;
        uint64_t waits_seen = 0;
        while (e.xa.stream_is_running() && std::chrono::steady_clock::now() < deadline) {
            if (!stopped && filler.calls.load() >= SlowFiller::k_calls) {
                ASSERT_TRUE(e.xa.stream_stop());
                stopped = true;
            }
            const rzpAudioCounters c = e.device.get_counters();
            if (stopped || (c.waits > waits_seen && c.submits - c.buffers_ended >= 2)) {
                waits_seen = c.waits;
                e.device.step(e.frames());
            } else {
                e.device.wait_submits(c.submits + 1, 5);
            }
        }
        ASSERT_TRUE(stopped && !e.xa.stream_is_running()) << filler.calls.load() << " fills";
        bool result = false;
        EXPECT_TRUE(e.xa.stream_join(1.0f, &result));
        EXPECT_TRUE(result);
        if (priority != qowThread::k_priority_audio) {
            for (int i = 0; i < SlowFiller::k_calls; i++)
                EXPECT_FALSE(filler.realtime[i].load()) << "call " << i;
            continue;
        }
        if (!filler.realtime[0].load()) GTEST_SKIP() << "this process has no right to real time";
        EXPECT_TRUE(filler.realtime[1].load()) << "ahead: the first buffers fill at real time";
        for (int i = filler.slow_from + 1; i <= filler.slow_to + 1; i++)
            EXPECT_FALSE(filler.realtime[i].load()) << "behind, call " << i << " fills at real time";
        for (int i = filler.slow_to + 2; i < SlowFiller::k_calls; i++)
            EXPECT_TRUE(filler.realtime[i].load()) << "ahead again, call " << i << " is not at real time";
    }
}

TEST(XAudio2Stream, OnTheRealTimeDeviceStreamsUntilStopped) {
    rzpNullAudioDevice device(false);
    AudioTap tap;
    tap.attach(device);
    qowXAudio2 xa;
    ASSERT_TRUE(xa.init(1, &device));
    Filler filler;
    ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
    ASSERT_TRUE(xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
    EXPECT_TRUE(device.wait_buffers_ended(10, 5000));
    xa.stream_stop();
    ASSERT_TRUE(eventually([&] { return !xa.stream_is_running(); }));
    bool result = false;
    EXPECT_TRUE(xa.stream_join(1.0f, &result));
    EXPECT_TRUE(result);
    const rzpAudioCounters c = device.get_counters();
    EXPECT_EQ(c.end_of_stream_flags, 1u);
    EXPECT_EQ(c.submits, c.buffers_ended);
    EXPECT_LE(c.most_queued, 2);
    EXPECT_EQ(c.resubmits_while_queued, 0u);
}

TEST(XAudio2Stream, ReleaseStopsARunningStream) {
    rzpNullAudioDevice device(false);
    Filler filler;
    {
        qowXAudio2 xa;
        ASSERT_TRUE(xa.init(1, &device));
        ASSERT_TRUE(xa.stream_open(2, 44100, 0.01f));
        ASSERT_TRUE(xa.stream_start(Filler::fill, &filler, 1, "rzna-xa2"));
        ASSERT_TRUE(device.wait_submits(2, 5000));
    }
    EXPECT_EQ(device.get_voice_count(), 0);
    EXPECT_EQ(device.get_counters().end_of_stream_flags, 1u);
}

TEST(XAudio2Voices, PlayPcmHeldInMemoryFromTheirSlots) {
    rzpNullAudioDevice device(true);
    AudioTap tap;
    tap.attach(device);
    qowXAudio2 xa;
    ASSERT_TRUE(xa.init(2, &device));
    const std::vector<int16_t> pcm = {10, 20, 30, 40};
    EXPECT_FALSE(xa.voice_play(0)) << "empty slot";
    EXPECT_FALSE(xa.voice_play(2)) << "index equal to the slot count";
    EXPECT_FALSE(xa.voice_create(-1, 1, 8000, pcm.data(), 4));
    EXPECT_TRUE(xa.voice_delete(1)) << "an empty slot has nothing to delete";
    EXPECT_FALSE(xa.voice_delete(2));
    ASSERT_TRUE(xa.voice_create(0, 1, 8000, pcm.data(), 4));
    EXPECT_FALSE(xa.voice_create(0, 1, 8000, pcm.data(), 4)) << "slot in use";
    EXPECT_TRUE(xa.voice_exists(0));
    EXPECT_FALSE(xa.voice_exists(1));

    ASSERT_TRUE(xa.voice_play(0));
    device.step(6);
    EXPECT_EQ(tap.samples(1), (std::vector<int16_t>{10, 20, 30, 40, 0, 0}));

    tap.clear();
    ASSERT_TRUE(xa.voice_play_loop(0));
    device.step(6);
    ASSERT_TRUE(xa.voice_stop(0, false));
    device.step(4);
    EXPECT_EQ(tap.samples(1), (std::vector<int16_t>{10, 20, 30, 40, 10, 20, 30, 40, 0, 0}))
        << "leaving the loop lets the current pass finish";

    tap.clear();
    ASSERT_TRUE(xa.voice_set_volume(0, 0.5f));
    ASSERT_TRUE(xa.voice_play_loop(0));
    device.step(2);
    ASSERT_TRUE(xa.voice_stop(0, true));
    device.step(2);
    EXPECT_EQ(tap.samples(1), (std::vector<int16_t>{5, 10})) << "a flushing stop silences at once";
    EXPECT_TRUE(xa.voice_delete(0));
    EXPECT_FALSE(xa.voice_exists(0));
    EXPECT_EQ(device.get_voice_count(), 0);
}

TEST(XAudio2KeepLoaded, AlwaysLoadsAndUnloadsWhatItHolds) {
    qowXAudio2Keep_loadlib keep;
    EXPECT_FALSE(keep.unload());
    EXPECT_TRUE(keep.load(false));
    EXPECT_TRUE(keep.is_loaded());
    EXPECT_TRUE(keep.unload());
    EXPECT_FALSE(keep.is_loaded());
}

} // namespace
