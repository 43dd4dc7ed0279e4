// Voice files through the document: what the default document writes, what a file becomes in
// the editor's units, what the editor refuses (leaving the document as it was), and saves that
// fail keeping the old file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "framework/platform/os/files.h"
#include "project_builder.h"
#include "voice_fixtures.h"

namespace {

namespace fs = std::filesystem;
using rztest::DocBench;
using rztest::DocShot;
using rztest::shot_of;
using rztest::VoiceFileVoice;

// WoiceFile_Load takes a path, not a buffer, so the bytes go through a file first; the load's own
// result is returned.
bool load_bytes(WoiceEdit& doc, const std::vector<uint8_t>& bytes, const fs::path& at) {
    rztest::write_bytes(at, bytes);
    return doc.WoiceFile_Load(at.u16string().c_str());
}

// Returns an empty vector when the save fails, so a failed save can never equal an expected file's
// bytes.
std::vector<uint8_t> save_bytes(const WoiceEdit& doc, const fs::path& at) {
    if (!doc.WoiceFile_Save(at.u16string().c_str())) return {};
    return rztest::read_bytes(at);
}

TEST(VoiceFile, TheDefaultDocumentSavesUnitAAloneAsTheFormatTableSays) {
    DocBench b;
    rztest::TempDir dir;
    // Only unit A is expected in the file, built as the fixtures describe the default; the default
    // unit B has volume 0 and is left out.
    const std::vector<uint8_t> want = rztest::voice_file({rztest::default_unit_a_in_file()});
    EXPECT_EQ(save_bytes(b.doc, dir / "a.rzvoice"), want)
        << rztest::hex(save_bytes(b.doc, dir / "a.rzvoice"));
    // The save must leave only the target file, with no temporary file beside it.
    EXPECT_EQ(rztest::names_in(dir.path), std::vector<std::string>{"a.rzvoice"}) << "no temporary file left";
}

// Sets data_flags to 1 and so writes no envelope block. The no_envelope case shows the loader then
// supplying the default envelope and reporting data_flags 3.
VoiceFileVoice coordinate(std::vector<rztest::BuildPoint> points, int reso = 256) {
    VoiceFileVoice v = rztest::default_unit_a_in_file();
    v.data_flags = 1;
    v.wave = std::move(points);
    v.wave_reso = reso;
    return v;
}

// The points are (harmonic, level) pairs; the cases below refuse harmonics 0 and 32.
VoiceFileVoice overtone(std::vector<rztest::BuildPoint> points) {
    VoiceFileVoice v = rztest::default_unit_a_in_file();
    v.data_flags = 1;
    v.wave_type = 1;
    v.wave = std::move(points);
    return v;
}

// The fps is the rate stored in the file. The loader rescales the head times to 1000 per second
// but leaves the release time as written.
VoiceFileVoice enveloped(int fps, std::vector<rztest::BuildPoint> head, rztest::BuildPoint release) {
    VoiceFileVoice v = rztest::default_unit_a_in_file();
    v.envelope_fps = fps;
    v.envelope_head = std::move(head);
    v.tail = release;
    return v;
}

// The body of a one-voice file whose envelope block has a body point: the builder writes none.
std::vector<uint8_t> with_body_point() {
    // Each field is written by hand because the builder has no way to write a body point.
    rztest::Bytes body;
    body.varint(0).varint(0).varint(0).varint(1);
    body.varint(0x2D00).varint(64).varint(64).varint(0x3F800000u).varint(3).varint(3);
    body.varint(0).varint(1).varint(256).u8(0).u8(0);
    body.varint(1000)
        .varint(1)
        .varint(1)
        .varint(1)
        .varint(0)
        .varint(96)
        .varint(5)
        .varint(50)
        .varint(1)
        .varint(0);
    // The u32 after the version is the body's byte count, so the declared size matches the bytes
    // that follow.
    rztest::Bytes file;
    file.tag("RZVOICE-").u32(20060111).u32(static_cast<uint32_t>(body.size())).raw(body);
    return file.b;
}

// The bytes come from a function, so each case builds its file when it runs. The check is null for
// refused files and is never called for them, because the test returns first.
struct LoadCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    bool loads;
    // What the units hold afterwards (for a file that loads).
    std::function<void(const WoiceEdit&)> check;
};

// Returns a pair so that EXPECT_EQ can compare against P and print both coordinates on a mismatch.
std::pair<int32_t, int32_t> wave_at(const WoiceEdit& d, int unit, int i) {
    const rznaPoint p = d.unit(unit)->wave_points[i];
    return {p.x, p.y};
}

std::pair<int32_t, int32_t> envelope_at(const WoiceEdit& d, int unit, int i) {
    const rznaPoint p = d.unit(unit)->envelope_points[i];
    return {p.x, p.y};
}

using P = std::pair<int32_t, int32_t>;

const LoadCase k_load_cases[] = {
    {"one_voice_leaves_unit_b_at_its_defaults",
     [] {
         // Unit B is absent from the file and takes its defaults: volume 0 and one wave point.
         return rztest::voice_file({coordinate({{0, 10}, {100, -20}})});
     },
     true,
     [](const WoiceEdit& d) {
         EXPECT_EQ(d.unit(0)->wave_num, 2);
         EXPECT_EQ(wave_at(d, 0, 1), P(100, -20));
         EXPECT_EQ(d.unit(1)->volume, 0);
         EXPECT_EQ(d.unit(1)->wave_num, 1);
     }},
    {"no_envelope_loads_the_default_envelope",
     [] {
         return rztest::voice_file({coordinate({{0, 0}, {128, 100}})});
     },
     true,
     [](const WoiceEdit& d) {
         // Nothing in the file names an envelope, yet the unit gets the default one: (0,96) at
         // slot 0, the release (1,0) at slot 31, and 31 as the head count.
         EXPECT_EQ(d.unit(0)->data_flags, 3u);
         EXPECT_EQ(envelope_at(d, 0, 0), P(0, 96));
         EXPECT_EQ(envelope_at(d, 0, 31), P(1, 0));
         EXPECT_EQ(d.unit(0)->envelope_head_num, 31);
     }},
    {"coordinate_at_resolution_128_doubles_x",
     [] {
         // Resolution 128 is half the editor's 256, so each x is doubled: 100 becomes 200, and the
         // unit then reports 256.
         return rztest::voice_file({coordinate({{0, 0}, {100, 5}}, 128)});
     },
     true,
     [](const WoiceEdit& d) {
         EXPECT_EQ(wave_at(d, 0, 1), P(200, 5));
         EXPECT_EQ(d.unit(0)->wave_reso, 256);
     }},
    {"coordinate_x_beyond_the_period_fails",
     [] {
         // At resolution 128 the largest x allowed is 127, so x = 128 is refused even though
         // doubling it would give 256.
         return rztest::voice_file({coordinate({{0, 0}, {128, 5}}, 128)});
     },
     false, nullptr},
    {"resolution_zero_fails",
     [] {
         return rztest::voice_file({coordinate({{0, 0}, {10, 5}}, 0)});
     },
     false, nullptr},
    {"negative_resolution_fails",
     [] {
         return rztest::voice_file({coordinate({{0, 0}, {10, 5}}, -4)});
     },
     false, nullptr},
    {"overtone_names_its_harmonics_and_unit_a_keeps_harmonic_1",
     [] {
         // Harmonic h is stored at index h-1. Harmonic 2 goes to index 1 with level 40 and
         // harmonic 5 to index 4 with level -7. Harmonics the file does not name are 0, except
         // harmonic 1 of unit A, which gets 128.
         return rztest::voice_file({overtone({{2, 40}, {5, -7}})});
     },
     true,
     [](const WoiceEdit& d) {
         EXPECT_EQ(d.unit(0)->wave_num, 31);
         EXPECT_EQ(wave_at(d, 0, 0), P(1, 128));
         EXPECT_EQ(wave_at(d, 0, 1), P(2, 40));
         EXPECT_EQ(wave_at(d, 0, 4), P(5, -7));
         EXPECT_EQ(wave_at(d, 0, 30), P(31, 0));
     }},
    {"overtone_unit_b_starts_silent",
     [] {
         // In unit B the unnamed harmonic 1 stays at 0, unlike in unit A.
         return rztest::voice_file({coordinate({{0, 0}, {64, 64}}), overtone({{3, 9}})});
     },
     true,
     [](const WoiceEdit& d) {
         EXPECT_EQ(wave_at(d, 1, 0), P(1, 0));
         EXPECT_EQ(wave_at(d, 1, 2), P(3, 9));
     }},
    {"overtone_harmonic_0_fails",
     [] {
         return rztest::voice_file({overtone({{0, 40}})});
     },
     false, nullptr},
    {"overtone_harmonic_32_fails",
     [] {
         return rztest::voice_file({overtone({{32, 40}})});
     },
     false, nullptr},
    {"32_wave_points_fail",
     [] {
         // 32 points are one too many; the next case shows that 31 is the most a wave may hold.
         std::vector<rztest::BuildPoint> p;
         for (int i = 0; i < 32; i++)
             p.push_back({i * 7, 0});
         return rztest::voice_file({coordinate(p)});
     },
     false, nullptr},
    {"31_wave_points_load",
     [] {
         std::vector<rztest::BuildPoint> p;
         // x steps by 8, so the last point sits at 30 × 8 = 240, still under the period of 256,
         // with y = 30 − 15 = 15.
         for (int i = 0; i < 31; i++)
             p.push_back({i * 8, i - 15});
         return rztest::voice_file({coordinate(p)});
     },
     true, [](const WoiceEdit& d) { EXPECT_EQ(wave_at(d, 0, 30), P(240, 15)); }},
    {"three_voices_fail",
     [] {
         // Three voices are more than the editor's two units.
         const VoiceFileVoice v = coordinate({{0, 0}, {64, 64}});
         return rztest::voice_file({v, v, v});
     },
     false, nullptr},
    {"no_voices_fail", [] { return rztest::voice_file({}); }, false, nullptr},
    {"a_noise_wave_fails",
     [] {
         // Wave type 2 is refused.
         VoiceFileVoice v = coordinate({});
         v.wave_type = 2;
         return rztest::voice_file({v});
     },
     false, nullptr},
    {"envelope_at_100_per_second_scales_its_times_but_not_the_release",
     [] {
         // At 100 per second the loader multiplies head times by 10 (10 becomes 100, 20 becomes
         // 200) and stores 1000 as the rate. Slot 2 stays empty, and the release in slot 31 keeps
         // its x of 30.
         return rztest::voice_file({enveloped(100, {{10, 64}, {20, 128}}, {30, 0})});
     },
     true,
     [](const WoiceEdit& d) {
         EXPECT_EQ(d.unit(0)->envelope_fps, 1000);
         EXPECT_EQ(envelope_at(d, 0, 0), P(100, 64));
         EXPECT_EQ(envelope_at(d, 0, 1), P(200, 128));
         EXPECT_EQ(envelope_at(d, 0, 2), P(0, 0));
         EXPECT_EQ(envelope_at(d, 0, 31), P(30, 0));
     }},
    {"envelope_at_500_per_second_fails",
     [] {
         // A rate of 500 per second is refused, unlike 100 and 1000.
         return rztest::voice_file({enveloped(500, {{10, 64}}, {1, 0})});
     },
     false, nullptr},
    {"envelope_of_32_head_points_fails",
     [] {
         // 32 head points would reach slot 31, the release's slot.
         std::vector<rztest::BuildPoint> head(32, rztest::BuildPoint{10, 10});
         return rztest::voice_file({enveloped(1000, head, {1, 0})});
     },
     false, nullptr},
    {"envelope_with_a_body_point_fails", with_body_point, false, nullptr},
    {"envelope_of_31_head_points_keeps_them_all",
     [] {
         // 31 head points fill slots 0..30 exactly. The last one is (30+1, 30×4) = (31, 120), and
         // the release stays in slot 31.
         std::vector<rztest::BuildPoint> head;
         for (int i = 0; i < 31; i++)
             head.push_back({i + 1, i * 4});
         return rztest::voice_file({enveloped(1000, head, {700, 0})});
     },
     true,
     [](const WoiceEdit& d) {
         EXPECT_EQ(envelope_at(d, 0, 30), P(31, 120));
         EXPECT_EQ(envelope_at(d, 0, 31), P(700, 0));
     }},
    {"fields_come_from_the_file",
     [] {
         // The fields are copied as written. data_flags comes back as 3, not the 1 written,
         // because the default envelope is added.
         VoiceFileVoice v = coordinate({{0, 0}, {64, 64}});
         v.basic_key = 0x3000;
         v.volume = 100;
         v.pan = 3;
         v.tuning = 0.5f;
         v.voice_flags = 5;
         return rztest::voice_file({v});
     },
     true,
     [](const WoiceEdit& d) {
         const rznaVoiceUnit* u = d.unit(0);
         EXPECT_EQ(u->basic_key, 0x3000);
         EXPECT_EQ(u->volume, 100);
         EXPECT_EQ(u->pan, 3);
         EXPECT_EQ(u->tuning, 0.5f);
         EXPECT_EQ(u->voice_flags, 5u);
         EXPECT_EQ(u->data_flags, 3u);
     }},
};

class VoiceFileLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(VoiceFileLoad, LoadsIntoTheEditorsUnitsOrLeavesTheDocumentAsItWas) {
    DocBench b;
    rztest::TempDir dir;
    // A document that differs from the defaults, prepared, so that a failure shows.
    b.doc.unit(0)->volume = 33;
    b.doc.unit(1)->volume = 20;
    b.doc.unit(1)->tuning = 2.0f;
    b.doc.select_unit(1);
    b.doc.toggle_mute(1);
    // Builds the woice's sound at 44100 Hz, so that a refused load can be shown to keep the same
    // woice object and the same sample buffer.
    ASSERT_TRUE(b.doc.ready_tone(44100));
    const DocShot before = shot_of(b.doc);
    const rznaWoice* woice_before = b.doc.woice();
    // The pointer is kept in order to compare identity, not sample contents.
    const uint8_t* frames_before = woice_before->get_instance(0)->samples;

    const bool loaded = load_bytes(b.doc, GetParam().bytes(), dir / "in.rzvoice");
    ASSERT_EQ(loaded, GetParam().loads);
    // A refused load must keep every part of the edited state: the unit values, the selected unit
    // 1, the mute on unit 1, and the woice with its samples.
    if (!loaded) {
        EXPECT_EQ(shot_of(b.doc), before);
        EXPECT_EQ(b.doc.woice(), woice_before) << "the same woice, its sound untouched";
        EXPECT_EQ(b.doc.woice()->get_instance(0)->samples, frames_before);
        EXPECT_EQ(b.doc.unit_index(), 1);
        EXPECT_TRUE(b.doc.is_muted(1));
        return;
    }
    GetParam().check(b.doc);
    // What was loaded is prepared to sound.
    EXPECT_NE(b.doc.woice()->get_instance(0)->samples, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceFileLoad, ::testing::ValuesIn(k_load_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A valid two-voice file, one voice of each wave kind with an envelope, is loaded cut to every
// possible length.
TEST(VoiceFile, AFileCutAtAnyOffsetIsRefusedAndChangesNothing) {
    VoiceFileVoice a = enveloped(1000, {{0, 50}, {300, 128}}, {200, 0});
    a.wave = {{0, 0}, {40, 90}, {200, -30}};
    VoiceFileVoice bv = overtone({{1, 100}, {3, 50}});
    bv.data_flags = 3;
    bv.volume = 40;
    const std::vector<uint8_t> whole = rztest::voice_file({a, bv});
    DocBench b;
    rztest::TempDir dir;
    ASSERT_TRUE(b.doc.ready_tone(44100));
    const DocShot before = shot_of(b.doc);
    // n stops one short of the whole size, so the full file never runs in this loop. The load
    // after the loop shows that the whole file loads, so every refusal comes from the cut.
    for (size_t n = 0; n < whole.size(); n++) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(
            load_bytes(b.doc, std::vector<uint8_t>(whole.begin(), whole.begin() + n), dir / "cut.rzvoice"));
        ASSERT_EQ(shot_of(b.doc), before);
    }
    EXPECT_TRUE(load_bytes(b.doc, whole, dir / "whole.rzvoice"));
}

// A missing path, a folder and a null path are each refused, and the document stays as it was.
TEST(VoiceFile, AMissingFileOrAFolderIsRefused) {
    DocBench b;
    rztest::TempDir dir;
    const DocShot before = shot_of(b.doc);
    EXPECT_FALSE(b.doc.WoiceFile_Load((dir / "none.rzvoice").u16string().c_str()));
    EXPECT_FALSE(b.doc.WoiceFile_Load(dir.path.u16string().c_str()));
    EXPECT_FALSE(b.doc.WoiceFile_Load(nullptr));
    EXPECT_EQ(shot_of(b.doc), before);
}

// A few bytes of envelope can lie minutes away. The table one voice may hold (16 MB, 380 seconds
// at 44100 Hz) loads; beyond it the load is refused with the memory code, not the format's, and
// the document stays as it was.
TEST(VoiceFile, EnvelopesLongerThanAVoiceMayHoldAreRefusedWithTheMemoryCode) {
    // At 1000 per second, x = 380000 is 380 seconds, the longest that loads. The rows at 381000,
    // and at 38100 × 10 with a rate of 100 per second, are one second beyond it.
    const VoiceFileVoice at_380s = enveloped(1000, {{380000, 100}}, {1, 0});
    // 31 head points, each INT32_MAX away: their sum exceeds any int32, and the load must still
    // answer with the memory code.
    std::vector<rztest::BuildPoint> longest(31, rztest::BuildPoint{INT32_MAX, 100});
    struct Row {
        const char* what;
        std::vector<VoiceFileVoice> voices;
        int why; // 0: loads
    } rows[] = {
        {"a point 380 seconds away", {at_380s}, 0},
        {"both units 380 seconds long", {at_380s, at_380s}, 0},
        {"a release of the longest time, which needs no table",
         {enveloped(1000, {{0, 96}}, {INT32_MAX, 0})},
         0},
        {"a point 381 seconds away", {enveloped(1000, {{381000, 100}}, {1, 0})}, rznaERR_MEMORY},
        {"38.1 seconds at 100 per second, 381 once scaled",
         {enveloped(100, {{38100, 100}}, {1, 0})},
         rznaERR_MEMORY},
        {"31 points of the longest time", {enveloped(1000, longest, {1, 0})}, rznaERR_MEMORY},
        {"unit B beyond, unit A within", {at_380s, enveloped(1000, {{381000, 100}}, {1, 0})}, rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DocBench b;
        rztest::TempDir dir;
        const DocShot before = shot_of(b.doc);
        const rznaWoice* woice_before = b.doc.woice();
        const fs::path at = dir / "in.rzvoice";
        rztest::write_bytes(at, rztest::voice_file(r.voices));
        int why = 0;
        // The overload with an out code leaves 0 on success. A load succeeds exactly when the row
        // expects code 0.
        EXPECT_EQ(b.doc.WoiceFile_Load(at.u16string().c_str(), &why), r.why == 0);
        EXPECT_EQ(why, r.why);
        if (r.why != 0) {
            EXPECT_EQ(shot_of(b.doc), before);
            EXPECT_EQ(b.doc.woice(), woice_before);
        } else {
            // A voice that loads has its envelope table built.
            EXPECT_NE(b.doc.woice()->get_instance(0)->envelope, nullptr);
        }
    }
}

// ---- saving -------------------------------------------------------------------------------------

TEST(VoiceFile, SavingSlimsWhatTheFileNeedsNot) {
    // The edit is applied to a default document; file lists the voices voice_file should produce
    // byte for byte.
    struct Case {
        const char* name;
        std::function<void(WoiceEdit&)> edit;
        std::vector<VoiceFileVoice> file;
    };
    VoiceFileVoice plain_env = rztest::default_unit_a_in_file();
    plain_env.data_flags = 1;
    VoiceFileVoice gaps = rztest::default_unit_a_in_file();
    gaps.envelope_head = {{0, 96}, {50, 10}, {70, 0}};
    gaps.tail = {400, 0};
    VoiceFileVoice harmonics = rztest::default_unit_a_in_file();
    harmonics.wave_type = 1;
    harmonics.wave = {{2, 30}, {5, -9}};
    VoiceFileVoice b_alone = rztest::default_unit_a_in_file();
    b_alone.volume = 9;
    b_alone.wave = {{0, 0}, {10, 10}};
    const Case cases[] = {
        {"the_full_flat_envelope_is_left_out",
         [](WoiceEdit& d) {
             // With slot 0 at (0,128) the envelope is the full flat one, so the file carries
             // plain_env: data_flags 1 and no envelope block.
             d.unit(0)->envelope_points[0] = {0, 128};
         },
         {plain_env}},
        {"empty_envelope_slots_close_up_and_the_release_follows",
         [](WoiceEdit& d) {
             // Slots 5 and 17 close up behind slot 0's default (0,96) and become head points 2 and
             // 3. The release (400,0) follows them.
             rznaPoint* e = d.unit(0)->envelope_points;
             e[5] = {50, 10};
             e[17] = {70, 0};
             e[31] = {400, 0};
         },
         {gaps}},
        {"silent_harmonics_are_left_out",
         [](WoiceEdit& d) {
             // Only harmonics 2 and 5 (indices 1 and 4) get levels here; the file holds just those
             // two.
             WoiceEdit::reset_overtone_points(d.unit(0), true);
             d.unit(0)->wave_type = 1;
             d.unit(0)->wave_points[1].y = 30;
             d.unit(0)->wave_points[4].y = -9;
         },
         {harmonics}},
        {"a_unit_a_of_volume_0_leaves_unit_b_first",
         [](WoiceEdit& d) {
             // Unit A at volume 0 is dropped, so unit B moves up and is written as the first
             // voice, with volume 9 and two points.
             d.unit(0)->volume = 0;
             d.unit(1)->volume = 9;
             d.unit(1)->wave_num = 2;
             d.unit(1)->wave_points[1] = {10, 10};
         },
         {b_alone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocBench b;
        rztest::TempDir dir;
        c.edit(b.doc);
        const DocShot before = shot_of(b.doc);
        EXPECT_EQ(save_bytes(b.doc, dir / "s.rzvoice"), rztest::voice_file(c.file));
        // Saving must not alter the document it writes from.
        EXPECT_EQ(shot_of(b.doc), before) << "saving leaves the document";
    }
}

TEST(VoiceFile, ADocumentWithNothingToWriteSavesNothing) {
    // Each edit makes unit A silent, by volume 0 or by a coordinate wave of a single point. The
    // default unit B has volume 0, so nothing is left to write: the save fails and creates no
    // file.
    const std::function<void(WoiceEdit&)> silent[] = {
        [](WoiceEdit& d) { d.unit(0)->volume = 0; },
        [](WoiceEdit& d) { d.unit(0)->wave_num = 1; },
    };
    for (const auto& edit : silent) {
        DocBench b;
        rztest::TempDir dir;
        edit(b.doc);
        EXPECT_FALSE(b.doc.WoiceFile_Save((dir / "x.rzvoice").u16string().c_str()));
        EXPECT_TRUE(rztest::names_in(dir.path).empty());
    }
}

TEST(VoiceFile, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        std::function<void(WoiceEdit&)> spoil;
    };
    // Each entry arms one fault in the file layer, or spoils the document itself.
    const Case cases[] = {
        {"flush", [](WoiceEdit&) { rzp_fault_arm(rzpFault::flush); }},
        {"sync", [](WoiceEdit&) { rzp_fault_arm(rzpFault::sync); }},
        {"close", [](WoiceEdit&) { rzp_fault_arm(rzpFault::close); }},
        {"rename", [](WoiceEdit&) { rzp_fault_arm(rzpFault::rename); }},
        // A wave the voice file cannot hold: the engine's writer fails part way.
        {"engine_writer", [](WoiceEdit& d) { d.unit(0)->wave_type = rznaWAVE_OGGV; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocBench b;
        rztest::TempDir dir;
        const fs::path target = dir / "kept.rzvoice";
        rztest::write_file(target, "the user's old file");
        c.spoil(b.doc);
        EXPECT_FALSE(b.doc.WoiceFile_Save(target.u16string().c_str()));
        // The fault is cleared before the checks, so that the reads and the next case run without
        // it.
        rzp_fault_clear();
        EXPECT_EQ(rztest::read_file(target), "the user's old file");
        // The target keeps its old text, and no temporary file remains beside it.
        EXPECT_EQ(rztest::names_in(dir.path), std::vector<std::string>{"kept.rzvoice"});
    }
}

// ---- random documents through a save and a load ---------------------------------------------------

// The document a save and a load make of a document, written from the normalisations alone:
// silent units go (the rest move up; unit B takes the defaults), harmonics of level 0 vanish
// and come back at their reset level (harmonic 1 of unit A at 128), empty envelope slots close up
// with the release behind them, and the full flat envelope comes back as the default one.
DocShot normalised(const DocShot& in) {
    // A unit survives when its volume is non-zero and it is not a coordinate wave of fewer than 2
    // points; survivors keep their order. An empty slot takes the unit a fresh DocBench has at
    // that index, so an empty unit B gets unit B's defaults.
    std::vector<rztest::UnitShot> kept;
    for (const rztest::UnitShot& u : in.units)
        if (u.volume != 0 && !(u.wave_type == 0 && u.wave_num < 2)) kept.push_back(u);
    DocShot out;
    for (size_t i = 0; i < 2; i++) {
        if (i >= kept.size()) {
            rztest::DocBench b;
            out.units.push_back(shot_of(*b.doc.unit(static_cast<int>(i))));
            continue;
        }
        rztest::UnitShot u = kept[i];
        const bool is_b = i == 1;
        // For an overtone unit, a level-0 harmonic comes back at its reset level. Index 0
        // (harmonic 1) of the first kept unit gets 128; every other harmonic gets 0.
        if (u.wave_type == 1) {
            for (int h = 0; h < 31; h++)
                if (u.wave[static_cast<size_t>(h)].second == 0)
                    u.wave[static_cast<size_t>(h)].second = (h == 0 && !is_b) ? 128 : 0;
        }
        // Slot 0 always starts the head, even when it is (0,0). Slots 1..30 are kept only when
        // they are not (0,0), and they close up in order.
        std::vector<std::pair<int32_t, int32_t>> head{u.envelope[0]};
        for (int s = 1; s < 31; s++)
            if (u.envelope[static_cast<size_t>(s)] != std::pair<int32_t, int32_t>(0, 0))
                head.push_back(u.envelope[static_cast<size_t>(s)]);
        const auto release = u.envelope[31];
        u.envelope.assign(32, {0, 0});
        // Exactly (0,128) followed by the release (1,0) is the full flat envelope: it reloads with
        // only slot 0 set to (0,96), and the release stays (1,0).
        if (head.size() == 1 && head[0] == std::pair<int32_t, int32_t>(0, 128) &&
            release == std::pair<int32_t, int32_t>(1, 0)) {
            u.envelope[0] = {0, 96};
        } else {
            for (size_t s = 0; s < head.size(); s++)
                u.envelope[s] = head[s];
        }
        u.envelope[31] = release;
        out.units.push_back(u);
    }
    return out;
}

// Randomises both units. Volume is 0 one time in five. Overtone waves have about a third of their
// harmonics silent. Coordinate x never decreases and is capped at 255, within the period. About a
// third of the envelope slots are empty, and one envelope in seven is the full flat one.
void randomise(WoiceEdit& d, std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 2; i++) {
        rznaVoiceUnit* u = d.unit(i);
        u->basic_key = pick(0, 0x6000);
        u->volume = pick(0, 4) == 0 ? 0 : pick(1, 128);
        u->pan = pick(0, 128);
        u->tuning = static_cast<float>(pick(9000, 11000)) / 10000.0f;
        u->voice_flags = static_cast<uint32_t>(pick(0, 7));
        if (pick(0, 1)) {
            u->wave_type = 1;
            for (int h = 0; h < 31; h++)
                u->wave_points[h] = {h + 1, pick(0, 2) == 0 ? 0 : pick(-128, 128)};
            u->wave_num = 31;
        } else {
            u->wave_type = 0;
            const int n = pick(1, 31);
            int x = 0;
            for (int k = 0; k < n; k++) {
                u->wave_points[k] = {x, pick(-128, 127)};
                x = std::min(255, x + pick(0, 8));
            }
            u->wave_num = n;
        }
        for (int s = 0; s < 31; s++)
            u->envelope_points[s] = pick(0, 2) == 0 ? rznaPoint{0, 0} : rznaPoint{pick(0, 400), pick(0, 128)};
        if (pick(0, 6) == 0) {
            for (int s = 0; s < 31; s++)
                u->envelope_points[s] = {0, 0};
            u->envelope_points[0] = {0, 128};
            u->envelope_points[31] = {1, 0};
        } else {
            u->envelope_points[31] = {pick(1, 1000), 0};
        }
    }
}

TEST(VoiceFile, RandomDocumentsSurviveASaveAndALoadButForTheNormalisations) {
    // The fixed seed makes all 300 rounds repeat identically from run to run.
    std::mt19937 rng(20060111);
    rztest::TempDir dir;
    int saved = 0;
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        DocBench a;
        randomise(a.doc, rng);
        const DocShot before = shot_of(a.doc);
        const fs::path p = dir / "r.rzvoice";
        const bool kept_any = a.doc.WoiceFile_Save(p.u16string().c_str());
        const DocShot want = normalised(before);
        // The save succeeds exactly when at least one unit passes normalised's test for being
        // kept.
        const bool model_keeps = !(before.units[0].volume == 0 ||
                                   (before.units[0].wave_type == 0 && before.units[0].wave_num < 2)) ||
                                 !(before.units[1].volume == 0 ||
                                   (before.units[1].wave_type == 0 && before.units[1].wave_num < 2));
        ASSERT_EQ(kept_any, model_keeps);
        if (!kept_any) continue;
        saved++;
        DocBench b;
        // The file is loaded into a fresh bench, so nothing from document a can leak into what b
        // shows.
        ASSERT_TRUE(b.doc.WoiceFile_Load(p.u16string().c_str()));
        ASSERT_EQ(shot_of(b.doc), want) << "saved from\n" << before;
    }
    // Rounds where both units are silent are skipped, so this check ensures that most rounds
    // really went through a load.
    EXPECT_GT(saved, 200);
}

} // namespace
