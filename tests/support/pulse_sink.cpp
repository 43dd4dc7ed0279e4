/*
 * Starts a PulseAudio server of the test's own, listening on a unix socket in a temporary folder
 * with one null sink, and records that sink's monitor through parec into a raw file whose size is
 * the measure of what was heard. The PulseServer constructor must finish, and set PULSE_SERVER,
 * before a PulseRecorder starts, so that parec reaches this server. The recorder's readers only
 * look at the file: frames() divides its size by 4 (two channels of 16 bits), and samples(),
 * HeardFrames and the wait helpers all build on that.
 */
#include "pulse_sink.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace rztest {

namespace {

// Walks PATH entry by entry and answers the first executable match, or "" when there is none;
// empty entries are skipped, so "/a::/b" tries only /a/name and /b/name. Without PATH it searches
// /usr/bin and /bin.
std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= all.size()) {
        const size_t end = all.find(':', at);
        const std::string dir = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!dir.empty()) {
            const std::string full = dir + "/" + name;
            if (access(full.c_str(), X_OK) == 0) return full;
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

// True only once something listens on the socket. A path that does not fit sun_path with its
// terminating zero answers false without trying.
bool accepts(const std::string& socket_path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

} // namespace

// Under ThreadSanitizer the programs are not looked for at all; otherwise the reason names the
// first program PATH lacks.
std::string pulse_missing(const std::vector<std::string>& programs) {
#if defined(__SANITIZE_THREAD__)
    (void)programs;
    return "libpulse is not built for ThreadSanitizer";
#else
    for (const std::string& p : programs)
        if (find_program(p).empty()) return p + " is missing (tools/setup.sh installs it)";
    return "";
#endif
}

// A recorder starts once: path_ stays set afterwards, so a second start is refused. parec's format
// and rate match the null sink's, so the file is plain frames with no header.
bool PulseRecorder::start(const std::string& file) {
    if (!path_.empty()) return false;
    const std::string parec = find_program("parec");
    if (parec.empty()) return false;
    path_ = file;
    return parec_.start(parec,
                        {"--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20",
                         "--device=@DEFAULT_MONITOR@"},
                        {}, file);
}

// Zero while parec has not yet created the file.
int64_t PulseRecorder::frames() const {
    struct stat st;
    return stat(path_.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) / 4 : 0;
}

// first holds the first count above zero; for example, a first reading of 3000 frames gives true
// once the file reaches 14025 frames (3000 + 11025).
bool PulseRecorder::wait_flowing() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int64_t first = 0;
    for (;;) {
        const int64_t now = frames();
        if (first == 0) first = now;
        if (first > 0 && now >= first + 44100 / 4) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Polls every 10 ms; false once timeout_ms pass with fewer frames than count.
bool PulseRecorder::wait_frames(int64_t count, int timeout_ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (frames() < count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The frame count is read after the file is opened, and the end is clamped to it. For example,
// from 100 to 150 reads 100 samples starting at byte 400; a shorter read trims the result to what
// arrived.
std::vector<int16_t> PulseRecorder::samples(int64_t from, int64_t to) const {
    std::ifstream f(path_, std::ios::binary);
    const int64_t have = frames();
    if (to < 0 || to > have) to = have;
    if (from < 0) from = 0;
    if (!f || from >= to) return {};
    std::vector<int16_t> s(static_cast<size_t>(to - from) * 2);
    f.seekg(from * 4);
    f.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
    s.resize(static_cast<size_t>(f.gcount()) / 2);
    return s;
}

// With no recording started, path_ is empty and the answer is empty.
std::vector<int16_t> PulseRecorder::stop() {
    // parec writes out what it holds when it is asked to end.
    parec_.end();
    return path_.empty() ? std::vector<int16_t>() : samples();
}

// skip_ is set at each early return, so suspend_sink and stream_buffer_usec refuse to run later.
PulseServer::PulseServer() {
    skip_ = pulse_missing({"pulseaudio", "parec"});
    if (!skip_.empty()) return;
    if (dir_.path.empty()) {
        skip_ = "no temporary folder for the sound server";
        return;
    }
    const std::string dir = dir_.str();
    const std::string socket_path = dir + "/native";
    const bool started =
        server_.start(find_program("pulseaudio"),
                      // No load limiter, which ends a server it judges too busy: these run
                      // beside other tests and must stay up for the whole test.
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--no-cpu-limit",
                       "--log-target=file:" + dir + "/log", "--log-level=info", "--log-time=1", "-L",
                       "module-native-protocol-unix socket=" + socket_path + " auth-anonymous=1", "-L",
                       "module-null-sink sink_name=rz_null format=s16le rate=44100 channels=2"},
                      {"XDG_RUNTIME_DIR=" + dir, "HOME=" + dir}, "/dev/null");
    // Polls every 20 ms for up to 10 s, and stops early if the server process dies.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (started && server_.running() && !accepts(socket_path) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Both checks run again, so a server that died, or never listened before the deadline, is
    // ended, and its reason carries the first 400 characters of its log.
    if (!server_.running() || !accepts(socket_path)) {
        server_.end();
        skip_ = "the PulseAudio server did not start: " + log_text().substr(0, 400);
        return;
    }
    // PULSE_SERVER is set only after the socket accepts, so clients started later reach a server
    // that is ready.
    server_name_ = std::make_unique<ScopedEnv>("PULSE_SERVER", ("unix:" + socket_path).c_str());
}

// The PULSE_SERVER setting goes first, before the server it names ends.
PulseServer::~PulseServer() {
    server_name_.reset();
    server_.end();
}

// Both the control and the PCM default point at a card named rz_no_card.
void write_alsa_config_without_card(const std::string& file) {
    std::ofstream(file) << "ctl.!default { type hw card { @func card_inum card \"rz_no_card\" } }\n"
                           "pcm.!default { type hw card { @func card_inum card \"rz_no_card\" } }\n";
}

// Reads from at_ to the end of the file and moves at_ past what it read, so each frame is counted
// once. The answer is the running total since the frame given at construction.
int64_t HeardFrames::operator()() {
    const std::vector<int16_t> s = rec_.samples(at_);
    at_ += static_cast<int64_t>(s.size() / 2);
    sounding_ += sounding_frames(s);
    return sounding_;
}

// Walks the samples as left/right pairs; an odd sample left over at the end is ignored.
int64_t sounding_frames(const std::vector<int16_t>& stereo) {
    int64_t n = 0;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2)
        n += (stereo[i] != 0 || stereo[i + 1] != 0) ? 1 : 0;
    return n;
}

std::string PulseServer::log_text() const {
    std::ifstream log(dir_.path / "log");
    return std::string(std::istreambuf_iterator<char>(log), {});
}

std::string PulseServer::log_tail(size_t max_chars) const {
    const std::string text = log_text();
    return text.size() > max_chars ? text.substr(text.size() - max_chars) : text;
}

// A signal is checked before the exit code, since a killed server has no meaningful exit code.
std::string PulseServer::state() {
    if (server_.running()) return "running";
    if (server_.end_signal()) return "killed by signal " + std::to_string(server_.end_signal());
    return "ended with exit code " + std::to_string(server_.exit_code());
}

// rz_null is the null sink the constructor loaded; success needs pactl to finish within 10 s with
// exit code 0.
bool PulseServer::suspend_sink(bool suspend) {
    const std::string pactl = find_program("pactl");
    if (!skip_.empty() || pactl.empty()) return false;
    ChildProcess p;
    return p.start(pactl, {"suspend-sink", "rz_null", suspend ? "1" : "0"}) && p.wait_for_finished(10000) &&
           p.exit_code() == 0;
}

// pactl's listing goes to a file in the server's folder. The first "Buffer Latency: " label
// belongs to the first sink input listed, and strtoll reads the number that follows it.
int64_t PulseServer::stream_buffer_usec() {
    const std::string pactl = find_program("pactl");
    if (!skip_.empty() || pactl.empty()) return -1;
    const std::string out = (dir_.path / "sink-inputs.txt").string();
    ChildProcess p;
    if (!p.start(pactl, {"list", "sink-inputs"}, {}, out) || !p.wait_for_finished(10000) ||
        p.exit_code() != 0)
        return -1;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string label = "Buffer Latency: ";
    const size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    return std::strtoll(text.c_str() + at + label.size(), nullptr, 10);
}

} // namespace rztest
