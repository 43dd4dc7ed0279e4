// The dialogs of the song's settings, units and voices over a song of their own: the project's
// beats, estimate and limits with its fixed clocks per beat; the property counts; the about
// box; the comment's line breaks and code page; a unit's and a voice's settings; adding a unit.
#include <QLineEdit>

#include <cstring>

#include "composer/project.h"
#include "composer/units.h"
#include "composer/voices.h"
#include "dialog_fixture.h"
#include "engine/master.h"
#include "engine/pulse_pcm.h"
#include "engine/text.h"
#include "framework/base/text.h"
#include "framework/base/tool_io.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/ui/win_messages.h"
#include "ogg_encoder.h"
#include "project_builder.h"

namespace {

using rztest::combo_items;
using rztest::ended;
using rztest::text_of;
using rztest::type_into;

// Control id reused as the name field by the project, unit, voice and add-unit dialogs alike, so
// every name test below types into the same id.
constexpr int kName = 1014;

// Fixture for every dialog test in this file; tests script each dialog with act before calling the
// code that opens it, then read the song and the marks and boxes it left.
class SongDialogs : public rztest::DialogFixture {
  protected:
    // Reads back a unit's stored name as a narrow string, so tests compare the bytes the song
    // keeps rather than what a field showed.
    std::string unit_name(int index) { return song()->unit_get(index)->get_name(nullptr); }
};

// ---- project --------------------------------------------------------------------------------------

constexpr int kBeats = 1019, kTempo = 1011, kMeasNum = 1018, kBeatClock = 1033, kSize = 1016, kTime = 1021;

// Each row sets the song's beats, opens the project dialog, and records which combo item was
// preselected and what OK then stores.
TEST_F(SongDialogs, ProjectBeatsMapToTheirItemsAndOtherCountsShowFour) {
    const struct {
        int beats;
        int item;
    } rows[] = {{2, 0}, {3, 1},  {4, 2}, {5, 3},  {6, 4},  {7, 5}, {8, 6},
                {9, 7}, {15, 8}, {1, 2}, {10, 2}, {12, 2}, {16, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.beats);
        song()->master->set_beat(r.beats, 120.0f, 480);
        int item = -1;
        std::vector<std::u16string> items;
        act("DLG_PROJECT", [&](rzpWindow* d) {
            item = rzp_combo_selection(rzp_dlg_item(d, kBeats));
            items = combo_items(d, kBeats);
            rzp_dlg_user_click(d, 1);
        });
        ASSERT_TRUE(Dialog_Project(nullptr));
        EXPECT_EQ(item, r.item);
        EXPECT_EQ(items,
                  (std::vector<std::u16string>{u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"15"}));
        // Counts with no item of their own (1, 10, 12, 16) preselect item 2, the "4", so OK writes
        // 4 back instead of the original count; listed counts survive as they were.
        const int kept = r.item == 2 ? 4 : r.beats;
        EXPECT_EQ(song()->master->get_beat_num(), kept) << "OK stores the item's count";
    }
}

// Every look is preceded by an edit, so the six entries show whether that edit recomputed the
// estimate; the size is 176.4 times the seconds in each non-zero row.
TEST_F(SongDialogs, ProjectEstimateFollowsTempoAndMeasureEditsButNotTheBeats) {
    song()->master->set_meas_num(1);
    std::vector<std::pair<std::u16string, std::u16string>> shown;
    auto look = [&](rzpWindow* d) { shown.emplace_back(text_of(d, kSize), text_of(d, kTime)); };
    act("DLG_PROJECT", [&](rzpWindow* d) {
        look(d);                     // 1 measure of 4 beats at 120
        type_into(d, kTempo, u"60"); // twice as long
        look(d);
        // Choosing 2 beats leaves the pair at 705.60 and 4.00, the 4-beat figures, because only
        // tempo and measure edits recompute.
        rzp_dlg_user_select(d, kBeats, 0); // 2 beats: not estimated again
        look(d);
        // Now 3 measures of 2 beats at 60 give 6 beats of 1 second each, 6.00 seconds, and 176.4
        // times 6 is 1058.40.
        type_into(d, kMeasNum, u"3"); // 3 measures of the 2 beats now chosen
        look(d);
        // A zero tempo and text that is no number both show zeros rather than dividing or keeping
        // the last figures.
        type_into(d, kTempo, u"0");
        look(d);
        type_into(d, kTempo, u"fast");
        look(d);
        rzp_dlg_user_click(d, 2);
    });
    EXPECT_FALSE(Dialog_Project(nullptr));
    const std::vector<std::pair<std::u16string, std::u16string>> want = {
        {u"352.80", u"2.00"},  {u"705.60", u"4.00"}, {u"705.60", u"4.00"},
        {u"1058.40", u"6.00"}, {u"0.00", u"0.00"},   {u"0.00", u"0.00"}};
    EXPECT_EQ(shown, want);
}

struct ProjectCase {
    const char16_t *tempo, *meas;
    const char16_t* told;
};

// The tempo must lie in 20 to 600 inclusive and the measure count must be at least 1; a refused
// pair leaves the dialog open with one message box.
TEST_F(SongDialogs, ProjectTempoAndMeasureLimits) {
    const ProjectCase cases[] = {
        {u"19", u"4", u"tempo (20 - 600)"},
        {u"601", u"4", u"tempo (20 - 600)"},
        {u"19.99", u"4", u"tempo (20 - 600)"},
        {u"x", u"4", u"tempo (20 - 600)"},
        {u"120", u"0", u"meas"},
        {u"120", u"-2", u"meas"},
        {u"120", u"", u"meas"},
        {u"0", u"0", u"meas"},
        {u"20", u"1", nullptr},
        {u"600", u"7", nullptr},
        {u"133.5", u"12", nullptr},
    };
    // Makes the fixture's presenter answer every message box with OK so the refusals do not block.
    presenter.answer = qoID_OK;
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(rztest::narrow(c.tempo) + " " + rztest::narrow(c.meas));
        bool open = false;
        act("DLG_PROJECT", [&](rzpWindow* d) {
            type_into(d, kTempo, c.tempo);
            type_into(d, kMeasNum, c.meas);
            rzp_dlg_user_click(d, 1);
            // A refusal keeps the dialog open, so the script cancels it to let Dialog_Project
            // return.
            open = !ended(d);
            if (open) rzp_dlg_user_click(d, 2);
        });
        Dialog_Project(nullptr);
        // The row with tempo 0 and measures 0 expects only "meas", so the measure count is checked
        // before the tempo and a refusal stops at the first bad field.
        EXPECT_EQ(open, c.told != nullptr);
        EXPECT_EQ(boxes(), c.told ? std::vector<std::u16string>{c.told} : std::vector<std::u16string>{});
        if (!c.told) {
            double tempo = 0;
            ASSERT_TRUE(qoWide_read_double(c.tempo, &tempo));
            // Accepted tempos are parsed the same way the test reads them, so 133.5 must arrive
            // exactly as the float 133.5.
            EXPECT_EQ(song()->master->get_tempo(), static_cast<float>(tempo));
            EXPECT_EQ(song()->master->get_meas_num(), std::stoi(rztest::narrow(c.meas)));
        }
    }
}

// Any clocks per beat but 480 makes a project the composer cannot load, and 0 divides by zero:
// the field shows 480, cannot be typed into, and OK keeps 480 whatever it holds.
TEST_F(SongDialogs, ProjectClocksPerBeatAreShownAndKeptAt480) {
    std::u16string shown;
    bool read_only = false;
    act("DLG_PROJECT", [&](rzpWindow* d) {
        shown = text_of(d, kBeatClock);
        // Reads the edit's read-only flag through the Qt widget behind the dialog item; a
        // non-QLineEdit yields false and fails the check.
        auto* edit = qobject_cast<QLineEdit*>(rzpq_widget(rzp_dlg_item(d, kBeatClock)));
        read_only = edit && edit->isReadOnly();
        type_into(d, kBeatClock, u"0");
        type_into(d, kName, u"ベース曲");
        rzp_dlg_user_click(d, 1);
    });
    ASSERT_TRUE(Dialog_Project(nullptr));
    EXPECT_EQ(shown, u"480");
    EXPECT_TRUE(read_only);
    // The 0 typed into the read-only field is ignored; OK still stores 480.
    EXPECT_EQ(song()->master->get_beat_clock(), 480);
    int len = 0;
    const char* name = song()->text->get_name(&len);
    // The name typed as wide text is stored as multi-byte text; the test compares the stored
    // length and bytes exactly.
    EXPECT_EQ(std::string(name, static_cast<size_t>(len)), "\x83\x78\x81\x5B\x83\x58\x8B\xC8");
}

TEST_F(SongDialogs, EditingThePropertiesMarksTheSongAndFitsTheMeasuresToTheEvents) {
    add_units(1);
    // One note-on for unit 0 at 5 times 1920 plus 10 clocks, ten clocks past five 1920-clock
    // spans.
    put({{5 * 1920 + 10, 0, rznaEVENTKIND_ON, 480}});
    act("DLG_PROJECT", [&](rzpWindow* d) {
        type_into(d, kMeasNum, u"2");
        rzp_dlg_user_click(d, 1);
    });
    Project_EditProperties();
    // The 2 typed measures are raised to 6 so that the event put above still falls inside the
    // song.
    EXPECT_EQ(song()->master->get_meas_num(), 6);
    EXPECT_TRUE(mark_.is_set());
    mark_.clear();
    // A cancelled properties dialog must leave the mark unset even though it opened the same
    // dialog.
    act("DLG_PROJECT", [](rzpWindow* d) { rzp_dlg_user_click(d, 2); });
    Project_EditProperties();
    EXPECT_FALSE(mark_.is_set()) << "cancelled";
}

// ---- property, about, comment -------------------------------------------------------------------

TEST_F(SongDialogs, PropertyShowsTheCountsBesideTheLimits) {
    // Three units and two voices, so the expected texts pair 2 and 3 with their fixed numbers.
    add_units(3);
    add_wav_woices({"a", "b"});
    put({{0, 0, rznaEVENTKIND_ON, 480}, {0, 1, rznaEVENTKIND_KEY, 0x4000}});
    // The event count is taken after put, so it includes the two events just added.
    const int events = list()->count_all();
    std::vector<std::u16string> shown;
    intptr_t result = -1;
    act("DLG_PROPERTY", [&](rzpWindow* d) {
        for (int id : {1041, 1045, 1038, 1039, 1036, 1037})
            shown.push_back(text_of(d, id));
        rzp_dlg_user_click(d, 1);
    });
    // Opens the dialog by resource name with its procedure directly; a click on control 1 ends it
    // with result 1.
    result = qoDialog_box(nullptr, "DLG_PROPERTY", dlg_Property, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"2", u"100", u"3", u"50",
                                                  rztest::u16(std::to_string(events)), u"500000"}));
}

TEST_F(SongDialogs, AboutShowsTheVersionLineAndTheState) {
    std::vector<std::u16string> shown;
    act("DLG_ABOUT", [&](rzpWindow* d) {
        for (int id : {1004, 1064, 1035, 1002})
            shown.push_back(text_of(d, id));
        rzp_dlg_user_click(d, 1);
    });
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_ABOUT", dlg_About, 0), 1);
    // Escape closes the about box with result 0, unlike the click on control 1 above.
    act("DLG_ABOUT", [](rzpWindow* d) { rzp_dlg_user_key(d, VK_ESCAPE); });
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_ABOUT", dlg_About, 0), 0);
    // The version line is built by the same call the dialog uses, into a 96-unit buffer, so the
    // test does not hard-code it.
    char16_t version[96];
    ASSERT_TRUE(About_VersionText(version, 96));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"== About ==", u"rezona Kalidor", version, u"beta test"}));
}

TEST_F(SongDialogs, TheCommentKeepsItsLineBreaksAndCodePage) {
    // "line one", CR LF, "コメント" in CP932.
    const std::string comment = "line one\r\n\x83\x52\x83\x81\x83\x93\x83\x67";
    // The comment is stored as raw bytes with an explicit length, which keeps the CR LF pair as
    // two bytes.
    ASSERT_TRUE(song()->text->set_comment(comment.c_str(), static_cast<int>(comment.size())));
    std::u16string shown;
    act("DLG_COMMENT", [&](rzpWindow* d) {
        shown = text_of(d, 1127);
        rzp_dlg_user_click(d, 1);
    });
    // Dialog_Comment returns true on OK; the first pass types nothing, so it tests a round trip of
    // untouched text.
    ASSERT_TRUE(Dialog_Comment(nullptr));
    EXPECT_EQ(shown, u"line one\r\nコメント");
    int len = 0;
    const char* kept = song()->text->get_comment(&len);
    // Converting the shown text back must reproduce the stored bytes exactly, line breaks
    // included.
    EXPECT_EQ(std::string(kept, static_cast<size_t>(len)), comment) << "unchanged text, unchanged bytes";
    // OK marks the song even when the comment did not change.
    EXPECT_TRUE(mark_.is_set());

    // Typed text with a blank line and a wide character is stored with CR LF breaks and the
    // multi-byte form of that character.
    act("DLG_COMMENT", [](rzpWindow* d) {
        type_into(d, 1127, u"a\r\nb\r\n\r\n漢");
        rzp_dlg_user_click(d, 1);
    });
    ASSERT_TRUE(Dialog_Comment(nullptr));
    kept = song()->text->get_comment(&len);
    EXPECT_EQ(std::string(kept, static_cast<size_t>(len)), "a\r\nb\r\n\r\n\x8A\xBF");

    // Clearing the mark first lets the cancel case prove that cancelling leaves it unset.
    mark_.clear();
    act("DLG_COMMENT", [](rzpWindow* d) {
        type_into(d, 1127, u"gone");
        rzp_dlg_user_click(d, 2);
    });
    EXPECT_FALSE(Dialog_Comment(nullptr));
    kept = song()->text->get_comment(&len);
    EXPECT_EQ(std::string(kept, static_cast<size_t>(len)), "a\r\nb\r\n\r\n\x8A\xBF");
    EXPECT_FALSE(mark_.is_set());
}

// The whole text of a control, however long.
std::u16string whole_text(rzpWindow* dialog, int id) {
    // A buffer of 262144 UTF-16 units, so even a comment at its limit is read whole instead of
    // cut.
    std::vector<char16_t> buf(1 << 18);
    const int n = rzp_window_get_text(rzp_dlg_item(dialog, id), buf.data(), static_cast<int>(buf.size()));
    // A negative count from the window call becomes a marker string, which fails any comparison
    // rather than giving an empty text.
    return n < 0 ? u"<none>" : std::u16string(buf.data(), static_cast<size_t>(n));
}

// A text chunk's body, as a song file holds it, read into the song's text.
bool read_text_body(rznaText* text, bool comment, const std::string& bytes) {
    // Returns false without reading if no temporary file can be made.
    FILE* f = std::tmpfile();
    if (!f) return false;
    const int32_t len = static_cast<int32_t>(bytes.size());
    // Writes the body length as a 4-byte little-endian prefix; 300 bytes, for example, give 0x2C
    // 0x01 0x00 0x00.
    const uint8_t head[4] = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                             static_cast<uint8_t>(len >> 16), static_cast<uint8_t>(len >> 24)};
    std::fwrite(head, 1, 4, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    // Rewinds before reading, so the reader sees the prefix first; the file is closed whether or
    // not the read succeeded.
    const bool ok = comment ? text->read_comment(f) : text->read_name(f);
    std::fclose(f);
    return ok;
}

// A comment read from a file at its limit, cut inside a two-byte character or holding bytes no
// character has, is taken back by OK as it stands when the user left it alone; what the user
// typed is held to the limit as ever.
TEST_F(SongDialogs, ACommentReadAtItsLimitPassesOkUnchanged) {
    const int max = rznaText::k_comment_max;
    // Each body is this x, one byte short of the limit, plus one or two trailing bytes, so every
    // row sits at or just past the limit.
    const std::string x(static_cast<size_t>(max - 1), 'x');
    const struct {
        const char* what;
        std::string in_file;
        std::u16string typed_at_end; // empty: left as shown
        bool taken;
        std::string kept;
    } rows[] = {
        {"cut inside a two-byte character", x + "\x82\xa0", u"", true, x},
        {"a lone lead byte at its limit", x + "\x82", u"", true, x + "\x82"},
        {"a lead byte before a byte no trail has", x.substr(1) + "\x81\x20", u"", true,
         x.substr(1) + "\x81\x20"},
        {"a byte no character has at its limit", x + "\xa0", u"", true, x + "\xa0"},
        {"cut, and a character typed to its limit", x + "\x82\xa0", u"y", true, x + "y"},
        {"cut, and a two-byte character typed past its limit", x + "\x82\xa0", u"あ", false, x},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(read_text_body(song()->text, true, r.in_file));
        int len = 0;
        const char* read = song()->text->get_comment(&len);
        // A null comment is kept as an empty string so the refused row can still compare against
        // what was read.
        const std::string before(read ? read : "", read ? static_cast<size_t>(len) : 0);
        bool ended_by_ok = false;
        act("DLG_COMMENT", [&](rzpWindow* d) {
            // Appends to the whole shown text so that only the typed character decides whether the
            // result fits.
            if (!r.typed_at_end.empty()) type_into(d, 1127, whole_text(d, 1127) + r.typed_at_end);
            rzp_dlg_user_click(d, 1);
            ended_by_ok = ended(d);
            if (!ended_by_ok) rzp_dlg_user_click(d, 2);
        });
        // Message boxes are answered with OK, so a refusal shows one box and returns to the open
        // dialog, which the script then cancels.
        presenter.answer = qoID_OK;
        EXPECT_EQ(Dialog_Comment(nullptr), r.taken);
        EXPECT_EQ(ended_by_ok, r.taken);
        // Only the row whose typed two-byte character goes past the limit is refused, with a
        // single "set comment" box.
        EXPECT_EQ(boxes(),
                  r.taken ? std::vector<std::u16string>{} : std::vector<std::u16string>{u"set comment"});
        const char* kept = song()->text->get_comment(&len);
        // On refusal the comment must still be exactly what the file held, not the text shown or
        // typed.
        EXPECT_TRUE(std::string(kept, static_cast<size_t>(len)) == (r.taken ? r.kept : before))
            << "kept " << len << " bytes";
    }
}

// ---- unit ------------------------------------------------------------------------------------------

TEST_F(SongDialogs, AUnitTakesNamesOfAtMost16Bytes) {
    const struct {
        const char16_t* typed;
        std::string kept;
    } cases[] = {
        {u"bass", "bass"},
        {u"0123456789abcdef", "0123456789abcdef"},
        {u"ベースベースベース", "bass"}, // 18 bytes: the old name stays
        {u"ベースベース音", "\x83\x78\x81\x5B\x83\x58\x83\x78\x81\x5B\x83\x58\x89\xB9"},
        {u"", ""},
    };
    // Two units; events for unit 1 are an on and a key, and the one for unit 0 must not be counted
    // in its dialog.
    add_units(2);
    put({{0, 1, rznaEVENTKIND_ON, 10}, {10, 1, rznaEVENTKIND_KEY, 10}, {0, 0, rznaEVENTKIND_ON, 10}});
    for (const auto& c : cases) {
        SCOPED_TRACE(rztest::narrow(c.typed));
        // Rows keeping "bass" reset unit 1's name first, so the refused 18-byte name is seen to
        // leave the old name in place.
        if (c.kept == "bass") {
            ASSERT_TRUE(song()->unit_get_writable(1)->set_name("bass", 4));
        }
        std::u16string events;
        act("DLG_UNIT", [&](rzpWindow* d) {
            events = text_of(d, 1036);
            type_into(d, kName, c.typed);
            rzp_dlg_user_click(d, 1);
        });
        mark_.clear();
        ASSERT_TRUE(Unit_Config(1));
        // The event count shown is unit 1's two events, not the three in the list.
        EXPECT_EQ(events, u"2");
        EXPECT_EQ(unit_name(1), c.kept);
        // The song is marked on every OK, including the row whose name was refused.
        EXPECT_TRUE(mark_.is_set());
    }
    // No such unit: ended unseen.
    bool shown = false;
    act("DLG_UNIT", [&](rzpWindow*) { shown = true; });
    // Index 5 is past the two units, so the dialog returns 0 without ever running the script.
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_UNIT", dlg_Unit, 5), 0);
    EXPECT_FALSE(shown);
}

// ---- voice -------------------------------------------------------------------------------------

constexpr int kType = 1147, kStatus = 1023, kKey = 1082, kPlus = 1136, kMinus = 1138, kVoiceTuning = 1080;
constexpr int kVoiceLoop = 1003, kSmooth = 1009, kBeatFit = 1132;

class VoiceDialog : public SongDialogs {
  protected:
    // Adds four voices in a fixed order, PCM, a two-unit voice file, a noise and an Ogg tone, so
    // indices 0 to 3 match the rows below.
    void SetUp() override {
        SongDialogs::SetUp();
        rztest::VoiceFileVoice v;
        v.wave = {{0, 0}, {128, 100}};
        write("two.rzvoice", rztest::voice_file({v, v}));
        write("hiss.rznoise", rztest::noise_file(22050, {rztest::NoiseLayer{}}));
        write("tone.ogg", rztest::ogg_encode(rztest::ogg_tones(4410, 1, 22050), 1, 22050));
        add_wav_woices({"pcm"});
        // Each file goes through the same add path the user's file chooser uses; a failure names
        // the file.
        for (const char* f : {"two.rzvoice", "hiss.rznoise", "tone.ogg"})
            ASSERT_TRUE(Woice_AddFile(nullptr, path(f).c_str())) << f;
    }
    // First unit of a voice, writable so tests can set its key, tuning and flags before opening
    // the dialog.
    rznaVoiceUnit* voice0(int woice) { return song()->woice_get_writable(woice)->get_voice_writable(0); }
};

// For each voice type the dialog's type, status and name texts are read, and the voice file alone
// disables the key and hides the seven extra controls.
TEST_F(VoiceDialog, EachTypeShowsItsStatusAndTheVoiceFileHidesWhatItDoesNotUse) {
    const struct {
        int woice;
        const char16_t *type, *status;
        bool key_enabled, extras_shown;
    } rows[] = {
        {0, u"PCM", u"Mono 16bit 44100Hz 2000sample", true, true},
        {1, u"rezona Voice", u"rzvoice [2]", false, false},
        {2, u"rezona Noise", u"0.50 sec", true, true},
        {3, u"Ogg Vorbis", u"Mono 22050Hz 4410sample", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.woice);
        std::u16string type, status, name;
        bool key_enabled = false, key_label = false;
        std::vector<bool> shown;
        act("DLG_WOICE", [&](rzpWindow* d) {
            type = text_of(d, kType);
            status = text_of(d, kStatus);
            name = text_of(d, kName);
            key_enabled = rzp_window_is_enabled(rzp_dlg_item(d, kKey));
            // The key's label control follows the key field's enabled state.
            key_label = rzp_window_is_enabled(rzp_dlg_item(d, 1105));
            for (int id : {kVoiceLoop, kSmooth, kBeatFit, kPlus, kMinus, kVoiceTuning, 1117})
                shown.push_back(rzp_window_is_shown(rzp_dlg_item(d, id)));
            rzp_dlg_user_click(d, 2);
        });
        Woice_Config(r.woice);
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(name, rztest::u16(woice_name(r.woice)));
        EXPECT_EQ(key_enabled, r.key_enabled);
        EXPECT_EQ(key_label, r.key_enabled);
        EXPECT_EQ(shown, std::vector<bool>(7, r.extras_shown));
    }
}

TEST_F(VoiceDialog, PlusAndMinusStayWithinTheKeyRange) {
    // Keys are stored times 256, so this is key 100 with no fraction.
    voice0(0)->basic_key = 100 * 256;
    std::vector<std::u16string> keys;
    act("DLG_WOICE", [&](rzpWindow* d) {
        keys.push_back(text_of(d, kKey));
        // Plus at 100 leaves it, because 112 is past the upper key 108; minus steps by 12 down to
        // 28, where 16 would be below 21, so further minus clicks are ignored, not clamped to 21.
        for (int id : {kPlus, kMinus, kMinus, kMinus, kMinus, kMinus, kMinus, kMinus, kMinus, kPlus}) {
            rzp_dlg_user_click(d, id);
            keys.push_back(text_of(d, kKey));
        }
        rzp_dlg_user_click(d, 1);
    });
    Woice_Config(0);
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"100", u"100", u"88", u"76", u"64", u"52", u"40", u"28",
                                                 u"28", u"28", u"40"}));
    // OK stores the shown key 40 as 40 times 256.
    EXPECT_EQ(voice0(0)->basic_key, 40 * 256);
}

struct TuningCase {
    const char16_t* typed;
    bool refused;
    float kept;
};

// A beat-fit voice's length is divided by its tuning: what is not a finite number above 0 is
// told and keeps the dialog open; a negative one is made positive and a large one cut to 256.
TEST_F(VoiceDialog, TuningMustBeAFiniteNumberAboveZero) {
    // Tuning is refused when zero, not a number, infinite, empty or too small to be above zero;
    // -1.5 is kept as 1.5 and 999 as 256.
    const TuningCase cases[] = {
        {u"0", true, 0},     {u"x", true, 0},      {u"nan", true, 0},         {u"inf", true, 0},
        {u"-0", true, 0},    {u"", true, 0},       {u"1e-50", true, 0},       {u"-1.5", false, 1.5f},
        {u"2", false, 2.0f}, {u"999", false, 256}, {u"0.001", false, 0.001f},
    };
    presenter.answer = qoID_OK;
    // Runs every case in both interface languages, since the refusal box text is localized.
    for (bool japanese : {false, true}) {
        Localize_SetLanguage(japanese);
        for (const TuningCase& c : cases) {
            SCOPED_TRACE(rztest::narrow(c.typed));
            // Reset each time so a refused case shows that the tuning was left at 1.0.
            voice0(0)->tuning = 1.0f;
            bool open = false;
            act("DLG_WOICE", [&](rzpWindow* d) {
                type_into(d, kVoiceTuning, c.typed);
                rzp_dlg_user_click(d, 1);
                open = !ended(d);
                if (open) rzp_dlg_user_click(d, 2);
            });
            Woice_Config(0);
            EXPECT_EQ(open, c.refused);
            const std::u16string told = japanese ? u"チューニングの値が異常です" : u"tuning";
            EXPECT_EQ(boxes(), c.refused ? std::vector<std::u16string>{told} : std::vector<std::u16string>{});
            EXPECT_EQ(voice0(0)->tuning, c.refused ? 1.0f : c.kept);
        }
    }
    // Restores English so later tests see the default language.
    Localize_SetLanguage(false);
}

TEST_F(VoiceDialog, FlagsNameAndKeyAreSetAndUntouchedFieldsKeepTheirValues) {
    const struct {
        bool loop, smooth, beat_fit;
        uint32_t flags;
    } rows[] = {{false, false, false, 0},
                {true, false, false, 1},
                {false, true, false, 2},
                {false, false, true, 4},
                {true, true, true, 7}};
    for (const auto& r : rows) {
        // Starts with every box the row wants unset and every other one set, plus bit 0x10, so
        // each box must change and a bit the dialog does not own must survive.
        voice0(3)->voice_flags = 0x10 | (r.flags ^ 7);
        act("DLG_WOICE", [&](rzpWindow* d) {
            rzp_control_set_check(rzp_dlg_item(d, kVoiceLoop), r.loop);
            rzp_control_set_check(rzp_dlg_item(d, kSmooth), r.smooth);
            rzp_control_set_check(rzp_dlg_item(d, kBeatFit), r.beat_fit);
            rzp_dlg_user_click(d, 1);
        });
        Woice_Config(3);
        // Loop, smooth and beat fit map to bits 1, 2 and 4; 0x10 is kept in every row.
        EXPECT_EQ(voice0(3)->voice_flags, 0x10 | r.flags) << r.flags << ": other bits kept";
    }
    // A key and a tuning finer than their fields stay as they were when the fields are left.
    voice0(0)->basic_key = 60 * 256 + 100;
    // A tuning finer than the three decimals the field shows, paired with a key holding a 100/256
    // fraction.
    voice0(0)->tuning = 1.0012345f;
    std::u16string key, tuning;
    act("DLG_WOICE", [&](rzpWindow* d) {
        key = text_of(d, kKey);
        tuning = text_of(d, kVoiceTuning);
        type_into(d, kName, u"ピアノ");
        rzp_dlg_user_click(d, 1);
    });
    Woice_Config(0);
    EXPECT_EQ(key, u"60");
    // Untouched fields show rounded values, yet OK keeps the exact stored ones, so opening and
    // closing does not lose precision.
    EXPECT_EQ(tuning, u"1.001");
    EXPECT_EQ(voice0(0)->basic_key, 60 * 256 + 100);
    EXPECT_EQ(voice0(0)->tuning, 1.0012345f);
    EXPECT_EQ(woice_name(0), "\x83\x73\x83\x41\x83\x6D");
    EXPECT_TRUE(mark_.is_set());
    // A typed key is clamped to 21 .. 108.
    for (const auto& [typed, want] : {std::pair{u"120", 108}, std::pair{u"3", 21}, std::pair{u"72", 72}}) {
        act("DLG_WOICE", [&](rzpWindow* d) {
            type_into(d, kKey, typed);
            rzp_dlg_user_click(d, 1);
        });
        Woice_Config(0);
        // Typed keys outside 21 to 108 are clamped, unlike the plus and minus buttons above, which
        // ignore a step past the range.
        EXPECT_EQ(voice0(0)->basic_key, want * 256) << rztest::narrow(typed);
    }
    // The voice file's units keep their own keys and tunings.
    voice0(1)->tuning = 1.5f;
    // The voice file's second unit gets a different tuning so the test can see that OK touches
    // neither unit.
    song()->woice_get_writable(1)->get_voice_writable(1)->tuning = 0.75f;
    act("DLG_WOICE", [&](rzpWindow* d) { rzp_dlg_user_click(d, 1); });
    Woice_Config(1);
    EXPECT_EQ(voice0(1)->tuning, 1.5f);
    EXPECT_EQ(song()->woice_get(1)->get_voice(1)->tuning, 0.75f);
    // No such voice: ended unseen.
    bool shown = false;
    act("DLG_WOICE", [&](rzpWindow*) { shown = true; });
    // Index 9 is past the four voices, so the dialog returns 0 unshown.
    EXPECT_EQ(qoDialog_box(nullptr, "DLG_WOICE", dlg_Woice, 9), 0);
    EXPECT_FALSE(shown);
}

// ---- add unit ---------------------------------------------------------------------------------

TEST_F(SongDialogs, AddUnitOffersTheVoicesAndNamesTheUnitAfterTheChosenOne) {
    // Without voices: only "no voice", in the interface's language, and the request's name.
    for (bool japanese : {false, true}) {
        // With no voices the combo holds only the localized "no voice" item and the name stays
        // "unit"; two adds make units 0 and 1.
        Localize_SetLanguage(japanese);
        std::vector<std::u16string> items;
        std::u16string name;
        act("DLG_ADDUNIT", [&](rzpWindow* d) {
            items = combo_items(d, 1153);
            name = text_of(d, kName);
            rzp_dlg_user_click(d, 1);
        });
        ASSERT_TRUE(Unit_Add());
        EXPECT_EQ(items, std::vector<std::u16string>{japanese ? u"音源なし" : u"no voice"});
        EXPECT_EQ(name, u"unit");
    }
    Localize_SetLanguage(false);
    EXPECT_EQ(unit_name(1), "unit");
    // No voice is chosen, so no voice-number event is written for the new unit.
    EXPECT_TRUE(list()->count_all() == 0) << "no voice-number event without voices";

    add_wav_woices({"bass", "0123456789abcdef"});
    // Voice 1's name is emptied, so its combo item is empty and its suggested unit name falls back
    // to "u-no name".
    ASSERT_TRUE(song()->woice_get_writable(1)->set_name("", 0));
    std::vector<std::u16string> items, names;
    act("DLG_ADDUNIT", [&](rzpWindow* d) {
        items = combo_items(d, 1153);
        names.push_back(text_of(d, kName));
        // Each selection rewrites the name field from the chosen voice, then the typed name
        // overrides it.
        rzp_dlg_user_select(d, 1153, 1);
        names.push_back(text_of(d, kName));
        rzp_dlg_user_select(d, 1153, 0);
        names.push_back(text_of(d, kName));
        rzp_dlg_user_select(d, 1153, 1);
        type_into(d, kName, u"my lead");
        rzp_dlg_user_click(d, 1);
    });
    ASSERT_TRUE(Unit_Add());
    EXPECT_EQ(items, (std::vector<std::u16string>{u"bass", u""}));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"u-bass", u"u-no name", u"u-bass"}));
    EXPECT_EQ(unit_name(2), "my lead");
    // The new unit 2 gets one voice-number event at clock 0 carrying the chosen index 1.
    EXPECT_EQ(rztest::unit_events(list(), 2), (std::vector<rztest::Ev>{{0, 2, rznaEVENTKIND_VOICE_NO, 1}}));

    // A long voice name is cut on a character boundary to fit a unit's 16 bytes.
    ASSERT_TRUE(song()->woice_get_writable(1)->set_name("0123456789abcdef", 16));
    std::u16string cut;
    act("DLG_ADDUNIT", [&](rzpWindow* d) {
        rzp_dlg_user_select(d, 1153, 1);
        cut = text_of(d, kName);
        rzp_dlg_user_click(d, 1);
    });
    ASSERT_TRUE(Unit_Add());
    // "u-" takes 2 of the 16 bytes, so only the voice name's first 14 bytes fit.
    EXPECT_EQ(cut, u"u-0123456789abcd");
    EXPECT_EQ(unit_name(3), "u-0123456789abcd");
    // Cancel adds nothing.
    act("DLG_ADDUNIT", [](rzpWindow* d) { rzp_dlg_user_click(d, 2); });
    EXPECT_FALSE(Unit_Add());
    // Four units from the four OKs above; the cancel added none.
    EXPECT_EQ(song()->unit_num(), 4);
}

} // namespace
