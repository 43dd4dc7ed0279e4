#include "pulse_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace rztest {

namespace {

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

// Starts the program with our environment and the settings given over it; its standard output
// goes to out_file (or nowhere), its errors nowhere. -1 when it could not start.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& out_file,
            const std::vector<std::string>& env = {}) {
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_texts;
    for (char** e = environ; e && *e; ++e) {
        bool replaced = false;
        for (const std::string& s : env)
            replaced = replaced || std::strncmp(*e, s.c_str(), s.find('=') + 1) == 0;
        if (!replaced) env_texts.push_back(*e);
    }
    env_texts.insert(env_texts.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : env_texts)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string out = out_file.empty() ? "/dev/null" : out_file;
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return r == 0 ? pid : -1;
}

// Asks the child to end, kills it after a while, and reaps it.
void end_child(pid_t pid, int signal_first) {
    if (pid <= 0) return;
    kill(pid, signal_first);
    for (int i = 0; i < 500; i++) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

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

bool PulseRecorder::start(const std::string& file) {
    if (pid_ > 0) return false;
    path_ = file;
    const std::string parec = find_program("parec");
    if (parec.empty()) return false;
    pid_ = spawn(parec,
                 {"--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20",
                  "--device=@DEFAULT_MONITOR@"},
                 file);
    return pid_ > 0;
}

int64_t PulseRecorder::frames() const {
    struct stat st;
    return stat(path_.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) / 4 : 0;
}

bool PulseRecorder::wait_flowing() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int64_t last = frames();
    int growing = 0;
    while (std::chrono::steady_clock::now() < until && growing < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const int64_t now = frames();
        growing = now > last ? growing + 1 : 0;
        last = now;
    }
    return growing >= 5;
}

bool PulseRecorder::wait_frames(int64_t count, int timeout_ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (frames() < count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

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

std::vector<int16_t> PulseRecorder::stop() {
    if (pid_ > 0) {
        // parec writes out what it holds on an interrupt.
        end_child(pid_, SIGINT);
        pid_ = -1;
    }
    return path_.empty() ? std::vector<int16_t>() : samples();
}

PulseServer::PulseServer() {
    skip_ = pulse_missing({"pulseaudio", "parec"});
    if (!skip_.empty()) return;
    if (dir_.path.empty()) {
        skip_ = "no temporary folder for the sound server";
        return;
    }
    const std::string dir = dir_.str();
    const std::string socket_path = dir + "/native";
    pid_ = spawn(find_program("pulseaudio"),
                 {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                  "--log-target=file:" + dir + "/log", "-L",
                  "module-native-protocol-unix socket=" + socket_path + " auth-anonymous=1", "-L",
                  "module-null-sink sink_name=rz_null format=s16le rate=44100 channels=2"},
                 "", {"XDG_RUNTIME_DIR=" + dir, "HOME=" + dir});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && !accepts(socket_path)) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid_ <= 0 || !accepts(socket_path)) {
        end_child(pid_, SIGTERM);
        pid_ = -1;
        std::ifstream log(dir + "/log");
        std::string text(std::istreambuf_iterator<char>(log), {});
        skip_ = "the PulseAudio server did not start: " + text.substr(0, 400);
        return;
    }
    server_name_ = std::make_unique<ScopedEnv>("PULSE_SERVER", ("unix:" + socket_path).c_str());
}

PulseServer::~PulseServer() {
    server_name_.reset();
    end_child(pid_, SIGTERM);
}

void write_alsa_config_without_card(const std::string& file) {
    std::ofstream(file) << "ctl.!default { type hw card { @func card_inum card \"rz_no_card\" } }\n"
                           "pcm.!default { type hw card { @func card_inum card \"rz_no_card\" } }\n";
}

int64_t sounding_frames(const std::vector<int16_t>& stereo) {
    int64_t n = 0;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2)
        n += (stereo[i] != 0 || stereo[i + 1] != 0) ? 1 : 0;
    return n;
}

} // namespace rztest
