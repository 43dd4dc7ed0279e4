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

namespace {

// A file of the given bytes in the test's temporary folder, removed at the end.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::vector<uint8_t>& bytes) {
        static int serial = 0;
        path = std::filesystem::temp_directory_path() /
               ("rzinfo_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun run(std::vector<std::string> args) {
    std::vector<const char*> argv = {"rzinfo"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    ToolRun r;
    r.status = rzinfo_run(static_cast<int>(argv.size()), argv.data(), &r.out, &r.err);
    return r;
}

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
    EXPECT_EQ(r.out.find("       0 u1   tuning"), std::string::npos);

    const ToolRun listed = run({"--events", f.path.string()});
    EXPECT_EQ(listed.status, 0);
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
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        std::vector<std::string> args = c.options;
        args.push_back(f.path.string());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(has_line(r.out, c.result)) << r.out;
        EXPECT_EQ(r.out.find("units:"), std::string::npos);
    }
    const ToolRun missing = run({"/nonexistent/song.rzkop"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
}

TEST(Rzinfo, CountsEventsOfUnitsTheSongDoesNotHave) {
    rztest::ProjectBuilder p = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ToolRun r = run({c.path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("version:"), std::string::npos) << r.out;
    }
    ::close(writer);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Files that claim much in a few bytes on disk: a song of 64 million events is refused as the
// composer refuses it, before its pool is made, in either mode; a comment of 100 MB is cut to
// the song's maximum, so that the description stays a few hundred kilobytes.
TEST(Rzinfo, SongsThatClaimMuchAreRefusedOrShownBounded) {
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
    for (const uint32_t v : {4 * events + 4, events})
        for (int i = 0; i < 4; i++)
            head.push_back(static_cast<uint8_t>(v >> (8 * i)));
    const auto song_of_events = sparse(head, int64_t{4} * events, {});
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--edit"}}) {
        std::vector<std::string> args = options;
        args.push_back(song_of_events->path.string());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(has_line(r.out, "result: 23 event full")) << r.out;
    }

    rztest::ProjectBuilder commented = rztest::ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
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
