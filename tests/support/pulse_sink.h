// Real sound for the tests: a PulseAudio server of the test's own with one null sink in the
// stream's format (16-bit stereo, 44100 Hz, full volume), so that tests running side by side
// never hear one another, and parec recording a sink's monitor into a file. And a sound system
// with no card at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../framework/temp_dir.h"
#include "child_process.h"
#include "scoped_env.h"

namespace rztest {

// Why real sound cannot be tested here, empty when it can: a program missing, or a build for
// ThreadSanitizer (libpulse is not built for it and shows races inside itself).
std::string pulse_missing(const std::vector<std::string>& programs);

// parec writing the default sink's monitor (or the sink of the server named by PULSE_SERVER),
// raw 16-bit stereo at 44100 Hz, into a file.
class PulseRecorder {
  public:
    PulseRecorder() = default;
    ~PulseRecorder() { stop(); }
    PulseRecorder(const PulseRecorder&) = delete;
    PulseRecorder& operator=(const PulseRecorder&) = delete;

    bool start(const std::string& file);
    // A null sink left idle sleeps for up to seconds before it serves a new client: waits until
    // the monitor delivers steadily, a quarter of a second of the sink's frames past the first
    // it delivered. The measure is the sink's frames, not the clock's: parec, starved on a busy
    // machine, writes what it was given late and in bursts.
    bool wait_flowing() const;
    // Frames recorded so far.
    int64_t frames() const;
    // Waits until at least this many frames have been recorded.
    bool wait_frames(int64_t count, int timeout_ms) const;
    // The recorded samples of frames [from, to) (to -1: all there are), the recording going on.
    std::vector<int16_t> samples(int64_t from = 0, int64_t to = -1) const;
    // Ends the recording; answers everything recorded.
    std::vector<int16_t> stop();

  private:
    ChildProcess parec_;
    std::string path_;
};

// The sounding frames a recording holds from a frame on, each frame read once however often it
// is asked: what a test waits on while the program under test plays. A busy machine delays what
// reaches the sink and parec's file by an unknown part of a second, and a starved server drops
// what came too late: what a sound means to a test is heard frames, waited for on the clock.
class HeardFrames {
  public:
    HeardFrames(const PulseRecorder& rec, int64_t from) : rec_(rec), at_(from) {}
    int64_t operator()();

  private:
    const PulseRecorder& rec_;
    int64_t at_;
    int64_t sounding_ = 0;
};

// A private PulseAudio server; while it runs, PULSE_SERVER of this process (and of the
// programs it starts) names it.
class PulseServer {
  public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Empty when the server runs; else why a real-sound test must be skipped.
    const std::string& skip_reason() const { return skip_; }
    // Suspends the server's sink, as a desktop does, or lets it run again (pactl); false when
    // pactl is missing or failed.
    bool suspend_sink(bool suspend);
    // How much of its first playback stream's sound the server holds (pactl's buffer latency),
    // in microseconds; -1 while it has no stream or pactl fails.
    int64_t stream_buffer_usec();
    // The end of the server's log, to say what it refused when a test fails.
    std::string log_tail(size_t max_chars = 3000) const;
    // "running", or how the server ended: a server killed outright leaves no word in its log.
    std::string state();

  private:
    std::string log_text() const;

    TempDir dir_;
    ChildProcess server_;
    std::string skip_;
    std::unique_ptr<ScopedEnv> server_name_;
};

// Writes an alsa-lib configuration (for ALSA_CONFIG_PATH) whose default device names a card
// that is not there, as the standard configuration meets a machine without a sound card.
void write_alsa_config_without_card(const std::string& file);

// Frames in which some channel is not zero.
int64_t sounding_frames(const std::vector<int16_t>& stereo);

} // namespace rztest
