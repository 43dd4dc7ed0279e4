/*
 * Tests the rzinfo tool by calling rzinfo_run in-process on song files written to the temporary
 * folder, then checking its exit status, the lines of its standard output and the exact text of
 * its errors. TempFile owns one such file for a test's scope, run builds the argument vector and
 * gathers status, out and err into a ToolRun, and has_line looks for one whole output line. The
 * tests cover a described project, refusals that answer 1 with the engine's result code, usage
 * errors that answer 2, inputs that are not regular song files, files that declare far more than
 * they hold, and woices that read but cannot be prepared, which rzrender_run must refuse in the
 * same way.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "project_builder.h"
#include "project_fixtures.h"
#include "rzinfo.h"
#include "rzrender.h"

namespace {

// A file of the given bytes in the test's temporary folder, removed at the end.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::vector<uint8_t>& bytes) {
        // The counter keeps names apart within one process and the pid keeps them apart across
        // test processes running at once, e.g. rzinfo_test_<pid>_0 and then rzinfo_test_<pid>_1.
        static int serial = 0;
        path = std::filesystem::temp_directory_path() /
               ("rzinfo_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        // The stream closes when the constructor returns, so the bytes are on disk before any run
        // reads the path.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        // The error_code overload keeps the destructor from throwing when the file is already
        // gone.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

struct ToolRun {
    int status;
    std::string out, err;
};

// argv points into args, which lives for the whole call; argv[0] is the program name, as a real
// command line has, and the count is passed without a trailing null.
ToolRun run(std::vector<std::string> args) {
    std::vector<const char*> argv = {"rzinfo"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    ToolRun r;
    r.status = rzinfo_run(static_cast<int>(argv.size()), argv.data(), &r.out, &r.err);
    return r;
}

// The text must be followed by a newline, so "units: 2" does not match an output that reads
// "units: 20".
bool has_line(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

} // namespace

TEST(Rzinfo, DescribesAThirdGenerationProject) {
    TempFile f(rztest::x3x_project(true).bytes);
    const ToolRun r = run({f.path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"version: RZKALIDOR-060115 (generation 3 project)", "program version: 258", "mode: play",
          "result: 0 OK", "master: 4 beats of 480 clocks, tempo 140.000, 2 measures, repeat 1, last 0",
          "name: (none)", "units: 2", "   0 \"no name\"", "woices: 2", "   0 pcm \"voice_00\", 1 voice",
          "   1 voice \"voice_01\", 1 voice", "delays: 0", "overdrives: 0", "events: 11", "  on         3",
          "  key        3", "  voice_no   2", "  tuning     1", "events with unit >= unit count: 0"})
        EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
    // The summary counts events but lists none of them; the tuning event of unit 1 at clock 0
    // appears only with --events.
    EXPECT_EQ(r.out.find("       0 u1   tuning"), std::string::npos);

    const ToolRun listed = run({"--events", f.path.string()});
    EXPECT_EQ(listed.status, 0);
    // With --events each event is listed as its clock, unit, kind and value.
    EXPECT_TRUE(has_line(listed.out, "           0 u1   tuning     0.500000")) << listed.out;
    EXPECT_TRUE(has_line(listed.out, "         960 u0   key        26112")) << listed.out;
}

TEST(Rzinfo, RefusedFilesAnswerOneWithTheEngineCode) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::string> options;
        const char* result;
    } cases[] = {
        {rztest::ProjectBuilder::project(5).tag("antiOPER").end().bytes(), {}, "result: 4 anti operation"},
        {rztest::empty_project(true), {"--edit"}, "result: 5 deny beatclock"},
        {rztest::ProjectBuilder::with_code("NOT-A-SONG-FILE!", false).bytes(), {}, "result: 10 fmt unknown "},
        {{'R', 'Z'}, {}, "result: 7 desc r"},
    };
    // Each case must answer 1, print its result line, and stop before the unit summary.
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        std::vector<std::string> args = c.options;
        args.push_back(f.path.string());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(has_line(r.out, c.result)) << r.out;
        EXPECT_EQ(r.out.find("units:"), std::string::npos);
    }
    // A path that cannot be opened reports on err rather than as a result line.
    const ToolRun missing = run({"/nonexistent/song.rzkop"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
}

TEST(Rzinfo, CountsEventsOfUnitsTheSongDoesNotHave) {
    rztest::ProjectBuilder p = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    // With num_unit(1), two of these three events are expected to count as naming a unit the song
    // lacks.
    p.event_v5({{0, 0, 2, 0x6000}, {0, 9, 2, 0x6000}, {10, 9, 1, 100}}).num_unit(1).end();
    TempFile f(p.bytes());
    const ToolRun r = run({f.path.string(), "--edit"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has_line(r.out, "mode: edit (fixed pool)"));
    EXPECT_TRUE(has_line(r.out, "events with unit >= unit count: 2")) << r.out;
}

TEST(Rzinfo, UsageErrorsAnswerTwo) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--edit"}, {"a.rzkop", "b.rzkop"}, {"--verbose", "a.rzkop"}}) {
        // The four cases are no file, an option with no file, two files, and an unknown option.
        // Each must answer 2 with the usage on err and nothing on out.
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: rzinfo FILE [--edit] [--events]"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(Rzinfo, InputsThatAreNoSongFileSayWhatTheyAre) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rzinfo_inputs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string empty = (dir / "empty.rzkop").string();
    std::ofstream(empty).close();
    const std::string fifo = (dir / "pipe.rzkop").string();
    // A named pipe stands for an input that is not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The pipe has a writer, so that an open that waited for one would not hang the test.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const auto not_regular = [](const std::string& p) {
        return "rzinfo: " + p + " is not a regular file (a pipe or a device): save it to a file first\n";
    };
    struct Case {
        std::string path;
        std::string err;
    } cases[] = {
        {fifo, not_regular(fifo)},
        // A device is refused before it is opened for reading, not read as an empty file.
        {"/dev/zero", not_regular("/dev/zero")},
        {empty, "rzinfo: " + empty + " is empty\n"},
        {dir.string(), "rzinfo: " + dir.string() + " is a folder\n"},
        {"", "rzinfo: the path is empty: name a song file\n"},
        {(dir / "missing.rzkop").string(),
         "rzinfo: cannot open " + (dir / "missing.rzkop").string() + ": No such file or directory\n"},
    };
    // The whole error text is compared, and no description may begin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ToolRun r = run({c.path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("version:"), std::string::npos) << r.out;
    }
    ::close(writer);
    std::error_code ec;
    // remove_all takes the folder, the pipe and the empty file together.
    std::filesystem::remove_all(dir, ec);
}

// Files that claim much in a few bytes on disk: a song of 64 million events is refused as the
// composer refuses it, before its pool is made, in either mode; a comment of 100 MB is cut to
// the song's maximum, so that the description stays a few hundred kilobytes.
TEST(Rzinfo, SongsThatClaimMuchAreRefusedOrShownBounded) {
    // The head is written, the file is grown with zeros by resize_file, and the tail is appended
    // after them. The file therefore has the full declared length while holding little data, and
    // the unique_ptr keeps it until the test ends.
    auto sparse = [](const std::vector<uint8_t>& head, int64_t zeros, const std::vector<uint8_t>& tail) {
        auto f = std::make_unique<TempFile>(head);
        std::filesystem::resize_file(f->path, head.size() + static_cast<uint64_t>(zeros));
        std::ofstream out(f->path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
        return f;
    };
    const uint32_t events = 64000000;
    rztest::ProjectBuilder many = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    many.tag("Event V5");
    std::vector<uint8_t> head = many.bytes();
    // The event chunk's size and then its event count are written as little-endian 32-bit values:
    // 4 * 64000000 + 4 = 256000004, then 64000000.
    for (const uint32_t v : {4 * events + 4, events})
        for (int i = 0; i < 4; i++)
            head.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // The zeros after the head take the chunk's 256000000 bytes of events, so the size the chunk
    // declares fits inside the file.
    const auto song_of_events = sparse(head, int64_t{4} * events, {});
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--edit"}}) {
        std::vector<std::string> args = options;
        args.push_back(song_of_events->path.string());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1) << r.out;
        // The engine's event-full result is expected before any pool is made, in both modes.
        EXPECT_TRUE(has_line(r.out, "result: 23 event full")) << r.out;
    }

    rztest::ProjectBuilder commented = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    // The comment chunk declares 100000000 bytes of text; the sparse call below supplies them as
    // zeros.
    const std::vector<uint8_t> comment_head = commented.text_chunk("textCOMM", 100000000, "").bytes();
    const std::vector<uint8_t> tail =
        rztest::ProjectBuilder::with_code("0123456789abcdef", false).num_unit(1).end().bytes();
    const auto song_commented =
        sparse(comment_head, 100000000, std::vector<uint8_t>(tail.begin() + 16, tail.end()));
    const ToolRun r = run({song_commented->path.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has_line(r.out, "units: 1")) << "the chunks behind the comment are read";
    // Each byte shown as at most four characters.
    EXPECT_LT(r.out.size(), size_t{4} * 65536 + 4096);
}

// A song that reads but whose voices cannot be prepared is one no program can play: rzinfo
// prepares it as rzrender does, says which voice fails and why, and answers 1 where rzrender
// refuses it; a song whose voices prepare answers 0 in both.
TEST(Rzinfo, ASongWhoseVoicesCannotBePreparedIsRefusedAsRzrenderRefusesIt) {
    // One sine layer serves every noise row, so only the sample count differs between them.
    rztest::NoiseLayer sine;
    sine.envelope = {{0, 100}};
    sine.main.type = 1;
    sine.main.freq10 = 4410;
    sine.main.volume10 = 1000;
    // Builds a song of one PCM woice named "w" whose data, channels and bits vary per row.
    const auto pcm = [](uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data) {
        return rztest::ProjectBuilder::project(5)
            .master_v5(480, 4, 120.0f)
            .mate_pcm(0x4500, 0, channels, bits, 44100, 1.0f, data)
            .assi_woice(0, "w")
            .num_unit(1)
            .end()
            .bytes();
    };
    const auto noise = [&](int32_t samples) {
        return rztest::ProjectBuilder::project(5)
            .master_v5(480, 4, 120.0f)
            .mate_rzn(0x4500, 0, 1.0f, rztest::noise_file(samples, {sine}))
            .assi_woice(0, "w")
            .num_unit(1)
            .end()
            .bytes();
    };
    const struct {
        const char* what;
        std::vector<uint8_t> song;
        const char* why; // empty: the song prepares
    } rows[] = {
        {"a PCM voice of no data", pcm(1, 16, {}), "18 pcm convert "},
        {"a PCM voice of one byte at 16 bits", pcm(1, 16, {7}), "18 pcm convert "},
        {"a PCM voice of three bytes in 16-bit stereo", pcm(2, 16, {1, 2, 3}), "18 pcm convert "},
        {"a noise voice of -1 samples", noise(-1), "20 rzn build "},
        {"a noise voice of the fewest samples a file can say", noise(-2147483647 - 1), "20 rzn build "},
        {"a PCM voice of one frame", pcm(1, 16, {1, 2}), ""},
        {"a PCM voice of one 8-bit frame", pcm(1, 8, {200}), ""},
        {"a noise voice of no samples", noise(0), ""},
        {"a noise voice of 2000 samples", noise(2000), ""},
    };
    // One WAV path serves every rzrender run and is removed after the loop.
    const std::filesystem::path wav =
        std::filesystem::temp_directory_path() / ("rzinfo_prepare_" + std::to_string(::getpid()) + ".wav");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TempFile f(r.song);
        const bool refused = r.why[0] != 0;
        // Preparation must fail or succeed the same way in play and edit modes, after the song
        // itself reads with 0 OK.
        for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--edit"}}) {
            std::vector<std::string> args = options;
            args.push_back(f.path.string());
            const ToolRun info = run(args);
            EXPECT_TRUE(has_line(info.out, "result: 0 OK")) << "the song reads" << info.out;
            EXPECT_TRUE(has_line(info.out, "woices: 1")) << info.out;
            EXPECT_EQ(info.status, refused ? 1 : 0) << info.out << info.err;
            if (refused) {
                // A refused song shows the failing code both on the prepared line and on a line
                // naming the woice.
                EXPECT_TRUE(has_line(info.out, std::string("prepared: ") + r.why)) << info.out;
                EXPECT_TRUE(has_line(info.out, std::string("  woice 0 \"w\": ") + r.why)) << info.out;
                EXPECT_EQ(info.err,
                          "rzinfo: " + f.path.string() + " cannot be played: woice 0 \"w\": " + r.why + "\n");
            } else {
                EXPECT_TRUE(has_line(info.out, "prepared: 0 OK")) << info.out;
                EXPECT_TRUE(info.err.empty()) << info.err;
            }
        }
        // rzrender agrees.
        std::vector<const char*> argv = {"rzrender", f.path.c_str(), "-o", wav.c_str(), "--seconds", "0.01"};
        std::string out, err;
        EXPECT_EQ(rzrender_run(static_cast<int>(argv.size()), argv.data(), &out, &err), refused ? 1 : 0)
            << err;
        if (refused) {
            EXPECT_NE(err.find(r.why), std::string::npos) << err;
        }
    }
    std::error_code ec;
    std::filesystem::remove(wav, ec);
}

// Every woice that cannot be prepared is named, in the song's order; the error names the first.
TEST(Rzinfo, EveryWoiceThatCannotBePreparedIsNamed) {
    rztest::NoiseLayer sine;
    sine.envelope = {{0, 100}};
    sine.main.type = 1;
    sine.main.freq10 = 4410;
    sine.main.volume10 = 1000;
    const std::vector<uint8_t> song = rztest::ProjectBuilder::project(5)
                                          .master_v5(480, 4, 120.0f)
                                          .mate_pcm(0x4500, 0, 1, 16, 44100, 1.0f, {1, 2, 3, 4})
                                          .mate_rzn(0x4500, 0, 1.0f, rztest::noise_file(-1, {sine}))
                                          .mate_pcm(0x4500, 0, 1, 16, 44100, 1.0f, {})
                                          .assi_woice(0, "good")
                                          .assi_woice(1, "short")
                                          .assi_woice(2, "empty")
                                          .end()
                                          .bytes();
    TempFile f(song);
    const ToolRun r = run({f.path.string()});
    EXPECT_EQ(r.status, 1);
    // The output must end with the prepared line, which gives the first failing code, then one
    // line per failing woice in song order. Woice 0 "good" has four bytes of 16-bit mono, two
    // whole frames, so it is not listed.
    const std::string tail = "prepared: 20 rzn build \n  woice 1 \"short\": 20 rzn build \n"
                             "  woice 2 \"empty\": 18 pcm convert \n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    // The error line names only the first woice that fails, here woice 1 rather than woice 2.
    EXPECT_EQ(r.err, "rzinfo: " + f.path.string() + " cannot be played: woice 1 \"short\": 20 rzn build \n");
}
