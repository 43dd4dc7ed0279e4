// Voice commands over a song of their own: types and names from paths, the listen-and-select
// dialog adding a voice with its unit, reloading that keeps the voice object and its flags or,
// from a bad file, keeps everything; the export name and exports that fail at each step; moves
// and removals renumbering the voice-number events.
#include <cstdlib>
#include <cstring>

#include "composer/undo.h"
#include "engine/pulse_pcm.h"
#include "framework/base/file2.h"
#include "framework/platform/os/files.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/kit_files.h"
#include "framework/sound/listen_preview.h"
#include "framework/ui/path_dialog.h"
#include "framework/ui/win_messages.h"
#include "ogg_encoder.h"
#include "project_builder.h"
#include "scripted_dialogs.h"
#include "song_fixture.h"

namespace {

using rztest::Ev;
using rztest::unit_events;

// Control ids inside the listen-and-select dialog, used by script_select with rzp_dlg_user_pick
// and rzp_dlg_user_click: the file list, the loop box and the add-unit box.
constexpr int kFiles = 1002, kLoop = 1004, kAddUnit = 1005;
constexpr int KIND_VOICE = rznaEVENTKIND_VOICE_NO;

// Each test gets a fresh song plus the pieces the voice commands reach through g_composer: a
// settings folder, a listening player and one save-path dialog per export kind. Several tests call
// TearDown() then SetUp() inside their loop, so every case starts from an empty song and an empty
// presenter.
class Voices : public rztest::SongFixture {
  protected:
    void SetUp() override {
        SongFixture::SetUp();
        // Points RZ_BASE_DIR at the test's own directory and creates my_material there, the folder
        // that material() and write_material() build their paths in.
        setenv("RZ_BASE_DIR", dir.str().c_str(), 1);
        std::filesystem::create_directories(dir / "my_material");
        // The temp_rzk folder this creates appears in the directory listing that the export test
        // checks, so that listing counts it as expected.
        ASSERT_TRUE(temp_.init(u"temp_rzk", true));
        Woice_SetSettingsFolder(&temp_);
        ASSERT_TRUE(listen_.init(player_));
        // g_composer keeps a pointer to this fixture member, so TearDown releases it before the
        // fixture goes away.
        g_composer.listen = &listen_;
        const struct {
            int which;
            const char16_t* filter;
            const char16_t* ext;
        } rows[] = {
            {DLG_WAV_EXPORT, u"wav {*.wav}\0*.wav\0", u"wav"},
            {DLG_OGG_EXPORT, u"ogg {*.ogg}\0*.ogg\0", u"ogg"},
            {DLG_RZV_EXPORT, u"rzvoice {*.rzvoice}\0*.rzvoice\0", u"rzvoice"},
            {DLG_RZN_EXPORT, u"rznoise {*.rznoise}\0*.rznoise\0", u"rznoise"},
        };
        // Each filter string holds a description and a pattern, separated and ended by embedded
        // NULs, and the extension follows as its own argument.
        for (const auto& r : rows) {
            dialogs_[r.which] = new qoPathDialog();
            // Without a memory key: a chosen path is not written down, so a fault armed for the
            // export's own save is not taken by the dialog's.
            ASSERT_TRUE(dialogs_[r.which]->init(qoPATHDLG_SAVE, &temp_, r.filter, r.ext, nullptr, u"Export",
                                                nullptr));
            g_composer.dialogs[r.which] = dialogs_[r.which];
        }
    }
    // Undoes SetUp in reverse: the listener is released, the dialogs are deleted (null slots are
    // harmless to delete), and the settings folder is cleared before the song fixture tears down.
    void TearDown() override {
        listen_.release();
        for (qoPathDialog*& d : dialogs_) {
            delete d;
            d = nullptr;
        }
        Woice_SetSettingsFolder(nullptr);
        SongFixture::TearDown();
        unsetenv("RZ_BASE_DIR");
    }
    std::u16string material(const std::string& name) const {
        return (dir / "my_material" / name).u16string();
    }
    void write_material(const std::string& name, const std::vector<uint8_t>& bytes) {
        write("my_material/" + name, bytes);
    }
    static std::vector<uint8_t> wav(int frames, int16_t level) {
        return rztest::wav_file(rztest::constant_frames(frames, level), 1, 44100);
    }
    // The listen-and-select dialog picks the file, sets its boxes as asked and confirms.
    void script_select(const std::u16string& file, bool click_loop, bool click_add_unit) {
        presenter.driver = rztest::run_dialog_script;
        // The script runs once, when the composer opens DLG_HEARSELECT. It picks the file first,
        // then toggles the boxes, then confirms, so the boxes act on the file already chosen.
        presenter.dialog_acts.push_back({"DLG_HEARSELECT", [=](rzpWindow* d) {
                                             ASSERT_TRUE(rzp_dlg_user_pick(d, kFiles, file.c_str()));
                                             if (click_loop) rzp_dlg_user_click(d, kLoop);
                                             if (click_add_unit) rzp_dlg_user_click(d, kAddUnit);
                                             rzp_dlg_user_click(d, IDOK);
                                         }});
    }
    // A missing woice or voice 0 gives all bits set, so an EXPECT_FALSE on any flag fails instead
    // of passing because the voice is absent.
    uint32_t flags(int index) {
        const rznaWoice* w = service_->woice_get(index);
        return w && w->get_voice(0) ? w->get_voice(0)->voice_flags : 0xFFFFFFFFu;
    }

    qoFile2 temp_;
    rezonawinWoice listen_;
    // Indexed by the DLG_* values. Only the four export slots are filled, and the rest stay null.
    qoPathDialog* dialogs_[DLG_COUNT] = {};
};

// The case of the extension does not matter, and only the part after the last dot counts:
// x.tar.ogg gives 4. A dot in a directory name does not count (/m.wav/noext gives 0), and neither
// does a trailing dot or an empty path.
TEST_F(Voices, TheTypeComesFromTheExtensionWhateverItsCase) {
    const struct {
        const char16_t* path;
        int type;
    } cases[] = {
        {u"/a/b.wav", 1}, {u"/a/B.WAV", 1},     {u"x.rzvoice", 2}, {u"x.RzNoise", 3}, {u"/m/x.tar.ogg", 4},
        {u"/m/x.mp3", 0}, {u"/m.wav/noext", 0}, {u"x.", 0},        {u"", 0},
    };
    // The failure message prints the path in narrow form so a failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(Woice_TypeFromPath(c.path), c.type)
            << std::filesystem::path(std::u16string(c.path)).string();
}

// Names come from the file's stem, cut to at most 16 bytes without splitting a two-byte character.
// The first name takes 8 two-byte characters (16 bytes) of its 9. The ASCII stem is cut from 19 to
// 16. The third takes 'a' and 7 two-byte characters (15 bytes), because an eighth would make 17.
TEST_F(Voices, AnAddedFileIsNamedFromItsPathCutOnACharacterBoundary) {
    write("あいうえおかきくけ.ogg", rztest::ogg_encode(rztest::ogg_tones(4000, 2, 44100), 2, 44100));
    write("0123456789abcdefXYZ.wav", wav(500, 100));
    write("aあいうえおかきく.wav", wav(500, 100));
    const struct {
        const char* file;
        int type;
        const char* name; // Shift-JIS
    } cases[] = {
        {"あいうえおかきくけ.ogg", 4, "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad"},
        {"0123456789abcdefXYZ.wav", 1, "0123456789abcdef"},
        {"aあいうえおかきく.wav", 1, "a\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab"},
    };
    // Each successful add appends, so index is both the new voice's position and the count before
    // the add.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Woice_AddFile(nullptr, path(c.file).c_str()));
        ASSERT_EQ(service_->woice_num(), index + 1);
        EXPECT_EQ(service_->woice_get(index)->get_type(), c.type);
        EXPECT_EQ(woice_name(index), c.name);
        ++index;
    }
    // Lets each error box be answered. Each failed add shows exactly one box: a file that opens
    // but does not parse gives "add voice", and a missing file gives "can't open".
    presenter.answer = qoID_OK;
    write("bad.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
    EXPECT_FALSE(Woice_AddFile(nullptr, path("bad.wav").c_str()));
    EXPECT_FALSE(Woice_AddFile(nullptr, path("gone.wav").c_str()));
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[0].text, u"add voice");
    EXPECT_EQ(presenter.shown[1].text, u"can't open");
    EXPECT_EQ(service_->woice_num(), 3) << "a failed read leaves no voice behind";
}

// The unit name is "u-" followed by the file stem, cut to 16 bytes in all. For the second file
// that leaves 14 of the stem's characters.
TEST_F(Voices, TheDialogAddsAVoiceWithItsUnitAndTheLoopChoice) {
    const struct {
        const char* file;
        const char* unit;
    } cases[] = {
        {"bass.wav", "u-bass"},
        {"0123456789abcdef.wav", "u-0123456789abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Restarting the fixture makes the new voice and unit index 0 in each case, which the
        // checks on index 0 below rely on.
        TearDown();
        SetUp();
        write_material(c.file, wav(4000, 3000));
        script_select(material(c.file), true, true);
        EXPECT_EQ(Woice_AddBySelect(), 0);
        ASSERT_EQ(service_->woice_num(), 1);
        ASSERT_EQ(service_->unit_num(), 1);
        EXPECT_EQ(std::string(service_->unit_get(0)->get_name(nullptr)), c.unit);
        // The new unit gets exactly one voice-number event, at clock 0, pointing at the new voice.
        EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, KIND_VOICE, 0}}));
        EXPECT_TRUE(flags(0) & rznaVOICE_FLAG_LOOP) << "the dialog's loop on a PCM voice";
        // The add marks the song as changed.
        EXPECT_TRUE(mark_.is_set());
    }
    // Without the two boxes: a voice alone, its loop as the file gave it.
    write_material("long.wav", wav(4000, 3000));
    script_select(material("long.wav"), false, false);
    // The return value is the new voice's index. Without the add-unit box no unit is made, and
    // without the loop click the flag stays as the WAV left it.
    EXPECT_EQ(Woice_AddBySelect(), 1);
    EXPECT_EQ(service_->unit_num(), 1);
    EXPECT_FALSE(flags(1) & rznaVOICE_FLAG_LOOP);
}

TEST_F(Voices, ReloadKeepsTheObjectBeatFitAndLoopAsTheDialogSays) {
    // Both cases start from a voice with beat-fit and loop set and replace it from a larger WAV.
    // Only the loop box differs, because it starts checked from the voice's own flag.
    for (bool keep_loop : {true, false}) {
        SCOPED_TRACE(keep_loop);
        TearDown();
        SetUp();
        add_units(1);
        add_wav_woices({"old"});
        rznaWoice* woice = service_->woice_get_writable(0);
        woice->get_voice_writable(0)->voice_flags |= rznaVOICE_FLAG_BEAT_FIT | rznaVOICE_FLAG_LOOP;
        ASSERT_TRUE(service_->unit_get_writable(0)->set_woice(woice));
        write_material("new.wav", wav(8000, 7000));
        // The loop box starts as the voice's flag: a click turns it off.
        script_select(material("new.wav"), !keep_loop, false);
        // The reload must refill the existing woice in place, since the unit holds a pointer to
        // it. Both the pointer checks and the name change confirm that.
        Woice_Reload(0);
        EXPECT_EQ(service_->woice_get(0), woice) << "the same object";
        EXPECT_EQ(service_->unit_get(0)->get_woice(), woice) << "the unit still plays it";
        EXPECT_EQ(woice_name(0), "new");
        EXPECT_TRUE(flags(0) & rznaVOICE_FLAG_BEAT_FIT);
        EXPECT_EQ((flags(0) & rznaVOICE_FLAG_LOOP) != 0, keep_loop);
        EXPECT_GT(woice->get_instance(0)->body_samples, 0) << "prepared again";
        EXPECT_TRUE(presenter.shown.empty());
    }
}

// A file with a RIFF/WAVE header but a broken body fails to read. The reload then shows one
// "reload voice" box and leaves the voice, the unit and the saved bytes exactly as they were.
TEST_F(Voices, ReloadFromACorruptFileChangesNothingOfTheSong) {
    add_units(1);
    add_wav_woices({"old"});
    rznaWoice* woice = service_->woice_get_writable(0);
    ASSERT_TRUE(service_->unit_get_writable(0)->set_woice(woice));
    put({{0, 0, KIND_VOICE, 0}});
    const std::string before = saved();
    const int32_t body = woice->get_instance(0)->body_samples;
    write_material("corrupt.wav", {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'A', 'V', 'E'});
    script_select(material("corrupt.wav"), false, false);
    presenter.answer = qoID_OK;
    Woice_Reload(0);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, u"reload voice");
    EXPECT_EQ(service_->woice_num(), 1);
    EXPECT_EQ(service_->woice_get(0), woice);
    EXPECT_EQ(service_->unit_get(0)->get_woice(), woice);
    EXPECT_EQ(woice->get_instance(0)->body_samples, body) << "still prepared";
    EXPECT_EQ(saved(), before);
}

// An Ogg Vorbis stream whose identification header says 1 Hz: the file is small and reads,
// but its 4000 frames prepare to 4000 x 44100 x 4 bytes, beyond one voice's cap.
std::vector<uint8_t> ogg_at_1_hz() {
    // Returns no bytes when the rate cannot be patched in. An empty file is then written and is
    // refused as well.
    std::vector<uint8_t> bytes = rztest::ogg_encode(rztest::ogg_tones(4000, 2, 44100), 2, 44100);
    if (!rztest::ogg_set_rate(bytes, 1)) return {};
    return bytes;
}

// The song saved opens again: it reads and prepares in a song of its own within the same budget.
int reopen_code(const std::string& saved, int64_t budget) {
    // A separate service with the same edit setup as the fixture. Init, quality or temp-file
    // failures return -1, otherwise the read code, then the tone-preparation code.
    rznaService other(io_read, io_write, io_seek, io_pos);
    if (other.init_for_edit(500000) != 0 || !other.set_quality(2, 44100)) return -1;
    other.set_prepare_budget(budget);
    FILE* f = std::tmpfile();
    if (!f) return -1;
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::rewind(f);
    int code = other.read_project(f);
    std::fclose(f);
    if (code == 0) code = other.tones_ready();
    return code;
}

// Two voices that cannot be taken in, each tried three ways: adding the file, adding it through
// the dialog, and replacing voice b. Every attempt must tell the user and leave the song, its
// unit, the changed mark and the saved bytes untouched, and the saved song must still reopen.
TEST_F(Voices, AVoiceThatCannotBePreparedLeavesTheSongAsItWas) {
    enum Way { add_file, add_by_select, replace };
    const struct {
        const char* refused;
        bool fill_budget; // the song's budget leaves no room for the refused voice
    } voices[] = {{"rate_1.ogg", false}, {"big.wav", true}};
    for (const auto& v : voices) {
        for (Way way : {add_file, add_by_select, replace}) {
            SCOPED_TRACE(std::string(v.refused) + " way " + std::to_string(way));
            TearDown();
            SetUp();
            add_units(1);
            add_wav_woices({"a", "b"});
            rznaWoice* woice = service_->woice_get_writable(1);
            ASSERT_TRUE(service_->unit_get_writable(0)->set_woice(woice));
            put({{0, 0, KIND_VOICE, 1}});
            // 2000 frames at 4410 Hz prepare to ten times the bytes of each voice there.
            write_material("big.wav", rztest::wav_file(rztest::constant_frames(2000, 500), 1, 4410));
            write_material("rate_1.ogg", ogg_at_1_hz());
            // The budget becomes a's prepared bytes plus three times b's. Even after replacing b
            // frees its share, that leaves room for 3×b, well short of big.wav's roughly 10×b.
            if (v.fill_budget)
                service_->set_prepare_budget(service_->woice_get(0)->get_prepared_bytes() +
                                             woice->get_prepared_bytes() * 3);
            // The budget is read after any change so the reopened song is held to the same limit.
            const int64_t budget = service_->get_prepare_budget();
            // Cleared so that a set mark afterwards could only come from the refused command.
            mark_.clear();
            const std::string before = saved();
            const int32_t body = woice->get_instance(0)->body_samples;
            // Answers the error box that each refusal shows.
            presenter.answer = qoID_OK;
            if (way == add_file) {
                EXPECT_FALSE(Woice_AddFile(nullptr, material(v.refused).c_str()));
            } else if (way == add_by_select) {
                script_select(material(v.refused), true, true);
                // -1 is the dialog add's result when the voice is refused.
                EXPECT_EQ(Woice_AddBySelect(), -1);
            } else {
                script_select(material(v.refused), true, false);
                Woice_Reload(1);
            }
            ASSERT_FALSE(presenter.shown.empty()) << "the user is told";
            EXPECT_EQ(service_->woice_num(), 2);
            EXPECT_EQ(woice_name(0), "a");
            EXPECT_EQ(woice_name(1), "b");
            EXPECT_EQ(service_->woice_get(1), woice);
            EXPECT_EQ(service_->unit_num(), 1) << "no unit is made for a refused voice";
            EXPECT_EQ(service_->unit_get(0)->get_woice(), woice) << "the unit still plays it";
            EXPECT_EQ(woice->get_instance(0)->body_samples, body) << "still prepared";
            EXPECT_FALSE(mark_.is_set()) << "the title is not marked";
            const std::string after = saved();
            EXPECT_TRUE(after == before) << "the song saves as it did";
            EXPECT_EQ(reopen_code(after, budget), 0) << "the saved song opens again";
        }
    }
}

// What each woice of the saved song holds once it is read afresh and prepared within budget,
// or empty when it does not open.
std::vector<int64_t> reopen_held(const std::string& saved, int64_t budget) {
    rznaService other(io_read, io_write, io_seek, io_pos);
    if (other.init_for_edit(500000) != 0 || !other.set_quality(2, 44100)) return {};
    other.set_prepare_budget(budget);
    FILE* f = std::tmpfile();
    if (!f) return {};
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::rewind(f);
    const int code = other.read_project(f);
    std::fclose(f);
    if (code != 0 || other.tones_ready() != 0) return {};
    std::vector<int64_t> held;
    for (int i = 0; i < other.woice_num(); i++)
        held.push_back(other.woice_get(i)->get_held_bytes());
    return held;
}

// A voice file of one coordinate wave of 1000 points: 8 bytes held a point once read.
std::vector<uint8_t> thousand_points_voice() {
    rztest::VoiceFileVoice v;
    for (int i = 0; i < 1000; i++)
        v.wave.push_back({i % 256, (i * 7) % 200 - 100});
    return rztest::voice_file({v});
}

// A voice replaced from a file is held to the song's budget less what the other voices hold,
// as a voice added is, and counts what it holds as the same song read afresh counts it: the
// song the composer then saves opens again under the same budget.
TEST_F(Voices, AReplacedVoiceIsHeldToWhatTheOtherVoicesLeaveOfTheSongsBudget) {
    // Written once to measure it, and again after each fixture restart, which starts from a fresh
    // directory.
    write_material("points.rzvoice", thousand_points_voice());
    // What the file holds once read, as the reader counts it.
    int64_t file_held = 0;
    {
        // A standalone woice reads the file to give the byte count that the song's own accounting
        // must match. The check above 8000 confirms at least 8 bytes for each of the 1000 points.
        rznaWoice w(io_read, io_write, io_seek, io_pos);
        FILE* f = qoFile_open_r(material("points.rzvoice").c_str());
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(w.read_file_by_type(f, rznaWOICE_VOICE), rznaOK);
        std::fclose(f);
        file_held = w.get_held_bytes();
        ASSERT_GT(file_held, 8000);
    }
    const struct {
        const char* what;
        int files;   // the song's budget: voice a's holding and this many times the file's
        int64_t off; // ... and this many bytes more
        bool replaced;
        bool added; // the same file then added as a new voice
    } rows[] = {
        {"room for the file twice", 2, 0, true, true},
        {"room for the file exactly", 1, 0, true, false},
        {"a byte short of the file", 1, -1, false, false},
        {"room for the file twice, a byte short", 2, -1, true, false},
    };
    // Room for the replacement is the budget less a's holding, which is files × file_held + off.
    // Row 1 (2 files) replaces b and then fits one more copy. Row 2 (exactly one) replaces but
    // leaves no room to add. Row 3 (one less a byte) refuses both. Row 4 (two less a byte)
    // replaces but is one byte short for the add.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        write_material("points.rzvoice", thousand_points_voice());
        add_units(1);
        add_wav_woices({"a", "b"});
        rznaWoice* woice = service_->woice_get_writable(1);
        ASSERT_TRUE(service_->unit_get_writable(0)->set_woice(woice));
        put({{0, 0, KIND_VOICE, 1}});
        const int64_t budget = service_->woice_get(0)->get_held_bytes() + r.files * file_held + r.off;
        // Voice b alone fits beside a in every row; the file is what may not.
        ASSERT_LE(service_->woice_get(0)->get_held_bytes() + woice->get_held_bytes(), budget);
        service_->set_prepare_budget(budget);
        const std::string before = saved();
        // Cleared so that only boxes from this row's reload are counted.
        presenter.shown.clear();
        presenter.answer = qoID_OK;
        script_select(material("points.rzvoice"), false, false);
        Woice_Reload(1);
        if (r.replaced) {
            EXPECT_TRUE(presenter.shown.empty());
            EXPECT_EQ(woice_name(1), "points");
            EXPECT_EQ(service_->woice_get(1), woice);
            EXPECT_EQ(woice->get_held_bytes(), file_held) << "the voice counts what it holds";
        } else {
            ASSERT_EQ(presenter.shown.size(), 1u);
            EXPECT_EQ(presenter.shown[0].text, u"reload voice");
            EXPECT_EQ(woice_name(1), "b");
            EXPECT_TRUE(saved() == before) << "the song saves as it did";
        }
        presenter.shown.clear();
        // The add is held to the budget less what voices a and the replaced or kept b now hold.
        // The result is compared as a bool with the row's expectation.
        EXPECT_EQ(Woice_AddFile(nullptr, material("points.rzvoice").c_str()), r.added);
        if (!r.added) {
            ASSERT_EQ(presenter.shown.size(), 1u);
            EXPECT_EQ(presenter.shown[0].text, u"add voice");
        }
        EXPECT_EQ(service_->woice_num(), r.added ? 3 : 2);
        int64_t held = 0;
        std::vector<int64_t> each;
        for (int i = 0; i < service_->woice_num(); i++) {
            each.push_back(service_->woice_get(i)->get_held_bytes());
            held += each.back();
        }
        // Whatever was taken in, the song's total holding stays within the budget.
        EXPECT_LE(held, budget);
        // Read afresh under the same budget, the saved song opens and holds what the song held.
        EXPECT_EQ(reopen_held(saved(), budget), each) << "the saved song opens again and counts the same";
    }
}

// The listen-and-select dialog lists a file whose name is not UTF-8, and the voice is read from
// that very file, its name's bytes kept.
TEST_F(Voices, AFileWhoseNameIsNotUtf8IsAddedThroughTheDialogByItsRealName) {
    // The file on disk has two bytes in its name that are not valid UTF-8. The dialog is given the
    // UTF-16 form that carries those bytes, and the body must come from this 3000-frame file.
    const std::vector<uint8_t> bytes = wav(3000, 1234);
    {
        std::ofstream out(dir.str() + "/my_material/bad_\xff\xfe_name.wav", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::u16string kept = (dir / "my_material").u16string() + u"/bad_\xDCFF\xDCFE_name.wav";
    script_select(kept, false, false);
    EXPECT_EQ(Woice_AddBySelect(), 0);
    ASSERT_EQ(service_->woice_num(), 1);
    const rznaWoice* w = service_->woice_get(0);
    ASSERT_NE(w->get_voice(0), nullptr);
    ASSERT_NE(w->get_voice(0)->pcm, nullptr);
    EXPECT_EQ(w->get_voice(0)->pcm->get_body_samples(), 3000) << "the file's own samples";
    // The stored name keeps the stem's shape, with a '?' in place of each of the two raw bytes.
    EXPECT_EQ(woice_name(0), "bad_??_name");
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(Voices, ExportSuggestsASafeNameAndAFailedWriteKeepsTheOldFile) {
    add_wav_woices({"x"});
    // A slash in the voice name must not reach the suggested file name. The offered name shows it
    // replaced, "a/b" becoming "axb".
    ASSERT_TRUE(service_->woice_get_writable(0)->set_name("a/b", 3));
    // A cancelled save dialog counts as success with nothing written. The suggested path is still
    // recorded in presenter.files.
    presenter.file_answers.push_back(std::nullopt);
    EXPECT_TRUE(Woice_Export(0)) << "a cancelled dialog writes nothing";
    ASSERT_EQ(presenter.files.size(), 1u);
    const std::u16string offered = presenter.files[0].path_in;
    EXPECT_EQ(offered.substr(offered.rfind(u'/') + 1), u"axb");

    const std::filesystem::path target = dir / "out.wav";
    write("out.wav", {'o', 'l', 'd'});
    presenter.answer = qoID_OK;
    // Each armed fault fails one step of the write: sync, close or rename. Every time, the same
    // message appears, the old file keeps its three bytes, and the directory lists only the
    // expected entries.
    for (rzpFault fault : {rzpFault::sync, rzpFault::close, rzpFault::rename}) {
        SCOPED_TRACE(static_cast<int>(fault));
        presenter.file_answers.push_back(target.u16string());
        rzp_fault_arm(fault);
        EXPECT_FALSE(Woice_Export(0));
        rzp_fault_clear();
        EXPECT_EQ(presenter.shown.back().text,
                  u"export\n" + target.u16string() +
                      u"\nThe file can't be written (Input/output error): nothing was saved.");
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"my_material", "out.wav", "temp_rzk", "x.wav"}))
            << "no temporary file is left";
    }
    // With no fault armed the export writes a WAV larger than a 44-byte header alone, and it must
    // read back as a voice.
    presenter.file_answers.push_back(target.u16string());
    EXPECT_TRUE(Woice_Export(0));
    EXPECT_GT(std::filesystem::file_size(target), 44u);
    service_->evelist->clear_events();
    ASSERT_TRUE(Woice_AddFile(nullptr, target.u16string().c_str())) << "the written WAV reads back";
}

TEST_F(Voices, MovesAndRemovalsRenumberTheVoiceNumberEvents) {
    // Each unit u starts on voice u at clock 0 and switches to voice 3 − u at clock 480, so every
    // voice number appears twice.
    add_units(4);
    add_wav_woices({"a", "b", "c", "d"});
    for (int u = 0; u < 4; ++u)
        put({{0, u, KIND_VOICE, u}, {480, u, KIND_VOICE, 3 - u}});
    std::u16string asked;
    // Records the yes/no question's text, passed as the dialog parameter, and answers yes.
    presenter.driver = [&asked](void*, const char*, qoDialogProc, intptr_t param,
                                const rztest::ScriptedPresenter::DialogAct&) -> intptr_t {
        asked = reinterpret_cast<const char16_t*>(param);
        return 1;
    };
    presenter.dialog_acts.push_back({"DLG_YESNO", {}});
    // Removing 'c' (voice 2) deletes the two events that name it, (0, u2) and (480, u1), and
    // renumbers 3 to 2. So unit 3 now starts on 2 and unit 0 switches to 2.
    ASSERT_TRUE(Woice_Remove(2));
    EXPECT_EQ(asked, u"Remove : 'c'\r\n\r\nand I delete 2 voice-no events.");
    const std::vector<std::string> names = {woice_name(0), woice_name(1), woice_name(2)};
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(rztest::events_of(list()), (std::vector<Ev>{{0, 0, KIND_VOICE, 0},
                                                          {0, 1, KIND_VOICE, 1},
                                                          {0, 3, KIND_VOICE, 2},
                                                          {480, 0, KIND_VOICE, 2},
                                                          {480, 2, KIND_VOICE, 1},
                                                          {480, 3, KIND_VOICE, 0}}));
    EXPECT_EQ(Woice_GetCurrent(), 0);
    EXPECT_EQ(presenter.dialogs.back(), "DLG_YESNO");

    // Answering no makes the removal return false and keeps all three voices.
    answer_yes_no(false);
    EXPECT_FALSE(Woice_Remove(0));
    EXPECT_EQ(service_->woice_num(), 3);

    // Moves clamp out-of-range targets to the first or last index. The current voice follows the
    // moved one, and moving 'a' back restores the order a, b, d.
    ASSERT_TRUE(Woice_Move(0, 10)) << "clamped to the last";
    EXPECT_EQ(woice_name(2), "a");
    EXPECT_EQ(Woice_GetCurrent(), 2);
    ASSERT_TRUE(Woice_Move(2, -3)) << "clamped to the first";
    EXPECT_EQ(woice_name(0), "a");
    // After the two moves cancel out, unit 0's events carry the same numbers as after the removal.
    EXPECT_EQ(unit_events(list(), 0), (std::vector<Ev>{{0, 0, KIND_VOICE, 0}, {480, 0, KIND_VOICE, 2}}));
}

} // namespace
