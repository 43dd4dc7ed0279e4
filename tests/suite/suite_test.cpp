// The suite end to end, as a musician uses it: a noise designed in rzNoise and a voice made in
// rzVoice become a song in rzKalidor, which is saved, played, built to a WAV file and opened
// again. Each program runs in a step process of its own, started as its own tests start it
// (the three share the names of their window procedures and dialogs, so one process cannot
// hold them), handing its files on through the suite's folder. Then the saved and re-saved
// projects list the same events, and the built WAV is rzrender's of the saved project byte for
// byte, sounding in the measures that hold notes and silent in the others. Once on the null
// device and once on a PulseAudio null sink of the suite's own (skipped where PulseAudio is
// missing).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../framework/temp_dir.h"
#include "built_paths.h"
#include "child_process.h"
#include "pulse_sink.h"
#include "rzinfo.h"
#include "suite_song.h"

namespace {

namespace fs = std::filesystem;

struct SuiteDevice {
    const char* name;
    bool real;
};

class SuiteEndToEnd : public testing::TestWithParam<SuiteDevice> {};

// One step: the step program's test, in a process of its own, on the suite's folder.
void run_step(const char* program, const char* test, const fs::path& dir, const char* device) {
    rztest::ChildProcess p;
    std::vector<std::string> env = {std::string(rzsuite::k_folder_env) + "=" + dir.string(),
                                    std::string(rzsuite::k_device_env) + "=" + device};
    // A step on the real device opens the sound server the suite started, as a user's start does.
    if (std::string(device) == "pulse") env.push_back("RZ_AUDIO=pulse");
    ASSERT_TRUE(p.start(program, {"--gtest_brief=1", std::string("--gtest_filter=") + test}, env));
    ASSERT_TRUE(p.wait_for_finished(300000)) << test << " still runs";
    ASSERT_EQ(p.exit_code(), 0) << test << " failed (its output is above)";
}

// rzinfo's event listing of a project, without the line naming the file.
std::string events_listed(const fs::path& project) {
    const std::string path = project.string();
    const char* argv[] = {"rzinfo", path.c_str(), "--events"};
    std::string out, err;
    EXPECT_EQ(rzinfo_run(3, argv, &out, &err), 0) << err;
    std::istringstream in(out);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("file: ", 0) != 0) kept += line + "\n";
    return kept;
}

std::vector<uint8_t> rzrender_of(const fs::path& song, const fs::path& out) {
    rztest::ChildProcess p;
    EXPECT_TRUE(p.start(RZRENDER_EXE,
                        {song.string(), "-o", out.string(), "--channels", std::to_string(rzsuite::k_channels),
                         "--rate", std::to_string(rzsuite::k_rate)}));
    EXPECT_TRUE(p.wait_for_finished(120000));
    EXPECT_EQ(p.exit_code(), 0);
    return rztest::read_bytes(out);
}

// The largest sample of each measure of a 16-bit stereo WAV's data.
std::vector<int> peaks_by_measure(const std::vector<uint8_t>& wav) {
    std::vector<int> peaks(rzsuite::k_measures, 0);
    const int64_t frames = (static_cast<int64_t>(wav.size()) - 44) / (2 * rzsuite::k_channels);
    for (int64_t f = 0; f < frames; f++) {
        const int64_t m = f / rzsuite::k_measure_frames;
        if (m >= rzsuite::k_measures) break;
        for (int ch = 0; ch < rzsuite::k_channels; ch++) {
            const size_t at = static_cast<size_t>(44 + (f * rzsuite::k_channels + ch) * 2);
            const int v = static_cast<int16_t>(wav[at] | wav[at + 1] << 8);
            peaks[static_cast<size_t>(m)] = std::max(peaks[static_cast<size_t>(m)], v < 0 ? -v : v);
        }
    }
    return peaks;
}

TEST_P(SuiteEndToEnd, ANoiseAndAVoiceBecomeASongThatIsSavedOpenedAgainAndBuiltAsRzrenderRendersIt) {
    std::unique_ptr<rztest::PulseServer> server;
    if (GetParam().real) {
        server = std::make_unique<rztest::PulseServer>();
        if (!server->skip_reason().empty()) GTEST_SKIP() << server->skip_reason();
    }
    rztest::TempDir dir;
    const char* device = GetParam().name;
    // Steps 1 to 4 in the programs.
    ASSERT_NO_FATAL_FAILURE(run_step(RZ_SUITE_NOISE, "SuiteNoise.*", dir.path, device));
    ASSERT_NO_FATAL_FAILURE(run_step(RZ_SUITE_VOICE, "SuiteVoice.*", dir.path, device));
    ASSERT_NO_FATAL_FAILURE(
        run_step(RZ_SUITE_COMPOSER, "SuiteComposer.ASongOfTheNoiseAndTheVoice*", dir.path, device));
    ASSERT_NO_FATAL_FAILURE(
        run_step(RZ_SUITE_COMPOSER, "SuiteComposer.TheSavedProjectOpens*", dir.path, "null"));

    // Step 4: the project saved again by the fresh composer lists what the first save held.
    const fs::path song = dir.path / rzsuite::k_song_file;
    const std::string listed = events_listed(song);
    EXPECT_NE(listed.find("events: "), std::string::npos) << listed;
    EXPECT_EQ(events_listed(dir.path / rzsuite::k_again_file), listed);

    // Step 5: the built WAV is rzrender's, sounding where the notes were drawn.
    const std::vector<uint8_t> built = rztest::read_bytes(dir.path / rzsuite::k_wav_file);
    const std::vector<uint8_t> want = rzrender_of(song, dir.path / "rzrender.wav");
    ASSERT_EQ(built.size(), 44 + static_cast<size_t>(rzsuite::k_measures * rzsuite::k_measure_frames) *
                                     rzsuite::k_channels * 2)
        << "the whole song at the tempo set";
    EXPECT_TRUE(built == want) << built.size() << " bytes against " << want.size();
    const std::vector<int> peaks = peaks_by_measure(built);
    for (int m = 0; m < rzsuite::k_measures; m++) {
        if (rzsuite::k_measure_holds_note[m])
            EXPECT_GT(peaks[static_cast<size_t>(m)], 1000) << "measure " << m << " holds a note";
        else
            EXPECT_EQ(peaks[static_cast<size_t>(m)], 0) << "measure " << m << " holds none";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, SuiteEndToEnd,
                         testing::Values(SuiteDevice{"null", false}, SuiteDevice{"pulse", true}),
                         [](const testing::TestParamInfo<SuiteDevice>& i) {
                             return std::string(i.param.real ? "RealDevice" : "NullDevice");
                         });

} // namespace
