// The main window's commands: the menu by id, the loop flag, drops, WAV load through the maker's
// selection dialog, saves, and a failed load.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/pulse_pcm.h"
#include "framework/platform/qt/drops.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/ui/device_config.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "design_fixture.h"
#include "noise_designer/design.h"
#include "noise_designer/sound.h"
#include "noise_run.h"
#include "scripted_dialogs.h"
#include "sound/sound_bench.h"

namespace {

namespace fs = std::filesystem;
using rztest::NoiseRun;

// Id of the file list in the maker's selection dialog. The script waits on this list with
// rzp_files_wait until it is filled, then picks a path from it with rzp_dlg_user_pick.
constexpr int kFiles = 1002;

// Returns the path the WAV dialog keeps for its next use, or an empty string when get_path reports
// failure. Tests compare it with the full path of the last sound that loaded, so a refused load
// must leave it alone.
std::u16string remembered() {
    char16_t path[300] = {};
    if (!g_noise.wav_dialog->get_path(path, 300)) return u"";
    return path;
}

// Returns the body sample count of the current sound, or -1 when there is no PCM at all. This
// keeps "never loaded" apart from an empty PCM: a drop whose first file is text yields 0, not -1.
int frames() {
    const rznaPulse_PCM* p = Sound_GetPcm();
    return p ? p->get_body_samples() : -1;
}

// The raw pointers point into the caller's strings. Those strings outlive the call because paths
// is a const reference held by the caller.
void drop(const std::vector<std::u16string>& paths) {
    std::vector<const char16_t*> raw;
    for (const auto& p : paths)
        raw.push_back(p.c_str());
    rzp_drop_simulate(g_noise.window, raw.data(), static_cast<int>(raw.size()));
}

// The check on item 40026 follows loop.bin in the temp folder. With no file the item starts
// unchecked. Each choice flips the check and writes one byte: 1 when checked, 0 when unchecked.
TEST(NoiseCommands, TheLoopItemStartsFromItsFileAndTogglingWritesIt) {
    NoiseRun n;
    const fs::path loop = n.base.temp() / "loop.bin";
    // Each starts at the opposite of what its check expects, so a hook that never ran fails
    // instead of passing by default.
    bool first = true, second = false, third = true;
    std::string after_one, after_two;
    n.in_loop = [&] {
        first = rzp_menu_is_checked(g_noise.menu, 40026);
        rzp_menu_choose(g_noise.menu, 40026);
        second = rzp_menu_is_checked(g_noise.menu, 40026);
        after_one = rztest::read_file(loop);
        rzp_menu_choose(g_noise.menu, 40026);
        third = rzp_menu_is_checked(g_noise.menu, 40026);
        after_two = rztest::read_file(loop);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_FALSE(first) << "no loop.bin: unchecked";
    EXPECT_TRUE(second);
    EXPECT_EQ(after_one, std::string(1, '\1'));
    EXPECT_FALSE(third);
    EXPECT_EQ(after_two, std::string(1, '\0'));

    // Started again with the flag on.
    rztest::write_file(loop, std::string(1, '\1'));
    n.hook_ran = false;
    n.in_loop = [&] {
        first = rzp_menu_is_checked(g_noise.menu, 40026);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    EXPECT_TRUE(first);
}

bool record_mixer(const char* program, const char*, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(program);
    return true;
}

// Every id in the list lies inside the command range but has no action. Main_OnCommand still
// reports each one handled (true), and none of them touches the title, shows a box or opens a file
// dialog. 39999 and 40030 lie outside the range and return false.
TEST(NoiseCommands, EachMenuIdReachesItsActionAndTheRestDoNothing) {
    NoiseRun n;
    std::vector<std::string> mixers;
    open_volume_mixer_set_launcher(record_mixer, &mixers);
    const fs::path wav = n.base / "a.wav";
    rztest::write_wav(wav, 2, 44100, 16, 1000, 1);
    std::vector<int> unknown_answers;
    bool outside = true;
    std::u16string title_before, title_after;
    n.in_loop = [&] {
        // A WAV is dropped first so the title names a file. Any of the idle ids that reset or
        // reloaded the sound would then show up as a changed title_after.
        drop({wav.u16string()});
        title_before = NoiseRun::title();
        // In the range but not listed (the dialogs' commands have their own tests).
        for (int id : {40001, 40002, 40003, 40006, 40008, 40012, 40016, 40028})
            unknown_answers.push_back(Main_OnCommand(g_noise.window, id) ? 1 : 0);
        // With ||, 40030 is only tried if 39999 returned false. If 39999 were claimed, outside
        // would already be true and the check below would fail.
        outside = Main_OnCommand(g_noise.window, 39999) || Main_OnCommand(g_noise.window, 40030);
        title_after = NoiseRun::title();
        // The recording launcher returns true, so this choice of 40005 reaches it once and shows
        // no box.
        rzp_menu_choose(g_noise.menu, 40005);
        EXPECT_TRUE(n.presenter.shown.empty()) << "a mixer started: no word";
        // No mixer installed: the command says so rather than doing nothing.
        open_volume_mixer_set_launcher([](const char*, const char*, void*) { return false; }, nullptr);
        n.presenter.answers.push_back(qoID_OK);
        rzp_menu_choose(g_noise.menu, 40005);
        ASSERT_EQ(n.presenter.shown.size(), 1u);
        EXPECT_EQ(n.presenter.shown[0].text, k_no_volume_mixer_text);
        // Cleared so that the final "nothing shown" check covers only what comes after the mixer
        // box.
        n.presenter.shown.clear();
        // This hook calls no quit. 40000 is the last command chosen before run() is expected to
        // return 0.
        rzp_menu_choose(g_noise.menu, 40000);
    };
    EXPECT_EQ(n.run(), 0);
    // Reset after the run because mixers is a local. A later test that reached record_mixer would
    // otherwise write through a pointer to it.
    open_volume_mixer_set_launcher(nullptr, nullptr);
    // Eight ids were tried, so the expected answer is eight 1s, one per id.
    EXPECT_EQ(unknown_answers, std::vector<int>(8, 1));
    EXPECT_FALSE(outside);
    EXPECT_EQ(title_before, u"rezona Noise [a.wav]");
    EXPECT_EQ(title_after, title_before);
    EXPECT_TRUE(n.presenter.shown.empty());
    EXPECT_TRUE(n.presenter.files.empty());
    // Only the first 40005 reached record_mixer. The second went to the launcher lambda, which
    // records nothing.
    EXPECT_EQ(mixers.size(), 1u) << "Volume runs the mixer";
}

// name becomes the suffix of the instance's name. files are relative to the run's base folder and
// are dropped in this order.
struct DropCase {
    const char* name;
    std::vector<std::string> files;
    const char* opened; // the file that became the sound, or null
};

class NoiseDrops : public ::testing::TestWithParam<DropCase> {};

// Only the first dropped path decides, and its extension is compared without case, so B.WAV is
// taken. a.wav has 100 frames and B.WAV has 200, so the frame count alone tells which file became
// the sound.
TEST_P(NoiseDrops, OnlyTheFirstFileCountsAndOnlyAsAWav) {
    NoiseRun n;
    // The fifth argument is the frame count that the check reads back: 100 here and 200 for B.WAV.
    rztest::write_wav(n.base / "a.wav", 2, 44100, 16, 100, 1);
    rztest::write_wav(n.base / "B.WAV", 1, 22050, 8, 200, 2);
    rztest::write_file(n.base / "notes.txt", "text");
    std::vector<std::u16string> paths;
    for (const std::string& f : GetParam().files)
        paths.push_back((n.base / f).u16string());
    int loaded = -1;
    std::u16string title, kept;
    n.in_loop = [&] {
        drop(paths);
        loaded = frames();
        title = NoiseRun::title();
        kept = remembered();
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    // When no file counts, the sound is an empty PCM (0 frames) and the title shows "[-]". The
    // remembered path is not checked in that case.
    if (GetParam().opened) {
        EXPECT_EQ(loaded, std::string(GetParam().opened) == "a.wav" ? 100 : 200);
        EXPECT_EQ(title, u"rezona Noise [" + fs::path(GetParam().opened).u16string() + u"]");
        EXPECT_EQ(kept, (n.base / GetParam().opened).u16string());
    } else {
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(title, u"rezona Noise [-]");
    }
    EXPECT_TRUE(n.presenter.shown.empty());
}

// The third argument names each instance after DropCase::name, so a failure reads, for example, as
// Cases/NoiseDrops.OnlyTheFirstFileCountsAndOnlyAsAWav/text_first.
INSTANTIATE_TEST_SUITE_P(Cases, NoiseDrops,
                         ::testing::Values(DropCase{"text_first", {"notes.txt", "a.wav"}, nullptr},
                                           DropCase{"capital_extension", {"B.WAV", "notes.txt"}, "B.WAV"},
                                           DropCase{"two_wavs", {"a.wav", "B.WAV"}, "a.wav"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A WAV header of the given fields and a data chunk declaring data_bytes (of which none follow).
std::string wav_header(uint16_t channels, uint32_t sps, uint16_t bits, uint32_t data_bytes) {
    // The result is always 44 bytes: a 12-byte RIFF header, a 24-byte fmt chunk of format 1, and
    // the 8-byte data chunk header. With 2 channels, 44100 sps and 16 bits, the byte rate is
    // 176400 and the block align is 4.
    std::string h;
    // Appends v little-endian. For example, 16 becomes the bytes 10 00 00 00.
    auto u32 = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&h](uint16_t v) {
        h += static_cast<char>(v & 0xFF);
        h += static_cast<char>(v >> 8);
    };
    h += "RIFF";
    // 36 counts the bytes from "WAVE" to the end of the data chunk header: 4 + (8 + 16) + 8.
    // Adding data_bytes gives the RIFF size.
    u32(36 + data_bytes);
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(sps);
    u32(sps * channels * (bits / 8u));
    // The block align is cut to 16 bits. For channels.wav this is 65535 × 2 = 131070, which is
    // stored as 65534.
    u16(static_cast<uint16_t>(channels * (bits / 8u)));
    u16(bits);
    h += "data";
    u32(data_bytes);
    return h;
}

// A WAV the designer refuses leaves everything as the last good one left it: what is shown
// and heard, the title that names its file, and the name a plain Save writes to.
TEST(NoiseCommands, AFailedLoadShowsTheBoxAndChangesNothing) {
    NoiseRun n;
    rztest::write_wav(n.base / "good.wav", 2, 44100, 16, 100, 1);
    rztest::write_file(n.base / "short.wav", "RIFF....WAVE");
    rztest::write_file(n.base / "channels.wav", wav_header(65535, 0, 16, 4) + "abcd");
    // A gigabyte declared and there, sparse on the disk.
    rztest::write_file(n.base / "huge.wav", wav_header(2, 44100, 16, 1u << 30));
    // 44 is the header length from wav_header, so the file holds exactly the 2^30 data bytes that
    // the header declares.
    fs::resize_file(n.base / "huge.wav", 44 + (uintmax_t{1} << 30));
    // A standing OK answer dismisses every box, and there is one box per refused file.
    n.presenter.answer = qoID_OK;
    struct Seen {
        std::u16string title, kept;
        int loaded = -1;
    };
    std::vector<Seen> seen;
    const std::vector<std::string> refused = {"short.wav", "channels.wav", "huge.wav"};
    n.in_loop = [&] {
        // good.wav is loaded first so each refusal has a known state to keep: its title, path and
        // 100 frames.
        drop({(n.base / "good.wav").u16string()});
        for (const std::string& name : refused) {
            drop({(n.base / name).u16string()});
            // The state is taken right after each refused drop, so each refusal is checked against
            // good.wav on its own rather than after the last one.
            seen.push_back({NoiseRun::title(), remembered(), frames()});
        }
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(n.presenter.shown.size(), refused.size());
    ASSERT_EQ(seen.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i]);
        EXPECT_EQ(n.presenter.shown[i].text, u"load *.wav");
        EXPECT_EQ(n.presenter.shown[i].caption, u"error");
        EXPECT_EQ(seen[i].title, u"rezona Noise [good.wav]");
        EXPECT_EQ(seen[i].kept, (n.base / "good.wav").u16string());
        EXPECT_EQ(seen[i].loaded, 100) << "what was heard stays";
    }
}

// Saving the sound onto the open design's file (as it is named, through a link, or as a
// second hard link to it) is refused with a box naming it, and writes nothing.
TEST(NoiseCommands, SavingTheSoundOntoTheOpenDesignsFileIsRefused) {
    NoiseRun n;
    const fs::path design = n.base / "d.rznoise";
    rztest::write_design(design, 1, 4410);
    // The symlink and the hard link reach the design's file under other names. All three names
    // must be refused, so the refusal cannot rest on the path text alone.
    fs::create_symlink(design, n.base / "link.wav");
    fs::create_hard_link(design, n.base / "hard.wav");
    rztest::write_wav(n.base / "good.wav", 2, 44100, 16, 100, 1);
    const std::string before = rztest::bytes_of(design);
    const std::vector<std::string> targets = {"d.rznoise", "link.wav", "hard.wav"};
    std::vector<std::u16string> titles;
    n.presenter.answer = qoID_OK;
    n.in_loop = [&] {
        NoiseDesign_LoadHandOver(design.u16string().c_str());
        // A sound must exist before saving. With nothing loaded the engine refuses the save for
        // another reason, as the Japanese test shows.
        drop({(n.base / "good.wav").u16string()});
        for (const std::string& name : targets) {
            n.presenter.file_answers.push_back((n.base / name).u16string());
            // Each choice of 40015 consumes the next queued file answer as its target.
            rzp_menu_choose(g_noise.menu, 40015);
            titles.push_back(NoiseRun::title());
        }
        // Another file is still written.
        n.presenter.file_answers.push_back((n.base / "out.wav").u16string());
        rzp_menu_choose(g_noise.menu, 40015);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(n.presenter.shown.size(), targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_EQ(n.presenter.shown[i].text,
                  (n.base / targets[i]).u16string() +
                      u" is the file being edited.\r\nChoose another file to output to.");
        EXPECT_EQ(titles[i], u"rezona Noise [good.wav]");
    }
    EXPECT_EQ(rztest::bytes_of(design), before);
    // The link is still a link afterwards, so the refused save did not replace it with a regular
    // file.
    EXPECT_TRUE(fs::is_symlink(n.base / "link.wav"));
    // More than 44 bytes means samples were written, not just a header.
    EXPECT_GT(fs::file_size(n.base / "out.wav"), 44u);
}

TEST(NoiseCommands, InJapaneseTheFailedLoadAndSaveBoxesAreTranslated) {
    NoiseRun n;
    // Only the presence of japanese.ico matters. It is empty here and holds "marker" elsewhere,
    // and both switch the interface to Japanese.
    rztest::write_file(n.base / "japanese.ico", "");
    rztest::write_file(n.base / "bad.wav", "RIFF....WAVE");
    n.presenter.answer = qoID_OK;
    n.in_loop = [&] {
        drop({(n.base / "bad.wav").u16string()});
        // Nothing loaded: the save is refused by the engine.
        n.presenter.file_answers.push_back((n.base / "out.wav").u16string());
        // No sound loaded, so this save fails. Its box is the second one shown, and out.wav must
        // not exist afterwards.
        rzp_menu_choose(g_noise.menu, 40015);
        NoiseRun::quit();
    };
    EXPECT_EQ(n.run(), 0);
    ASSERT_EQ(n.presenter.shown.size(), 2u);
    EXPECT_EQ(n.presenter.shown[0].text, u"音源の読み込みに失敗しました");
    EXPECT_EQ(n.presenter.shown[0].caption, u"エラー");
    // Nothing was written, so the system has no reason to give.
    EXPECT_EQ(n.presenter.shown[1].text,
              u"音源の保存に失敗しました\n" + (n.base / "out.wav").u16string() + u"\n保存しませんでした。");
    EXPECT_EQ(n.presenter.shown[1].caption, u"エラー");
    ASSERT_EQ(n.presenter.files.size(), 1u);
    EXPECT_EQ(n.presenter.files[0].title, u"WAV形式で保存する");
    EXPECT_FALSE(fs::exists(n.base / "out.wav"));
}

TEST(NoiseCommands, LoadingThroughTheSelectionDialogThenSavingWithAndWithoutAName) {
    NoiseRun n;
    n.presenter.driver = rztest::run_dialog_script;
    fs::create_directories(n.base / "my_material");
    const fs::path wav = n.base / "my_material" / "s.wav";
    rztest::write_wav(wav, 1, 22050, 16, 2205, 3);
    const fs::path other = n.base / "elsewhere.wav";
    // Each act is keyed by the dialog's resource name. With run_dialog_script as the driver, the
    // act runs when that dialog opens, and the name is recorded in presenter.dialogs.
    n.presenter.dialog_acts.push_back({"DLG_HEARSELECT", [&](rzpWindow* d) {
                                           ASSERT_TRUE(rzp_files_wait(d, kFiles, 10000));
                                           ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, wav.u16string().c_str()));
                                           rzp_dlg_user_click(d, IDOK);
                                       }});
    std::u16string loaded_title, saved_title, kept;
    int loaded = -1;
    // 99 is a sentinel, so a hook that stopped early cannot look like "no dialog".
    size_t dialogs_after_save = 99;
    n.in_loop = [&] {
        rzp_menu_choose(g_noise.menu, 40014);
        loaded_title = NoiseRun::title();
        loaded = frames();
        kept = remembered();
        // Remembered: saved in place without a dialog.
        rzp_menu_choose(g_noise.menu, 40013);
        dialogs_after_save = n.presenter.files.size();
        n.presenter.file_answers.push_back(other.u16string());
        rzp_menu_choose(g_noise.menu, 40015);
        saved_title = NoiseRun::title();
        NoiseRun::quit();
    };
    // The bytes are read before the run so that the in-place save can be checked byte for byte
    // against the loaded file.
    const std::string before = rztest::read_file(wav);
    EXPECT_EQ(n.run(), 0);
    EXPECT_EQ(n.presenter.dialogs, std::vector<std::string>{"DLG_HEARSELECT"});
    EXPECT_EQ(loaded_title, u"rezona Noise [s.wav]");
    EXPECT_EQ(loaded, 2205);
    EXPECT_EQ(kept, wav.u16string());
    EXPECT_EQ(dialogs_after_save, 0u);
    EXPECT_EQ(rztest::read_file(wav), before) << "saved in place, the same bytes";
    ASSERT_EQ(n.presenter.files.size(), 1u);
    EXPECT_TRUE(n.presenter.files[0].save);
    EXPECT_EQ(n.presenter.files[0].title, u"Save wav");
    EXPECT_EQ(saved_title, u"rezona Noise [elsewhere.wav]");
    // The save as elsewhere.wav writes the same bytes as s.wav, and the title then names the new
    // file.
    EXPECT_EQ(rztest::read_file(other), before);
    EXPECT_TRUE(fs::exists(n.base.temp() / "hear-select" / "his-pcm"));
}

} // namespace
