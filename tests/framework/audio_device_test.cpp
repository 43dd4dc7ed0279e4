/*
 * Tests for the null audio device and for how a device is chosen. In manual mode each test drives
 * playback itself with step(frames) and compares what an AudioTap recorded against the expected
 * samples. In real-time mode the device plays at the voice rate, so those tests wait on its
 * counters instead. Submit sizes are in bytes, so 4 bytes make one stereo frame and 2 bytes one
 * mono frame. The last tests point ALSA_CONFIG_PATH and RZ_AUDIO at chosen values and redirect
 * stderr to check that rzp_audio_open_device falls back to the null device without printing
 * anything.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio_tap.h"
#include "framework/platform/audio/audio_device.h"
#include "framework/platform/audio/audio_null.h"
#include "pulse_sink.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

using rztest::AudioTap;

// A voice and its device, torn down in the right order.
struct ManualVoice {
    // The true argument selects manual mode, where playback advances only through step(). The
    // real-time test below shows that is_manual() is false and step() returns 0 without it.
    rzpNullAudioDevice device{true};
    // Members are destroyed in reverse order, so the tap goes before the device that it was
    // attached to.
    AudioTap tap;
    rzpAudioVoice* voice = nullptr;
    explicit ManualVoice(int channels = 2, int rate = 44100) {
        tap.attach(device);
        voice = device.create_voice(channels, rate);
    }
    // Runs before any member is destroyed, so the device still exists when the voice is handed
    // back.
    ~ManualVoice() { device.destroy_voice(voice); }
};

// Sample i holds base + i, so every sample in a buffer is distinct and any reordering or skip
// shows in a comparison; ramp(100, 2, 1000) gives 200 samples, 1000 to 1199.
std::vector<int16_t> ramp(int frames, int channels, int base) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = static_cast<int16_t>(base + static_cast<int>(i));
    return v;
}

TEST(NullAudioDevice, MakesVoicesOnlyOfOneOrTwoChannelsAndAPositiveRate) {
    rzpNullAudioDevice device(true);
    EXPECT_STREQ(device.get_name(), "null");
    struct Case {
        int channels, rate;
        bool ok;
    } cases[] = {{1, 44100, true},  {2, 11025, true}, {2, 1, true},  {0, 44100, false},
                 {3, 44100, false}, {2, 0, false},    {1, -5, false}};
    // Each voice is destroyed even when it was refused, so destroy_voice also receives nullptr
    // here.
    for (const Case& c : cases) {
        rzpAudioVoice* v = device.create_voice(c.channels, c.rate);
        EXPECT_EQ(v != nullptr, c.ok) << c.channels << " ch " << c.rate << " Hz";
        device.destroy_voice(v);
    }
    char error[256];
    // The last case, one channel at -5 Hz, was refused, so the error text comes from that refusal.
    device.get_error(error, sizeof error);
    EXPECT_NE(std::string(error).find("unsupported"), std::string::npos) << error;
}

TEST(NullAudioDevice, PlaysSubmittedBuffersInOrderWithoutCopyingThem) {
    ManualVoice mv;
    std::vector<int16_t> a = ramp(100, 2, 1000), b = ramp(50, 2, -3000);
    // 400 bytes is 100 stereo frames (all 200 samples of a), and 200 bytes is the 50 frames of b.
    ASSERT_TRUE(mv.voice->submit(a.data(), 400, 0));
    ASSERT_TRUE(mv.voice->submit(b.data(), 200, 0));
    // Not copied: a change before the device reaches the frames is heard.
    a[150] = 7;
    ASSERT_TRUE(mv.voice->start());
    // 150 frames is exactly a's 100 plus b's 50, so both buffers play out completely.
    EXPECT_EQ(mv.device.step(150), 150);
    std::vector<int16_t> want(a);
    want.insert(want.end(), b.begin(), b.end());
    EXPECT_EQ(mv.tap.samples(1), want);
}

TEST(NullAudioDevice, CountsQueuedBuffersWithThePlayingOne) {
    ManualVoice mv;
    std::vector<int16_t> a = ramp(10, 2, 0);
    ASSERT_TRUE(mv.voice->start());
    EXPECT_EQ(mv.voice->queued(), 0);
    // Each submit of 40 bytes is the whole 10-frame buffer, and the same pointer goes in twice.
    mv.voice->submit(a.data(), 40, 0);
    mv.voice->submit(a.data(), 40, 0);
    EXPECT_EQ(mv.voice->queued(), 2);
    mv.device.step(5);
    EXPECT_EQ(mv.voice->queued(), 2) << "a buffer half played is still queued";
    mv.device.step(5);
    // The first 5 plus the next 5 frames finish the first buffer, leaving only the second.
    EXPECT_EQ(mv.voice->queued(), 1);
    mv.device.step(10);
    EXPECT_EQ(mv.voice->queued(), 0);
    EXPECT_EQ(mv.voice->get_counters().resubmits_while_queued, 1u) << "the same buffer went in twice";
}

TEST(NullAudioDevice, PlaysSilenceWhenNothingIsQueuedAndCountsTheGapsBetweenBuffers) {
    ManualVoice mv(1, 22050);
    std::vector<int16_t> a = ramp(4, 1, 500);
    ASSERT_TRUE(mv.voice->start());
    mv.device.step(3); // before the first buffer: silence, but no underrun
    mv.voice->submit(a.data(), 8, 0);
    mv.device.step(10); // the queue runs dry after 4 frames
    mv.voice->submit(a.data(), 8, rzpAudioVoice::SUBMIT_END_OF_STREAM);
    mv.device.step(6); // after the end: silence, no underrun
    // The 19 samples are 3 asked before any buffer, then 4 played and 6 of underrun, then 4 played
    // and 2 after the end of stream. Only the 6 in the middle count as underrun, and 3 + 10 + 6
    // makes up frames_asked.
    std::vector<int16_t> want = {0, 0, 0, 500, 501, 502, 503, 0, 0, 0, 0, 0, 0, 500, 501, 502, 503, 0, 0};
    EXPECT_EQ(mv.tap.samples(1), want);
    const rzpAudioCounters c = mv.voice->get_counters();
    EXPECT_EQ(c.underrun_frames, 6u);
    EXPECT_EQ(c.frames_consumed, 8u);
    EXPECT_EQ(c.frames_asked, 19u);
}

TEST(NullAudioDevice, ABufferEndIsAnEventThatResetsWhenTaken) {
    ManualVoice mv;
    std::vector<int16_t> a = ramp(8, 2, 0);
    ASSERT_TRUE(mv.voice->start());
    EXPECT_EQ(mv.voice->wait_buffer_end(0), rzpAudioVoice::WAIT_TIMEOUT);
    mv.voice->submit(a.data(), 32, 0);
    // A zero-byte buffer at the end of a is accepted and still ends, which gives the second of the
    // two ends.
    mv.voice->submit(a.data() + 16, 0, 0);
    mv.device.step(8);
    // Two ends before the wait still give one signal, taken at once.
    EXPECT_EQ(mv.voice->wait_buffer_end(1000), rzpAudioVoice::WAIT_SIGNALLED);
    EXPECT_EQ(mv.voice->wait_buffer_end(20), rzpAudioVoice::WAIT_TIMEOUT);
    EXPECT_EQ(mv.voice->get_counters().buffers_ended, 2u);
}

TEST(NullAudioDevice, AWaiterWakesWhenAnotherThreadPlaysTheBufferOut) {
    ManualVoice mv;
    std::vector<int16_t> a = ramp(64, 2, 0);
    ASSERT_TRUE(mv.voice->start());
    mv.voice->submit(a.data(), 256, 0);
    // The stepper advances the device 16 frames at a time from another thread, so the 64-frame
    // buffer ends while this thread is blocked in the wait.
    rztest::Stepper stepper(mv.device, 16);
    EXPECT_EQ(mv.voice->wait_buffer_end(5000), rzpAudioVoice::WAIT_SIGNALLED);
}

TEST(NullAudioDevice, RefusesBuffersItCannotPlay) {
    ManualVoice mv;
    std::vector<int16_t> a = ramp(16, 2, 0);
    EXPECT_FALSE(mv.voice->submit(nullptr, 4, 0));
    // 6 bytes is one and a half stereo frames.
    EXPECT_FALSE(mv.voice->submit(a.data(), 6, 0)) << "not whole frames";
    EXPECT_FALSE(mv.voice->submit(a.data(), -4, 0));
    for (int i = 0; i < rzpAudioVoice::k_queue_max; i++)
        EXPECT_TRUE(mv.voice->submit(a.data() + 2 * i, 4, 0));
    EXPECT_FALSE(mv.voice->submit(a.data(), 4, 0)) << "the queue is full";
    EXPECT_EQ(mv.voice->get_counters().most_queued, rzpAudioVoice::k_queue_max);
}

TEST(NullAudioDevice, LoopsABufferUntilTheLoopIsLeft) {
    ManualVoice mv(1, 8000);
    std::vector<int16_t> a = {1, 2, 3};
    mv.voice->submit(a.data(), 6, rzpAudioVoice::SUBMIT_LOOP | rzpAudioVoice::SUBMIT_END_OF_STREAM);
    mv.voice->start();
    // Seven frames give 1, 2, 3, 1, 2, 3, 1, so the exit arrives partway through the third pass.
    mv.device.step(7);
    mv.voice->exit_loop();
    // The third pass finishes with 2 and 3 and is not repeated. The end-of-stream flag then makes
    // the last 2 frames silence.
    mv.device.step(4);
    std::vector<int16_t> want = {1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0};
    EXPECT_EQ(mv.tap.samples(1), want) << "the pass under way finishes, then silence";
    EXPECT_EQ(mv.voice->get_counters().end_of_stream_flags, 1u);
}

TEST(NullAudioDevice, ScalesByTheVoiceVolumeAndDropsWhatIsFlushed) {
    ManualVoice mv(1, 8000);
    std::vector<int16_t> a = {1000, -1000, 32767, -32768};
    mv.voice->set_volume(0.5f);
    mv.voice->submit(a.data(), 8, 0);
    mv.voice->start();
    mv.device.step(4);
    // Each sample is halved; 32767 gives 16383.5, which comes out as 16383, and -32768 gives
    // exactly -16384.
    EXPECT_EQ(mv.tap.samples(1), (std::vector<int16_t>{500, -500, 16383, -16384}));
    mv.voice->submit(a.data(), 8, 0);
    // The flush drops the buffer just submitted before any step could play it.
    mv.voice->flush();
    EXPECT_EQ(mv.voice->queued(), 0);
}

TEST(NullAudioDevice, AStoppedVoiceKeepsItsQueueAndPlaysNothing) {
    ManualVoice mv(1, 8000);
    std::vector<int16_t> a = {5, 6};
    mv.voice->submit(a.data(), 4, 0);
    mv.device.step(2);
    EXPECT_TRUE(mv.tap.samples(1).empty()) << "a voice not started is not stepped";
    mv.voice->start();
    // Stopping straight after starting leaves the voice idle for the next step without dropping
    // its queue.
    mv.voice->stop();
    mv.device.step(2);
    EXPECT_EQ(mv.voice->queued(), 1);
    mv.voice->start();
    mv.device.step(2);
    // The tap holds only 5 and 6, so neither the unstarted voice nor the stopped one added
    // samples, even silence.
    EXPECT_EQ(mv.tap.samples(1), (std::vector<int16_t>{5, 6}));
}

TEST(NullAudioDevice, InjectedFaultsStrikeOnceAtTheirFrame) {
    struct Case {
        rzpNullAudioDevice::Fault fault;
        int64_t after;
        int played; // frames taken from the buffer before the fault
        bool failed;
    } cases[] = {
        {rzpNullAudioDevice::FAULT_ERROR, 0, 0, true},
        {rzpNullAudioDevice::FAULT_ERROR, 3, 3, true},
        {rzpNullAudioDevice::FAULT_STALL, 5, 5, false},
        {rzpNullAudioDevice::FAULT_STALL, 100, 10, false},
    };
    // Each case asks for 16 frames in two steps from a 10-frame buffer. An error or stall at frame
    // 0, 3 or 5 cuts playback there, and a stall at frame 100 is never reached, so all 10 frames
    // play.
    for (const Case& c : cases) {
        ManualVoice mv(1, 8000);
        std::vector<int16_t> a = ramp(10, 1, 1);
        mv.device.inject_fault(c.fault, c.after);
        mv.voice->submit(a.data(), 20, 0);
        mv.voice->start();
        mv.device.step(8);
        mv.device.step(8);
        EXPECT_EQ(mv.voice->frames_consumed(), static_cast<uint64_t>(c.played)) << c.after;
        EXPECT_EQ(mv.voice->has_failed(), c.failed);
        if (c.failed) {
            // Once the voice has failed, waiting reports the failure instead of blocking, and
            // further submits are refused.
            EXPECT_EQ(mv.voice->wait_buffer_end(1000), rzpAudioVoice::WAIT_FAILED);
            EXPECT_FALSE(mv.voice->submit(a.data(), 20, 0));
            char error[256];
            mv.voice->get_error(error, sizeof error);
            EXPECT_STREQ(error, "null audio device: injected error");
        }
        // The next voice plays: the fault struck once.
        rzpAudioVoice* next = mv.device.create_voice(1, 8000);
        ASSERT_NE(next, nullptr);
        next->submit(a.data(), 20, 0);
        next->start();
        mv.device.step(10);
        EXPECT_EQ(next->frames_consumed(), 10u);
        mv.device.destroy_voice(next);
    }
}

TEST(NullAudioDevice, OpenAndStartFaultsRefuseTheNextVoiceOnly) {
    rzpNullAudioDevice device(true);
    // This fault has no frame argument; it makes only the next create_voice fail.
    device.inject_fault(rzpNullAudioDevice::FAULT_OPEN);
    EXPECT_EQ(device.create_voice(2, 44100), nullptr);
    rzpAudioVoice* v = device.create_voice(2, 44100);
    ASSERT_NE(v, nullptr);
    device.inject_fault(rzpNullAudioDevice::FAULT_START);
    // The start fault makes start() fail and leaves the voice in the failed state.
    EXPECT_FALSE(v->start());
    EXPECT_TRUE(v->has_failed());
    device.destroy_voice(v);
    v = device.create_voice(2, 44100);
    EXPECT_TRUE(v->start());
    device.destroy_voice(v);
}

TEST(NullAudioDevice, KeepsCountingAfterItsVoicesAreGone) {
    rzpNullAudioDevice device(true);
    std::vector<int16_t> a = ramp(4, 2, 0);
    for (int i = 0; i < 3; i++) {
        rzpAudioVoice* v = device.create_voice(2, 44100);
        // Each voice submits the same 4-frame buffer twice, so 6 submits in all, with end of
        // stream only on the last voice's first buffer.
        v->submit(a.data(), 16, i == 2 ? rzpAudioVoice::SUBMIT_END_OF_STREAM : 0);
        v->submit(a.data(), 16, 0);
        v->start();
        // Four frames end only the first buffer of each voice, giving 3 ends in all. Each second
        // submit came while the same pointer was still queued, giving 3 resubmits.
        device.step(4);
        device.destroy_voice(v);
    }
    const rzpAudioCounters c = device.get_counters();
    EXPECT_EQ(c.submits, 6u);
    EXPECT_EQ(c.end_of_stream_flags, 1u);
    EXPECT_EQ(c.buffers_ended, 3u);
    EXPECT_EQ(c.resubmits_while_queued, 3u);
    EXPECT_EQ(c.most_queued, 2);
    // Six submits have already happened, so a zero timeout succeeds; a seventh never comes, so
    // this wait times out after 10 ms.
    EXPECT_TRUE(device.wait_submits(6, 0));
    EXPECT_FALSE(device.wait_submits(7, 10));
}

TEST(NullAudioDevice, InRealTimeUsesBuffersAtTheVoiceRate) {
    rzpNullAudioDevice device(false);
    EXPECT_FALSE(device.is_manual());
    EXPECT_EQ(device.step(100), 0) << "stepping by hand is for the manual mode";
    rzpAudioVoice* v = device.create_voice(2, 44100);
    // 441 frames at 44100 Hz is 10 ms, and 441 * 4 bytes submits the whole buffer.
    std::vector<int16_t> a = ramp(441, 2, 0); // 10 ms
    for (int i = 0; i < 4; i++)
        v->submit(a.data(), 441 * 4, 0);
    v->start();
    EXPECT_TRUE(device.wait_buffers_ended(4, 5000));
    EXPECT_EQ(v->queued(), 0);
    device.destroy_voice(v);
}

// A sound server's start: what fills its prebuffer is taken at once, then nothing is even asked
// for until its sink starts; after that the voice plays at its rate.
TEST(NullAudioDevice, ASlowStartTakesItsFirstFramesThenAsksForNothingUntilThePauseEnds) {
    rzpNullAudioDevice device(false);
    // Per the comment above, the first 300 frames are taken at once, then nothing is asked for
    // during a 1000 ms pause.
    device.inject_slow_start(300, 1000);
    rzpAudioVoice* v = device.create_voice(2, 44100);
    std::vector<int16_t> a = ramp(4410, 2, 0);
    v->submit(a.data(), 4410 * 4, 0);
    const auto t0 = std::chrono::steady_clock::now();
    v->start();
    ASSERT_TRUE(rztest::eventually([&] { return v->frames_asked() >= 300; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The exact counts are checked only while the test is clearly inside the pause; a slow machine
    // that reaches 900 ms skips them rather than failing.
    if (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(900)) {
        EXPECT_EQ(v->frames_asked(), 300u);
        EXPECT_EQ(v->frames_consumed(), 300u);
    }
    EXPECT_TRUE(device.wait_buffers_ended(1, 5000));
    // The 4410-frame buffer is 100 ms at 44100 Hz, so it can end only after the pause.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    device.destroy_voice(v);

    // Once: the next voice starts at its rate at once.
    v = device.create_voice(2, 44100);
    v->submit(a.data(), 4410 * 4, 0);
    v->start();
    // The device-wide count is already 1 from the first voice. A 900 ms limit is shorter than the
    // pause, so this passes only if the slow start does not strike again.
    EXPECT_TRUE(device.wait_buffers_ended(2, 900));
    device.destroy_voice(v);
}

// What the process writes to its standard error meanwhile.
class StderrCapture {
  public:
    explicit StderrCapture(const std::string& file) : file_(file) {
        // Flushing first sends output that is already buffered to the old target instead of the
        // capture file.
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After this, descriptor 2 writes to the file, and the extra descriptor is closed because
        // 2 already holds it.
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { stop(); }
    // Restores stderr only once because saved_ becomes -1, so the destructor's call is harmless
    // after an explicit stop. It reads the file back each time it is called.
    std::string stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(file_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string file_;
    int saved_ = -1;
};

// A machine without a sound card, as alsa-lib's standard configuration meets it: the default
// device names a card that is not there. alsa-lib prints each step of that failure (sixteen
// lines a start); the probe keeps them to itself and says why it uses no device.
TEST(AudioDeviceChoice, AProbeThatFindsNoDevicePrintsNothingAndSaysWhy) {
    rztest::TempDir dir;
    rztest::write_alsa_config_without_card((dir / "alsa.conf").string());
    const rztest::ScopedEnv config("ALSA_CONFIG_PATH", (dir / "alsa.conf").c_str());
    struct Case {
        const char* wanted;
        const char* why_starts;
        const char* why_holds;
    } cases[] = {
        {"alsa", "alsa: ", "rz_no_card"},
        {"null", "", ""},
        {"speakers", "RZ_AUDIO names no audio device: speakers", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        const rztest::ScopedEnv audio("RZ_AUDIO", c.wanted);
        StderrCapture printed((dir / "stderr").string());
        // It starts as "unset" so that each case shows the function wrote the reason, even when
        // the reason is empty.
        char why[512] = "unset";
        rzpAudioDevice* d = rzp_audio_open_device(why, sizeof why);
        EXPECT_EQ(printed.stop(), "");
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->get_name(), "null");
        delete d;
        // rfind with position 0 tests for a prefix, and an empty prefix always matches. For the
        // same reason an empty why_holds always passes the check below, so the empty case is
        // checked exactly afterwards.
        EXPECT_EQ(std::string(why).rfind(c.why_starts, 0), 0u) << why;
        EXPECT_NE(std::string(why).find(c.why_holds), std::string::npos) << why;
        if (!c.why_starts[0]) {
            EXPECT_STREQ(why, "");
        }
    }
}

TEST(AudioDeviceChoice, TheEnvironmentCanAskForTheNullDevice) {
    const char* old = std::getenv("RZ_AUDIO");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("RZ_AUDIO", "null", 1);
    rzpAudioDevice* d = rzp_audio_open_device();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->get_name(), "null");
    delete d;
    // Puts RZ_AUDIO back exactly as it was, including unset, so the other tests see the outside
    // environment.
    if (old)
        setenv("RZ_AUDIO", saved.c_str(), 1);
    else
        unsetenv("RZ_AUDIO");
}

} // namespace
