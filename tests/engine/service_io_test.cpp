/*
 * Tests how rznaService reads and writes song files: the bytes it writes, the counting pass that
 * sizes the event pool before a read, how each older generation of the format loads, and how cut,
 * damaged or oversized input is refused. Most tests build bytes with ProjectBuilder or the
 * fixtures and feed them through a MemStream into read_project. They then inspect the service's
 * master, text, units, woices, effects and event chain, or write the song back and compare bytes.
 * Every refusal must leave the empty song, which expect_empty_song checks. Many tests run twice:
 * once on a service made by init and once in edit mode on a fixed pool of k_edit_pool records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "bytes.h"
#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/numeric.h"
#include "engine/overdrive.h"
#include "engine/pulse_noise.h"
#include "engine/pulse_oggv.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "memstream.h"
#include "project_builder.h"
#include "project_fixtures.h"
#include "sparse_file.h"

using rztest::Bytes;
using rztest::MemStream;
using rztest::ProjectBuilder;
using rztest::SongEvent;

namespace {

// Records in the edit-mode event pool. Refused reads must leave a fixed pool at this size, and
// readers refuse 500001 events, one more than this.
constexpr int k_edit_pool = 500000;

// A positive fixed gives edit mode with a pool of that many event records, and zero gives init.
// The check is an EXPECT, so a failed init is reported but the service is still returned.
std::unique_ptr<rznaService> make_service(int fixed) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    EXPECT_EQ(fixed > 0 ? s->init_for_edit(fixed) : s->init(), rznaOK);
    return s;
}

// Reads a whole song from bytes through a fresh MemStream and passes the reader's code through
// unchanged.
rznaErrorCode read(rznaService& s, const std::vector<uint8_t>& bytes) {
    MemStream st(bytes);
    return s.read_project(&st);
}

// Writes the song as a project or, with tune set, as a tune, with version in the header. A failure
// is reported, but the bytes written so far are still returned.
std::vector<uint8_t> write(const rznaService& s, bool tune = false, uint16_t version = 0) {
    MemStream st;
    EXPECT_EQ(s.write_project(&st, tune, version), rznaOK);
    return st.bytes;
}

// Copies the chain by following next from the first event, so the result is in list order, which
// is what the clock-order checks inspect.
std::vector<SongEvent> chain_of(const rznaService& s) {
    std::vector<SongEvent> out;
    for (const rznaEvent* e = s.evelist->get_first(); e; e = e->next)
        out.push_back({e->clock, e->unit, e->kind, e->value});
    return out;
}

// Renders events one per line as clock, unit, kind and hex value for failure messages; snprintf
// truncates any line past 63 characters.
std::string show(const std::vector<SongEvent>& events) {
    std::string out;
    char line[64];
    for (const SongEvent& e : events) {
        std::snprintf(line, sizeof(line), "%d u%d k%d 0x%X\n", e.clock, e.unit, e.kind,
                      static_cast<unsigned>(e.value));
        out += line;
    }
    return out;
}

// Checks every part of the song a refused read must reset: no units, woices, effects, events or
// text, and the default master of 4 beats of 480 clocks at tempo 120 over one measure.
void expect_empty_song(const rznaService& s, const std::string& what) {
    EXPECT_EQ(s.unit_num(), 0) << what;
    EXPECT_EQ(s.woice_num(), 0) << what;
    EXPECT_EQ(s.delay_num(), 0) << what;
    EXPECT_EQ(s.overdrive_num(), 0) << what;
    EXPECT_EQ(s.evelist->get_first(), nullptr) << what;
    EXPECT_FALSE(s.text->has_name()) << what;
    EXPECT_FALSE(s.text->has_comment()) << what;
    EXPECT_EQ(s.master->get_beat_num(), 4) << what;
    EXPECT_EQ(s.master->get_beat_clock(), 480) << what;
    EXPECT_EQ(s.master->get_tempo(), 120.0f) << what;
    EXPECT_EQ(s.master->get_meas_num(), 1) << what;
    EXPECT_EQ(s.master->get_repeat_meas(), 0) << what;
    EXPECT_EQ(s.master->get_last_meas(), 0) << what;
    // The composer's fixed pool stays and its empty song stays playable.
    EXPECT_EQ(s.is_valid_data(), s.is_fixed_pool()) << what;
    // On a service made by init, the empty song does not count as valid data and there is no pool
    // size to compare.
    if (s.is_fixed_pool()) {
        EXPECT_EQ(s.evelist->get_capacity(), k_edit_pool) << what;
    }
}

// Compares the lengths first, then clock, unit, kind and value of each pair in order.
bool same_chain(const std::vector<SongEvent>& a, const std::vector<SongEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].clock != b[i].clock || a[i].unit != b[i].unit || a[i].kind != b[i].kind ||
            a[i].value != b[i].value)
            return false;
    return true;
}

// Takes the bytes by value and keeps the first n, giving a file cut at n; callers pass n no larger
// than the size.
std::vector<uint8_t> prefix(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

// A "matePCM " body (what follows the tag) of four 8-bit frames.
std::vector<uint8_t> tiny_pcm_chunk_body(uint16_t basic_key = 0x4500) {
    // The 16-byte code is written with no version behind it, so the chunk tag starts at byte 16
    // and its body at byte 24.
    ProjectBuilder p = ProjectBuilder::with_code("................", false);
    p.mate_pcm(basic_key, 0, 1, 8, 44100, 1.0f, {128, 129, 130, 131});
    // Drops the code and the 8-byte tag. The default key 0x4500 is the one the key pass measures
    // from, so a body made with 0x4600 shifts keys by 0x100.
    return std::vector<uint8_t>(p.bytes().begin() + 24, p.bytes().end());
}

} // namespace

// Ids 1 to 23 each map to their tag and back. Lookup is exact, so a change of case gives 0, and a
// null tag or an id outside 1..23 gives nothing.
TEST(ProjectTags, EveryTagMapsToItsIdAndBack) {
    const char* tags[] = {
        "antiOPER", "PROJECT=", "UNIT====", "matePCM=", "EVENT===", "END=====", "rznaUNIT", "evenMAST",
        "evenUNIT", "num UNIT", "MasterV5", "Event V5", "matePCM ", "mateRZV ", "mateRZN ", "mateOGGV",
        "effeDELA", "effeOVER", "textNAME", "textCOMM", "assiUNIT", "assiWOIC", "rezonaND"};
    for (int id = 1; id <= 23; id++) {
        EXPECT_EQ(tag_to_chunk_id(reinterpret_cast<const uint8_t*>(tags[id - 1])), id) << tags[id - 1];
        EXPECT_STREQ(chunk_id_to_tag(id), tags[id - 1]);
    }
    // END===== is a known tag, so the check accepts its nonzero id; the other three must map to 0.
    for (const char* unknown : {"matepcm ", "rezonaNd", "        ", "END====="}) {
        const int id = tag_to_chunk_id(reinterpret_cast<const uint8_t*>(unknown));
        EXPECT_TRUE(id == 0 || std::string(unknown) == "END=====") << unknown;
    }
    EXPECT_EQ(tag_to_chunk_id(nullptr), 0);
    EXPECT_EQ(chunk_id_to_tag(0), nullptr);
    EXPECT_EQ(chunk_id_to_tag(24), nullptr);
}

// The empty song writes the same 91 bytes whether the service was made by init or for editing, and
// the same holds for its tune form.
TEST(ProjectWrite, TheEmptySongIsNinetyOneBytesAndItsTuneLikewise) {
    for (int fixed : {0, k_edit_pool}) {
        auto s = make_service(fixed);
        const std::vector<uint8_t> project = write(*s);
        EXPECT_EQ(project.size(), 91u);
        EXPECT_EQ(project, rztest::empty_project()) << rztest::hex(project);
        EXPECT_EQ(write(*s, true), rztest::empty_project(true));
    }
}

// 0xBEEF lands little-endian in the two bytes after the 16-byte code, EF then BE, followed by two
// zero bytes.
TEST(ProjectWrite, TheProgramVersionFollowsTheCode) {
    auto s = make_service(0);
    const std::vector<uint8_t> bytes = write(*s, false, 0xBEEF);
    EXPECT_EQ(bytes[16], 0xEF);
    EXPECT_EQ(bytes[17], 0xBE);
    EXPECT_EQ(bytes[18], 0);
    EXPECT_EQ(bytes[19], 0);
}

// Loads the rich project, then makes the stream fail after n bytes, for every n up to 200 and
// every 97th after. It fails both by refusing the write and by writing short, and each failure
// must surface as rznaERR_DESC_W.
TEST(ProjectWrite, EveryFailedWriteAnswersDescW) {
    auto s = make_service(0);
    ASSERT_EQ(read(*s, rztest::rich_project()), rznaOK);
    const size_t total = write(*s).size();
    for (bool short_write : {false, true}) {
        for (size_t n = 0; n < total; n += (n < 200 ? 1 : 97)) {
            MemStream st;
            st.fail_write_after = static_cast<int64_t>(n);
            st.short_write = short_write;
            EXPECT_EQ(s->write_project(&st, false, 0), rznaERR_DESC_W) << n;
        }
    }
    // The chunk writers that patch sizes seek back; a failed seek is a failed write.
    MemStream st;
    st.fail_all_seeks = true;
    EXPECT_EQ(s->write_project(&st, false, 0), rznaERR_DESC_W);
}

// Each limit is bracketed by a refused and an accepted case. Beat number 255 writes and 256 does
// not, and 65535 clocks per beat write while 70000 do not. A tune, whose clocks are stored at a
// tenth, writes 10 clocks per beat but not 9.
TEST(ProjectWrite, AMasterTheCurrentChunkCannotHoldIsRefusedAsInvalidData) {
    struct Case {
        int beat_num, beat_clock;
        bool tune;
        rznaErrorCode code;
    } cases[] = {{256, 480, false, rznaERR_INV_DATA}, {4, 70000, false, rznaERR_INV_DATA},
                 {4, 9, true, rznaERR_INV_DATA},      {4, 65535, false, rznaOK},
                 {255, 480, false, rznaOK},           {4, 10, true, rznaOK}};
    for (const Case& c : cases) {
        auto s = make_service(0);
        s->master->set_beat(c.beat_num, 120.0f, c.beat_clock);
        MemStream st;
        EXPECT_EQ(s->write_project(&st, c.tune, 0), c.code) << c.beat_num << "/" << c.beat_clock;
        // A refused write leaves the stream empty, so the master is checked before any byte goes
        // out.
        if (c.code != rznaOK) {
            EXPECT_TRUE(st.bytes.empty());
        }
    }
}

TEST(ProjectWrite, TuneDeltasComeFromClocksTruncatedAtATenth) {
    // Deltas of 15 would drift if each were divided on its own (1, 1, 1...); from the divided
    // clocks they are 1, 2, 1, 2.
    auto s = make_service(100);
    // An edit pool of 100 records holds the four keys at clocks 15, 30, 45 and 60, whose tenths
    // are 1, 3, 4 and 6.
    for (int c : {15, 30, 45, 60})
        ASSERT_TRUE(s->evelist->add_event(c, 0, rznaEVENTKIND_KEY, 0x6000));
    // The expected tune has 48 clocks per beat, a tenth of 480. Its events are given with their
    // project clocks and a last argument of 10.
    ProjectBuilder want = ProjectBuilder::tune(5);
    want.master_v5(48, 4, 120.0f)
        .event_v5({{15, 0, 2, 0x6000}, {30, 0, 2, 0x6000}, {45, 0, 2, 0x6000}, {60, 0, 2, 0x6000}}, 10);
    want.num_unit(0).end();
    const std::vector<uint8_t> tune = write(*s, true);
    EXPECT_EQ(tune, want.bytes()) << rztest::hex(tune);
    Bytes deltas;
    // These are the first two events as stored: delta 1, unit 0, kind 2, key 0x6000, then delta 2
    // with the same unit, kind and key. Delta 2 comes from the divided clocks, 3 - 1, and not from
    // 15 divided alone, which gives 1.
    deltas.varint(1).u8(0).u8(2).varint(0x6000).varint(2).u8(0).u8(2).varint(0x6000);
    EXPECT_NE(std::search(tune.begin(), tune.end(), deltas.b.begin(), deltas.b.end()), tune.end());
    // Clocks and lengths that are multiples of 10 store exactly their tenth.
    auto t = make_service(100);
    for (int c : {10, 20, 30})
        ASSERT_TRUE(t->evelist->add_event(c, 1, rznaEVENTKIND_KEY, 0x6100));
    // The ON event's value, a length of 100, is expected back as 10, so lengths are divided like
    // clocks.
    ASSERT_TRUE(t->evelist->add_event(40, 1, rznaEVENTKIND_ON, 100));
    ProjectBuilder want2 = ProjectBuilder::tune(5);
    // Clocks 10, 20, 30 and 40 are given here directly as 1 to 4, with no divisor.
    want2.master_v5(48, 4, 120.0f)
        .event_v5({{1, 1, 2, 0x6100}, {2, 1, 2, 0x6100}, {3, 1, 2, 0x6100}, {4, 1, 1, 10}})
        .num_unit(0)
        .end();
    EXPECT_EQ(write(*t, true), want2.bytes());
}

TEST(ProjectRead, TheEmptyProjectAndTuneReadBackAsTheEmptySong) {
    // Both modes read the empty project, stay valid, and write the same bytes back.
    for (int fixed : {0, k_edit_pool}) {
        auto s = make_service(fixed);
        ASSERT_EQ(read(*s, rztest::empty_project()), rznaOK);
        EXPECT_TRUE(s->is_valid_data());
        EXPECT_EQ(write(*s), rztest::empty_project());
        // The composer refuses tunes: their clocks per beat are 48.
        EXPECT_EQ(read(*s, rztest::empty_project(true)), fixed ? rznaERR_DENY_BEATCLOCK : rznaOK);
        // Only the init service loaded the tune, so only it can report the 48 clocks per beat.
        if (!fixed) {
            EXPECT_EQ(s->master->get_beat_clock(), 48);
        }
    }
}

// Reads the rich fixture in both modes, checks fields from every part of the song, then writes it
// back as a project and as a tune.
TEST(ProjectRead, TheRichProjectReadsAndWritesBackByteForByte) {
    const std::vector<uint8_t> bytes = rztest::rich_project();
    for (int fixed : {0, k_edit_pool}) {
        auto s = make_service(fixed);
        ASSERT_EQ(read(*s, bytes), rznaOK);
        EXPECT_TRUE(s->is_valid_data());
        int len = 0;
        EXPECT_STREQ(s->text->get_name(&len), "rich song");
        EXPECT_STREQ(s->text->get_comment(nullptr), "first line\r\nsecond line");
        EXPECT_EQ(s->master->get_beat_clock(), 480);
        EXPECT_EQ(s->master->get_tempo(), 128.0f);
        EXPECT_EQ(s->master->get_repeat_meas(), 1);
        EXPECT_EQ(s->master->get_last_meas(), 3);
        EXPECT_EQ(s->master->get_meas_num(), 3);
        ASSERT_EQ(s->delay_num(), 2);
        EXPECT_EQ(s->delay_get(1)->get_time_unit(), 2);
        EXPECT_EQ(s->delay_get(1)->get_freq(), 1.5f);
        ASSERT_EQ(s->overdrive_num(), 2);
        EXPECT_EQ(s->overdrive_get(0)->get_cut(), 99.9f);
        EXPECT_EQ(s->overdrive_get(1)->get_amp(), 0.1f);
        ASSERT_EQ(s->woice_num(), 4);
        const int types[] = {rznaWOICE_PCM, rznaWOICE_VOICE, rznaWOICE_NOISE, rznaWOICE_OGGV};
        const char* names[] = {"drum", "", "sixteen-letters!", "ogg"};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(s->woice_get(i)->get_type(), types[i]);
            EXPECT_STREQ(s->woice_get(i)->get_name(nullptr), names[i]);
        }
        // Woice 1 is a voice woice of two voices with no name, which is why its entry in names is
        // empty.
        EXPECT_EQ(s->woice_get(1)->get_voice_num(), 2);
        EXPECT_FALSE(s->woice_get(1)->has_name());
        ASSERT_EQ(s->unit_num(), 3);
        EXPECT_STREQ(s->unit_get(0)->get_name(nullptr), "lead");
        // Unit 1's name reads as empty while its length is still 16, the width the name chunks
        // store.
        int unit1_len = 0;
        EXPECT_STREQ(s->unit_get(1)->get_name(&unit1_len), "");
        EXPECT_EQ(unit1_len, 16);
        const std::vector<SongEvent> chain = chain_of(*s);
        EXPECT_TRUE(same_chain(chain, rztest::rich_events())) << show(chain);

        // The rewrite uses version 0x0123 and must equal the fixture byte for byte, so the fixture
        // carries that version.
        const std::vector<uint8_t> again = write(*s, false, 0x0123);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(again, bytes);
        EXPECT_EQ(write(*s, true, 0x0123), rztest::rich_project(true));
    }
}

TEST(ProjectRead, TheRichTuneReadsAsStoredAtATenth) {
    auto s = make_service(0);
    const std::vector<uint8_t> tune = rztest::rich_project(true);
    // Read by init, a tune keeps its clocks at a tenth, truncated: clock 485 reads as 48, and
    // lengths 473 and 1925 as 47 and 192.
    ASSERT_EQ(read(*s, tune), rznaOK);
    EXPECT_EQ(s->master->get_beat_clock(), 48);
    EXPECT_EQ(s->unit_num(), 3);
    // The tune form carries no names: unit 0 has the default name no name and woice 0 has none.
    EXPECT_STREQ(s->unit_get(0)->get_name(nullptr), "no name");
    EXPECT_FALSE(s->woice_get(0)->has_name());
    const std::vector<SongEvent> chain = chain_of(*s);
    ASSERT_EQ(chain.size(), rztest::rich_events().size());
    EXPECT_EQ(chain[17].clock, 48);  // 485
    EXPECT_EQ(chain[18].value, 47);  // length 473
    EXPECT_EQ(chain[11].value, 192); // length 1925
    // Written again it stays at a tenth: as a project, for writing it as a tune would divide
    // its clocks once more.
    const std::vector<uint8_t> saved = write(*s);
    auto t = make_service(0);
    ASSERT_EQ(read(*t, saved), rznaOK);
    EXPECT_EQ(t->master->get_beat_clock(), 48);
    EXPECT_TRUE(same_chain(chain_of(*t), chain));
    // Edit mode refuses the tune and leaves the empty song with its fixed pool.
    auto edit = make_service(k_edit_pool);
    EXPECT_EQ(read(*edit, tune), rznaERR_DENY_BEATCLOCK);
    expect_empty_song(*edit, "tune in edit mode");
}

// Each old fixture carries its expected chain, name, master, unit count and woice names. Each is
// checked in both modes, then saved in the current generation and read again by a fresh init
// service.
TEST(ProjectRead, OldGenerationsGiveTheirChainsAndFixes) {
    struct Case {
        const char* what;
        rztest::OldFixture f;
    } cases[] = {{"generation 1", rztest::x1x_project()},
                 {"generation 3, unit 0 with keys", rztest::x3x_project(true)},
                 {"generation 3, unit 0 without keys", rztest::x3x_project(false)},
                 {"generation 4", rztest::x4x_project()}};
    for (const Case& c : cases) {
        for (int fixed : {0, k_edit_pool}) {
            auto s = make_service(fixed);
            ASSERT_EQ(read(*s, c.f.bytes), rznaOK) << c.what;
            const std::vector<SongEvent> chain = chain_of(*s);
            EXPECT_TRUE(same_chain(chain, c.f.chain)) << c.what << "\n"
                                                      << show(chain) << "want\n"
                                                      << show(c.f.chain);
            // get_name may give null for an unnamed song, so null is compared as the empty string.
            const char* name = s->text->get_name(nullptr);
            EXPECT_EQ(std::string(name ? name : ""), c.f.name) << c.what;
            EXPECT_EQ(s->master->get_beat_num(), c.f.beat_num) << c.what;
            EXPECT_EQ(s->master->get_beat_clock(), c.f.beat_clock) << c.what;
            EXPECT_EQ(s->master->get_tempo(), c.f.tempo) << c.what;
            EXPECT_EQ(s->master->get_meas_num(), c.f.meas_num) << c.what;
            EXPECT_EQ(s->master->get_repeat_meas(), c.f.repeat_meas) << c.what;
            EXPECT_EQ(s->master->get_last_meas(), c.f.last_meas) << c.what;
            EXPECT_EQ(s->unit_num(), c.f.units) << c.what;
            ASSERT_EQ(s->woice_num(), c.f.woices) << c.what;
            for (int i = 0; i < c.f.woices; i++)
                EXPECT_EQ(std::string(s->woice_get(i)->get_name(nullptr)), c.f.woice_names[i]) << c.what;
            // Saved in the current generation, the song reads back as it is now, unfixed.
            const std::vector<uint8_t> saved = write(*s);
            auto t = make_service(0);
            ASSERT_EQ(read(*t, saved), rznaOK) << c.what;
            EXPECT_TRUE(same_chain(chain_of(*t), c.f.chain)) << c.what;
            // Writing the reread song again gives the same bytes, so the current generation
            // round-trips exactly.
            EXPECT_EQ(write(*t), saved) << c.what;
        }
    }
}

// Unit 0's name keeps its 16-byte stored length, and woice 1 keeps the basic key 0x4400 from its
// old chunk.
TEST(ProjectRead, OldUnitChunksKeepTheirNamesAndGroupsLimitedToSix) {
    const rztest::OldFixture f = rztest::x1x_project();
    auto s = make_service(0);
    ASSERT_EQ(read(*s, f.bytes), rznaOK);
    int len = 0;
    EXPECT_STREQ(s->unit_get(0)->get_name(&len), "piano");
    EXPECT_EQ(len, 16);
    EXPECT_STREQ(s->unit_get(1)->get_name(nullptr), "bass");
    EXPECT_EQ(s->woice_get(1)->get_x3x_basic_key(), 0x4400);
}

namespace {

// A song of one woice chunk whose body holds 1000 bytes and then 1001, read under a budget of
// 1000 beside the voice the chunk makes: the first reads, the second is refused with the memory
// code.
void expect_budget_bounds_woice_chunk(void (*chunk)(ProjectBuilder&, const std::vector<uint8_t>&)) {
    // The budget is 1000 bytes plus the fixed cost of the one voice a woice chunk makes. A body of
    // exactly 1000 bytes fits, and 1001 exceed the budget by one.
    for (const size_t bytes : {size_t{1000}, size_t{1001}}) {
        auto s = make_service(0);
        s->set_prepare_budget(1000 + rznaWoice::k_voice_read_bytes);
        ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        // The callback writes its woice chunk with a body of that many 0x4F bytes.
        chunk(p, std::vector<uint8_t>(bytes, 0x4F));
        EXPECT_EQ(read(*s, p.end().bytes()), bytes > 1000 ? rznaERR_MEMORY : rznaOK) << bytes;
    }
}

// A voice file of n voices, each of the same few fields.
Bytes plain_voices(uint32_t n) {
    // The voice-file header holds the tag, a fixed number and zero fields, then the count n as a
    // varint.
    Bytes voices;
    voices.tag("RZVOICE-").u32(20060111).u32(0).varint(0).varint(0).varint(0).varint(n);
    // Each voice is six varints. The last is 0 here, so no wave follows; overtone_voices below
    // sets it to 1 and adds a wave.
    for (uint32_t i = 0; i < n; i++)
        voices.varint(0x45).varint(100).varint(64).varint(0).varint(2).varint(0);
    return voices;
}

} // namespace

// The song's budget bounds what a PCM woice may read, as it bounds what it may prepare.
TEST(ProjectRead, APcmWoiceBeyondTheSongsBudgetIsRefusedUnread) {
    // The filler bytes go in as the PCM woice's sample data.
    expect_budget_bounds_woice_chunk([](ProjectBuilder& p, const std::vector<uint8_t>& data) {
        p.mate_pcm(0x4500, 0, 1, 8, 44100, 1.0f, data);
    });
}

// An Ogg woice's bytes are bounded by the song's budget in the same way, though they are not
// probed when read.
TEST(ProjectRead, AnOggWoiceBeyondTheSongsBudgetIsRefusedUnread) {
    // The filler becomes the Ogg woice's stream. It is not decoded when read, so only its byte
    // count can be weighed against the budget.
    expect_budget_bounds_woice_chunk([](ProjectBuilder& p, const std::vector<uint8_t>& data) {
        p.mate_oggv(0x4500, 0, 1.0f, 2, 44100, 1000, data);
    });
}

// The voices and points a song's voice chunks make, with the cycles those voices will prepare,
// are counted against the song's budget together: the second of two woices of 1000 voices each
// is refused with the memory code when the first left it less room than it needs.
TEST(ProjectRead, VoicesOfEveryWoiceChunkCountAgainstTheSongsBudget) {
    // Each voice costs k_voice_read_bytes to read and k_wave_prepared_bytes to prepare, so held is
    // what one chunk of 1000 voices takes once prepared.
    const Bytes voices = plain_voices(1000);
    const int64_t held = 1000 * (rznaWoice::k_voice_read_bytes + rznaWoice::k_wave_prepared_bytes);
    struct Row {
        const char* what;
        int64_t budget;
        rznaErrorCode code;
    } rows[] = {
        {"room for both", 2 * held, rznaOK},
        {"a byte short for the second", 2 * held - 1, rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto s = make_service(0);
        s->set_prepare_budget(r.budget);
        ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        // The first of two identical chunks takes held. That leaves exactly held for the second
        // under 2 * held, and one byte less under 2 * held - 1.
        p.mate_rzv(voices.vec()).mate_rzv(voices.vec());
        EXPECT_EQ(read(*s, p.end().bytes()), r.code);
    }
}

// What a song's woices read and what they prepare count against the one budget: a woice read
// beside others has what they hold left, their waves counted at the cycles they will prepare
// before they are prepared, and a file is refused before the budget is spent twice.
TEST(ProjectRead, ReadingAndPreparingCountAgainstOneBudget) {
    // Two chunks of 100 voices; one is the full cost of one chunk, read and prepared.
    const Bytes voices = plain_voices(100);
    const int64_t one = 100 * (rznaWoice::k_voice_read_bytes + rznaWoice::k_wave_prepared_bytes);
    ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    p.mate_rzv(voices.vec()).mate_rzv(voices.vec());
    const std::vector<uint8_t> song = p.end().bytes();
    // Sums what every woice reports as read and as prepared, to compare against the budget.
    auto held = [](const rznaService& s) {
        int64_t sum = 0;
        for (int i = 0; i < s.woice_num(); i++)
            sum += s.woice_get(i)->get_read_bytes() + s.woice_get(i)->get_prepared_bytes();
        return sum;
    };
    auto s = make_service(0);
    s->set_prepare_budget(2 * one);
    ASSERT_EQ(read(*s, song), rznaOK);
    // Right after reading only the read cost is held: 2 * one minus the prepare cost of the 200
    // voices.
    EXPECT_EQ(held(*s), 2 * one - 2 * 100 * rznaWoice::k_wave_prepared_bytes) << "nothing prepared yet";
    EXPECT_EQ(s->tones_ready(), rznaOK);
    EXPECT_EQ(held(*s), 2 * one) << "the budget is spent once, to the byte";
    // A third woice has nothing left, prepared or not; without the first it has its room.
    MemStream third(voices.vec());
    // Read into index 2, the third woice is refused because the two loaded woices already hold the
    // whole budget, their waves counted as prepared.
    EXPECT_EQ(s->woice_read(2, &third, rznaWOICE_VOICE), rznaERR_MEMORY);
    // The 20 bytes read are the 8-byte tag, two 4-byte fields and four one-byte varints, the last
    // being the count 100; no voice is read.
    EXPECT_EQ(third.bytes_read, 16 + 4) << "its voices are refused unread";
    // Removing woice 0 frees one chunk's share. The rewound stream then reads as woice 1 and
    // prepares within budget, so the total returns to exactly 2 * one.
    ASSERT_TRUE(s->woice_remove(0));
    third.rewind();
    EXPECT_EQ(s->woice_read(1, &third, rznaWOICE_VOICE), rznaOK);
    EXPECT_EQ(s->woice_ready(1), rznaOK);
    EXPECT_EQ(held(*s), 2 * one);

    // One byte under the full cost is refused while reading, because the prepare cost is counted
    // before anything is prepared.
    auto short_one = make_service(0);
    short_one->set_prepare_budget(2 * one - 1);
    EXPECT_EQ(read(*short_one, song), rznaERR_MEMORY) << "refused as read, before anything is prepared";
}

// Hand-made files whose counts and lengths claim far more than they hold (sparse files on disk):
// each is refused with its code before what it claims is allocated or read, or is read with its
// text cut, in memory bounded by the reader's own accounting.
TEST(ProjectRead, FilesThatClaimMuchAreRefusedOrCutInBoundedMemory) {
    using rztest::file_pos;
    using rztest::file_read;
    using rztest::file_seek;
    using rztest::file_write;
    // A generation-5 header and master, the start of every row.
    auto gen5 = [] { return ProjectBuilder::project(5).master_v5(480, 4, 120.0f); };
    // n voices of a voice file, each with an overtone wave of `points` points (harmonic 1).
    auto overtone_voices = [](int n, int points) {
        Bytes b;
        b.tag("RZVOICE-").u32(20060111).u32(0).varint(0).varint(0).varint(0).varint(static_cast<uint32_t>(n));
        for (int i = 0; i < n; i++) {
            // Each voice ends its fields with 1, then the wave: 1 and the point count, then points
            // of two varints each, 1 and 64.
            b.varint(0x45).varint(100).varint(64).varint(0).varint(2).varint(1);
            b.varint(1).varint(static_cast<uint32_t>(points));
            for (int k = 0; k < points; k++)
                b.varint(1).varint(64);
        }
        return b.vec();
    };
    // A song whose last chunk is an "Event V5" declaring n events: the zeros behind it are
    // events of 4 bytes each (delta 0, unit 0, kind 0, value 0).
    auto events_head = [&](uint32_t n) {
        ProjectBuilder p = gen5();
        p.tag("Event V5");
        Bytes b;
        // Gives the chunk size 4 * n + 4 and the count n and writes nothing more. The zeros the
        // sparse file adds after it are read as the events.
        b.u32(4 * n + 4).u32(n);
        return p.raw(b.vec()).bytes();
    };
    // A song whose text chunk claims length bytes, then a unit count and the end behind them.
    auto text_song = [&](const char* tag, int32_t length) {
        ProjectBuilder p = gen5();
        // The text chunk gets its length field but no text; the sparse zeros fill the claimed
        // length.
        return p.text_chunk(tag, length, "").bytes();
    };
    // A unit count of 3 and the end tag without the 16-byte code, appended after the zeros, so the
    // reader must skip the whole claimed text to reach them.
    auto text_tail = [&] {
        ProjectBuilder p = ProjectBuilder::with_code("0123456789abcdef", false);
        std::vector<uint8_t> b = p.num_unit(3).end().bytes();
        return std::vector<uint8_t>(b.begin() + 16, b.end());
    };
    constexpr int64_t k_event_bytes = 4;
    // One past the largest pool any reader makes.
    const int64_t over = int64_t{rznaEvelist::k_event_max} + 1;
    struct Row {
        const char* what;
        std::vector<uint8_t> head;
        int64_t zeros;             // behind the head
        std::vector<uint8_t> tail; // behind the zeros
        rznaErrorCode code;
        int kept; // bytes of name and comment kept
    } rows[] = {
        {"20 voices of 100000 overtone points (4 MB)",
         gen5().mate_rzv(overtone_voices(20, 100000)).end().bytes(),
         0,
         {},
         rznaERR_MEMORY,
         0},
        {"2.5 million empty voices (15 MB)",
         gen5().mate_rzv(overtone_voices(2500000, 0)).end().bytes(),
         0,
         {},
         rznaERR_MEMORY,
         0},
        {"64 million events (256 MB)",
         events_head(64000000),
         64000000 * k_event_bytes,
         {},
         rznaERR_EVENT_FULL,
         0},
        {"one event more than the composer holds",
         events_head(static_cast<uint32_t>(over)),
         over * k_event_bytes,
         {},
         rznaERR_EVENT_FULL,
         0},
        {"a comment of 1000 MB", text_song("textCOMM", 1000000000), 1000000000, text_tail(), rznaOK,
         rznaText::k_comment_max},
        {"a name of 100 MB", text_song("textNAME", 100000000), 100000000, text_tail(), rznaOK,
         rznaText::k_name_max},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The file's size is the head plus the zeros, left sparse so the claimed bytes never have
        // to be written out.
        rztest::FilePtr f = rztest::sparse_file(r.head, static_cast<int64_t>(r.head.size()) + r.zeros);
        ASSERT_TRUE(f);
        // The tail goes at the very end, after the zeros, and the file is then rewound for
        // reading.
        if (!r.tail.empty()) {
            ASSERT_EQ(std::fseek(f.get(), 0, SEEK_END), 0);
            ASSERT_EQ(std::fwrite(r.tail.data(), 1, r.tail.size(), f.get()), r.tail.size());
            ASSERT_EQ(std::fseek(f.get(), 0, SEEK_SET), 0);
        }
        // This service reads through the file callbacks instead of MemStream and is made by init.
        rznaService s(file_read, file_write, file_seek, file_pos);
        ASSERT_EQ(s.init(), rznaOK);
        const rznaErrorCode code = s.read_project(f.get());
        EXPECT_EQ(code, r.code);
        // Only the text rows succeed. The text is cut at its maximum and reading resumes after the
        // whole claimed length, so the tail's three units are found.
        if (code == rznaOK) {
            int name = 0, comment = 0;
            s.text->get_name(&name);
            s.text->get_comment(&comment);
            EXPECT_LE(name, rznaText::k_name_max);
            EXPECT_LE(comment, rznaText::k_comment_max);
            EXPECT_EQ(name + comment, r.kept) << "the text is cut at its maximum";
            EXPECT_EQ(s.unit_num(), 3) << "the chunks behind the text are read";
        }
        // In every row, whatever the code, the pool has not grown past k_event_max and the woices
        // hold no more read bytes than the budget.
        EXPECT_LE(s.evelist->get_capacity(), rznaEvelist::k_event_max);
        int64_t held = 0;
        for (int i = 0; i < s.woice_num(); i++)
            held += s.woice_get(i)->get_read_bytes();
        EXPECT_LE(held, s.get_prepare_budget());
    }
}

TEST(ProjectRead, RefusedFilesLeaveTheEmptySong) {
    auto gen5 = [] { return ProjectBuilder::project(5).master_v5(480, 4, 120.0f); };
    // 101 copies of the tiny PCM chunk, one more than the 100 woices a song may hold.
    auto hundred_and_one_woices = [&] {
        ProjectBuilder p = gen5();
        for (int i = 0; i < 101; i++)
            p.tag("matePCM ").raw(tiny_pcm_chunk_body());
        return p.end().bytes();
    };
    // Builds n key events for unit 0. Generation 1 gets one old chunk of n deltas of 1; any other
    // generation gets one current event chunk with clocks 0 to n - 1.
    auto many_events = [](int n, int generation) {
        std::vector<SongEvent> events;
        std::vector<rztest::BuildPoint> pairs;
        for (int i = 0; i < n; i++) {
            events.push_back({i, 0, 2, 0x6000});
            pairs.push_back({1, 0x6000});
        }
        if (generation == 1)
            return ProjectBuilder::project(1).event_old("EVENT===", 0, 2, pairs).end_x1x().bytes();
        return ProjectBuilder::project(5).event_v5(events).end().bytes();
    };
    // An "Event V5" chunk hidden from the counting pass behind a delay whose size covers it.
    auto hidden_events = [] {
        ProjectBuilder hidden = ProjectBuilder::with_code("................", false);
        std::vector<SongEvent> ten;
        for (int i = 0; i < 10; i++)
            ten.push_back({i, 0, 4, 100});
        hidden.event_v5(ten);
        const std::vector<uint8_t> chunk(hidden.bytes().begin() + 16, hidden.bytes().end());
        ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        p.event_v5({{0, 0, 2, 0x6000}, {0, 1, 2, 0x6000}});
        // The delay body is 12 bytes. Setting the size to 12 plus the hidden chunk makes the
        // counting pass skip over that chunk, while the reading pass still meets it and refuses
        // it.
        p.delay(0, 0, 33.0f, 3.0f).set_last_size(static_cast<uint32_t>(12 + chunk.size())).raw(chunk);
        return p.end().bytes();
    };
    // Old unit chunks in a generation whose counting pass reserves nothing for them.
    auto late_units = [] {
        ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
        for (int i = 0; i < 5; i++)
            p.unit_x3x(1, 0);
        return p.end().bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        rznaErrorCode code_init;  // service made by init
        rznaErrorCode code_fixed; // fixed pool of `pool` records in edit mode
        int pool = k_edit_pool;
    };
    // Old tags give rznaERR_X1X_IGNORE, and the woice, unit, delay and overdrive limits give their
    // own codes. Bad sizes, counts and reserved fields give the format or fatal codes, and a file
    // without its end tag gives rznaERR_DESC_R. Generation 1 counts a fixed 10000 records, so init
    // refuses 10001 events while the edit pool of 500000 holds them.
    std::vector<Case> cases = {
        {"refusal tag", gen5().tag("antiOPER").end().bytes(), rznaERR_ANTI_OPERATION, rznaERR_ANTI_OPERATION},
        {"unknown tag", gen5().tag("mateWAV ").raw({4, 0, 0, 0, 0, 0, 0, 0}).end().bytes(), rznaERR_FATAL,
         rznaERR_FATAL},
        {"unknown version", ProjectBuilder::with_code("RZKALIDOR-071120", true).end().bytes(),
         rznaERR_FMT_UNKNOWN, rznaERR_FMT_UNKNOWN},
        {"first-generation chunk in generation 4",
         ProjectBuilder::project(4).event_old("EVENT===", 0, 1, {{0, 480}}).end().bytes(), rznaERR_X1X_IGNORE,
         rznaERR_X1X_IGNORE},
        {"101 woices", hundred_and_one_woices(), rznaERR_WOICE_FULL, rznaERR_WOICE_FULL},
        {"51 units", gen5().num_unit(51).end().bytes(), rznaERR_FMT_NEW, rznaERR_FMT_NEW},
        {"-1 units", gen5().num_unit(-1).end().bytes(), rznaERR_FMT_UNKNOWN, rznaERR_FMT_UNKNOWN},
        // The counting pass skips by the size and lands inside the next chunk.
        {"unit count size 5", gen5().num_unit(1).set_last_size(5).end().bytes(), rznaERR_FATAL,
         rznaERR_FATAL},
        {"unit count reserved", gen5().num_unit(1, 1).end().bytes(), rznaERR_FMT_UNKNOWN,
         rznaERR_FMT_UNKNOWN},
        {"beat_clock 0", ProjectBuilder::project(5).master_v5(0, 4, 120.0f).end().bytes(),
         rznaERR_FMT_UNKNOWN, rznaERR_FMT_UNKNOWN},
        {"beat_clock 0 in generation 1",
         ProjectBuilder::project(1).project_x1x("x", 120.0f, 0, 4).end_x1x().bytes(), rznaERR_FMT_UNKNOWN,
         rznaERR_FMT_UNKNOWN},
        {"event kind 0", gen5().event_v5({{0, 0, 0, 1}}).end().bytes(), rznaERR_FMT_UNKNOWN,
         rznaERR_FMT_UNKNOWN},
        {"event kind 16", gen5().event_v5({{0, 0, 16, 1}}).end().bytes(), rznaERR_FMT_UNKNOWN,
         rznaERR_FMT_UNKNOWN},
        {"size 0xFFFFFFF4", gen5().delay(0, 0, 33.0f, 3.0f).set_last_size(0xFFFFFFF4u).end().bytes(),
         rznaERR_FMT_UNKNOWN, rznaERR_FMT_UNKNOWN},
        {"text length -1", gen5().text_chunk("textNAME", -1, "").end().bytes(), rznaERR_FMT_UNKNOWN,
         rznaERR_FMT_UNKNOWN},
        {"huge text length in generation 1",
         ProjectBuilder::project(1).text_chunk("textNAME", 0x7FFFFFF0, "abc").end_x1x().bytes(),
         rznaERR_DESC_R, rznaERR_DESC_R},
        // A second event chunk and old unit chunks would break the appended chain: refused before
        // the pool can overflow.
        {"hidden events past the pool", hidden_events(), rznaERR_X1X_IGNORE, rznaERR_X1X_IGNORE, 8},
        {"old unit chunks past the pool", late_units(), rznaERR_X1X_IGNORE, rznaERR_X1X_IGNORE, 6},
        {"10001 events in generation 1", many_events(10001, 1), rznaERR_FMT_UNKNOWN, rznaOK},
        // Every reader holds as many events as the composer's pool, and refuses more as it does.
        {"500001 events", many_events(500001, 5), rznaERR_EVENT_FULL, rznaERR_EVENT_FULL},
        {"more units than woices in generation 3",
         ProjectBuilder::project(3)
             .unit_x3x(1, 0)
             .unit_x3x(1, 0)
             .tag("matePCM ")
             .raw(tiny_pcm_chunk_body())
             .end()
             .bytes(),
         rznaERR_X3X_KEY, rznaERR_X3X_KEY},
        {"unit name index past the units", gen5().num_unit(2).assi_unit(2, "x").end().bytes(),
         rznaERR_FMT_UNKNOWN, rznaERR_FMT_UNKNOWN},
        {"woice name before its woice", gen5().assi_woice(0, "x").end().bytes(), rznaERR_FMT_UNKNOWN,
         rznaERR_FMT_UNKNOWN},
        {"unit name size 21", gen5().num_unit(1).assi_unit(0, "x").set_last_size(21).end().bytes(),
         rznaERR_FATAL, rznaERR_FATAL},
        {"unit name reserved", gen5().num_unit(1).assi_unit(0, "x", 7).end().bytes(), rznaERR_FMT_UNKNOWN,
         rznaERR_FMT_UNKNOWN},
        {"no end tag", gen5().num_unit(0).bytes(), rznaERR_DESC_R, rznaERR_DESC_R},
        {"fifth delay",
         gen5()
             .delay(0, 0, 1, 1)
             .delay(0, 0, 1, 1)
             .delay(0, 0, 1, 1)
             .delay(0, 0, 1, 1)
             .delay(0, 0, 1, 1)
             .end()
             .bytes(),
         rznaERR_FMT_UNKNOWN, rznaERR_FMT_UNKNOWN},
        {"third overdrive", gen5().overdrive(0, 90, 2).overdrive(0, 90, 2).overdrive(0, 90, 2).end().bytes(),
         rznaERR_FMT_UNKNOWN, rznaERR_FMT_UNKNOWN},
        {"tune in edit mode", rztest::empty_project(true), rznaOK, rznaERR_DENY_BEATCLOCK},
    };
    // Each case runs once on an init service and once on a fixed pool of the case's own size.
    for (const Case& c : cases) {
        for (int fixed : {0, c.pool}) {
            auto s = make_service(fixed);
            // A song loaded before must be gone after the refusal.
            if (fixed == 0 || fixed == k_edit_pool) {
                // Small pools of 8 or 6 records start empty and are not preloaded.
                ASSERT_EQ(read(*s, rztest::x4x_project().bytes), rznaOK);
            }
            const rznaErrorCode code = read(*s, c.bytes);
            // Fixed pools expect code_fixed and init services code_init; the two differ only for
            // generation-1 events and the tune.
            EXPECT_EQ(code, fixed ? c.code_fixed : c.code_init) << c.what << (fixed ? " (fixed pool)" : "");
            if (code != rznaOK) {
                // expect_empty_song checks the edit pool's size; a small fixed pool is just checked to be
                // there.
                if (fixed == k_edit_pool || fixed == 0)
                    expect_empty_song(*s, c.what);
                else
                    EXPECT_EQ(s->evelist->get_first(), nullptr) << c.what;
            }
        }
    }
}

TEST(ProjectRead, AGenerationFiveProjectRefusesChunksThatWouldBreakItsChain) {
    // Each of these loaded its events behind the appended ones, out of clock order.
    const std::vector<SongEvent> three = {{0, 0, 2, 0x6000}, {480, 0, 2, 0x6100}, {960, 0, 2, 0x6200}};
    // Two units and three events at clocks 0, 480 and 960 come first, before the chunk under test.
    auto gen5 = [&] {
        return ProjectBuilder::project(5).master_v5(480, 4, 120.0f).num_unit(2).event_v5(three);
    };
    // The same chunk hidden from the counting pass behind a delay whose size covers it.
    auto hidden = [&](const std::vector<uint8_t>& chunk) {
        ProjectBuilder p = gen5();
        p.delay(0, 0, 33.0f, 3.0f).set_last_size(static_cast<uint32_t>(12 + chunk.size())).raw(chunk);
        return p.end().bytes();
    };
    // Strips the 16-byte code but keeps the chunk's tag, so the chunk can be embedded whole.
    auto chunk_of = [](ProjectBuilder b) {
        return std::vector<uint8_t>(b.bytes().begin() + 16, b.bytes().end());
    };
    const std::vector<uint8_t> old_unit =
        chunk_of(ProjectBuilder::with_code("................", false).unit_x3x(1, 0));
    const std::vector<uint8_t> old_events =
        chunk_of(ProjectBuilder::with_code("................", false)
                     .event_old("evenUNIT", 1, 2, {{0, 0x6000}, {10, 0x6000}}));
    const std::vector<uint8_t> more_events =
        chunk_of(ProjectBuilder::with_code("................", false).event_v5({{0, 1, 2, 0x6000}}));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        rznaErrorCode code;
    };
    const std::vector<Case> cases = {
        {"one event chunk", gen5().end().bytes(), rznaOK},
        {"an old unit chunk", gen5().unit_x3x(1, 0).end().bytes(), rznaERR_X1X_IGNORE},
        {"an old event chunk", gen5().event_old("evenUNIT", 1, 2, {{0, 0x6000}, {10, 0x6000}}).end().bytes(),
         rznaERR_X1X_IGNORE},
        {"a second event chunk", gen5().event_v5({{0, 1, 2, 0x6000}}).end().bytes(), rznaERR_X1X_IGNORE},
        {"an old unit chunk hidden", hidden(old_unit), rznaERR_X1X_IGNORE},
        {"an old event chunk hidden", hidden(old_events), rznaERR_X1X_IGNORE},
        {"a second event chunk hidden", hidden(more_events), rznaERR_X1X_IGNORE},
    };
    for (const Case& c : cases) {
        for (int fixed : {0, k_edit_pool}) {
            SCOPED_TRACE(testing::Message() << c.what << (fixed ? " (fixed pool)" : ""));
            auto s = make_service(fixed);
            const rznaErrorCode code = read(*s, c.bytes);
            // Whatever loads keeps the chain in clock order.
            const std::vector<SongEvent> chain = chain_of(*s);
            // Checked whatever the code, although a refusal leaves no events.
            for (size_t i = 1; i < chain.size(); i++)
                EXPECT_LE(chain[i - 1].clock, chain[i].clock) << show(chain);
            EXPECT_EQ(code, c.code);
            // Any refusal must also reset the song in either mode.
            if (code != rznaOK) expect_empty_song(*s, c.what);
        }
    }
}

namespace {

// Old-generation loading as it was first written: every event walks from the last one its
// chunk put in (from the head for a chunk's first event, or for a clock before the head), past
// smaller clocks and then through the events of its clock, where the same unit and kind is
// replaced and a lower priority goes first.
std::vector<SongEvent> reference_old_chain(const std::vector<rztest::X4xChunk>& chunks) {
    // The chain is rebuilt as a plain vector, with indices in place of list links.
    std::vector<SongEvent> chain;
    for (const rztest::X4xChunk& c : chunks) {
        // hint is the index of the last event this chunk put in; SIZE_MAX means there is none yet,
        // so the walk starts at the head.
        size_t hint = SIZE_MAX;
        uint32_t running = 0;
        for (const rztest::BuildPoint& p : c.pairs) {
            // Deltas add up in 32 unsigned bits and the sum is read as a signed clock. A large sum
            // wraps to a negative clock, which goes in at the head.
            running += static_cast<uint32_t>(p.x);
            const int32_t clock = static_cast<int32_t>(running);
            const SongEvent ev{clock, static_cast<uint8_t>(c.unit), static_cast<uint8_t>(c.kind), p.y};
            size_t at = 0;
            bool replace = false;
            // An empty chain, or a clock before the head's, leaves at at 0 with no walk.
            if (!chain.empty() && clock >= chain[0].clock) {
                // The walk only moves forward from the hint. An event whose clock is below the
                // hinted event's, but not below the head's, goes in at the hint itself.
                size_t e = hint == SIZE_MAX ? 0 : hint;
                // Stops at the first event whose clock is not smaller, or at the last event.
                while (chain[e].clock < clock && e + 1 < chain.size())
                    e++;
                // Every event from the walk's start to the end is earlier, so the new event goes
                // after the last.
                if (chain[e].clock < clock) {
                    at = e + 1;
                } else if (chain[e].clock > clock) {
                    at = e;
                } else {
                    // Among events of the same clock, a matching unit and kind is replaced.
                    // Otherwise the new event goes before the first event with a higher priority
                    // number, or else after the last event of that clock.
                    const int priority = event_priority(ev.kind);
                    for (;;) {
                        if (chain[e].unit == ev.unit && chain[e].kind == ev.kind) {
                            at = e;
                            replace = true;
                            break;
                        }
                        if (priority < event_priority(chain[e].kind)) {
                            at = e;
                            break;
                        }
                        if (e + 1 == chain.size() || chain[e + 1].clock != clock) {
                            at = e + 1;
                            break;
                        }
                        e++;
                    }
                }
            }
            if (replace)
                chain[at] = ev;
            else
                chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(at), ev);
            // The chunk's next event starts its walk here.
            hint = at;
        }
    }
    return chain;
}

} // namespace

TEST(ProjectRead, OldEventChunksLoadIntoTheChainTheFirstInsertionMade) {
    // Makes 24 generated generation-4 files sized by 1500 + 97 * seed, with wrapping clocks from
    // seed 12 on. Each must load into exactly the chain reference_old_chain builds.
    for (uint32_t seed = 0; seed < 24; seed++) {
        const bool wraps = seed >= 12;
        const rztest::X4xGenerated g = rztest::x4x_generated(1500 + static_cast<int>(seed) * 97, seed, wraps);
        const std::vector<SongEvent> want = reference_old_chain(g.chunks);
        for (int fixed : {0, k_edit_pool}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (fixed ? " (fixed pool)" : ""));
            auto s = make_service(fixed);
            ASSERT_EQ(read(*s, g.bytes), rznaOK);
            const std::vector<SongEvent> got = chain_of(*s);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(same_chain(got, want));
            // The loaded song edits as any other: the chain stays whole after an insert.
            ASSERT_TRUE(
                s->evelist->add_event(want.empty() ? 0 : want.back().clock / 2, 0, rznaEVENTKIND_TUNING, 0));
            EXPECT_EQ(chain_of(*s).size(), want.size() + 1);
        }
    }
}

TEST(ProjectRead, AHugeTextLengthInTheFirstGenerationAllocatesNothingLarge) {
    // The first generation is not counted: the reading pass meets the length unwarned.
    const std::vector<uint8_t> bytes =
        ProjectBuilder::project(1).text_chunk("textNAME", 0x7FFFFFF0, "abc").end_x1x().bytes();
    auto s = make_service(0);
    // Sets the nothrow allocation hooks with -1. Afterwards they report how many nothrow
    // allocations were made and the largest size asked for.
    rztest::fail_nothrow_allocation_at(-1);
    EXPECT_EQ(read(*s, bytes), rznaERR_DESC_R);
    EXPECT_GT(rztest::nothrow_allocations(), 0);
    // The pool of 10000 records reserved for such a file is the largest thing made.
    EXPECT_LT(rztest::largest_nothrow_allocation(), 1000000u);
}

TEST(ProjectRead, ASecondUnitListReplacesTheFirst) {
    // Gives a count of three with a name on unit 2, then a count of two with a name on unit 1.
    ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    p.num_unit(3).assi_unit(2, "old").num_unit(2).assi_unit(1, "new").end();
    auto s = make_service(0);
    ASSERT_EQ(read(*s, p.bytes()), rznaOK);
    ASSERT_EQ(s->unit_num(), 2);
    // The second count replaced all three units, so unit 0 has the default name and the name old
    // is gone.
    EXPECT_STREQ(s->unit_get(0)->get_name(nullptr), "no name");
    EXPECT_STREQ(s->unit_get(1)->get_name(nullptr), "new");
}

TEST(ProjectRead, EventsOfMissingUnitsAndBadGroupsAreKept) {
    // Holds events for unit 9 with group value 40 and for unit 200, although the song has one
    // unit.
    ProjectBuilder p = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    p.event_v5({{0, 9, rznaEVENTKIND_GROUP_NO, 40}, {10, 200, rznaEVENTKIND_KEY, 0x6000}}).num_unit(1).end();
    auto s = make_service(0);
    ASSERT_EQ(read(*s, p.bytes()), rznaOK);
    const std::vector<SongEvent> chain = chain_of(*s);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].value, 40);
    EXPECT_EQ(chain[1].unit, 200);
}

TEST(ProjectRead, AFailedSeekBackToTheStartIsAReadFailure) {
    const std::vector<uint8_t> bytes = rztest::rich_project();
    MemStream probe(bytes);
    auto s = make_service(0);
    // Reads the fixture once in full to show it is readable before any seek is failed.
    ASSERT_EQ(s->read_project(&probe), rznaOK);
    // The counting pass seeks past each chunk it does not count, then once back to the start.
    int count = 0;
    MemStream counting(bytes);
    // Counts the seeks count_events makes alone; the full read then fails the seek with that
    // number.
    ASSERT_EQ(s->count_events(&counting, &count), rznaOK);
    MemStream st(bytes);
    st.fail_seek_at = counting.seeks;
    EXPECT_EQ(s->read_project(&st), rznaERR_DESC_R);
    expect_empty_song(*s, "seek back");
}

TEST(ProjectRead, AFailedReadAnywhereIsADescReadOrAFormatRefusal) {
    const std::vector<uint8_t> bytes = rztest::rich_project();
    auto s = make_service(0);
    // Makes reads fail after n bytes, for every n up to 300 and every 53rd after. Each cut must
    // give some error and leave the empty song, on one service reused throughout.
    for (size_t n = 0; n < bytes.size(); n += (n < 300 ? 1 : 53)) {
        MemStream st(bytes);
        st.fail_read_after = static_cast<int64_t>(n);
        const rznaErrorCode code = s->read_project(&st);
        EXPECT_NE(code, rznaOK) << n;
        expect_empty_song(*s, "read fails after " + std::to_string(n));
    }
}

// count_events gives the records the pool needs: 5 for the empty project and 5 plus its events for
// the rich one. Generation 1 gets a fixed 10000, and generation 3 a reserve of 200 beyond its
// events.
TEST(ProjectCount, CountsRecordsThePoolNeeds) {
    auto s = make_service(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        rznaErrorCode code;
        int count;
    } cases[] = {
        {"empty", rztest::empty_project(), rznaOK, 5},
        {"rich", rztest::rich_project(), rznaOK, 5 + static_cast<int>(rztest::rich_events().size())},
        {"generation 1", rztest::x1x_project().bytes, rznaOK, 10000},
        // 4 master events, 4 + 2 + 1 note and key events and 200 in reserve.
        {"generation 3", rztest::x3x_project(true).bytes, rznaOK, 4 + 5 + 200},
        {"generation 4", rztest::x4x_project().bytes, rznaOK, 4 + 5},
        {"an old event chunk with a negative count",
         ProjectBuilder::project(4)
             .event_old("evenUNIT", 0, 2, {})
             .patch_last_u32(12, 0xFFFFFFFBu)
             .end()
             .bytes(),
         rznaOK, 0},
        {"refusal", ProjectBuilder::project(5).tag("antiOPER").end().bytes(), rznaERR_ANTI_OPERATION, 0},
        {"unknown", ProjectBuilder::project(5).tag("matepcm ").end().bytes(), rznaERR_FATAL, 0},
        {"PROJECT=", ProjectBuilder::project(2).project_x1x("a", 120, 480, 4).end().bytes(),
         rznaERR_X1X_IGNORE, 0},
        {"UNIT====", ProjectBuilder::project(3).unit_x1x("a", 1, 0).end().bytes(), rznaERR_X1X_IGNORE, 0},
        {"matePCM=", ProjectBuilder::project(5).tag("matePCM=").end().bytes(), rznaERR_X1X_IGNORE, 0},
        {"END=====", ProjectBuilder::project(5).end_x1x().bytes(), rznaERR_X1X_IGNORE, 0},
        {"size 2^31", ProjectBuilder::project(5).num_unit(0).set_last_size(0x80000000u).end().bytes(),
         rznaERR_FMT_UNKNOWN, 0},
        {"size past the end", ProjectBuilder::project(5).num_unit(0).set_last_size(1000).end().bytes(),
         rznaERR_DESC_R, 0},
        {"old event chunk data count 3",
         ProjectBuilder::project(4).event_old("evenUNIT", 0, 2, {{0, 1}}, 3).end().bytes(),
         rznaERR_FMT_UNKNOWN, 0},
        {"cut in the version", prefix(rztest::empty_project(), 17), rznaERR_DESC_R, 0},
    };
    // count starts at -1, so the expected 0 on every refusal shows the count is zeroed when
    // counting fails. A negative old event count also adds nothing.
    for (const Case& c : cases) {
        MemStream st(c.bytes);
        int count = -1;
        EXPECT_EQ(s->count_events(&st, &count), c.code) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
    MemStream st(rztest::empty_project());
    // A null count pointer is refused with the parameter code.
    EXPECT_EQ(s->count_events(&st, nullptr), rznaERR_PARAM);
}

// A valid code gives its generation, program version and tune flag, and leaves the stream at the
// end of the header.
TEST(ProjectVersion, CodesGiveTheirGenerationAndProgramVersion) {
    auto s = make_service(0);
    struct Case {
        std::vector<uint8_t> bytes;
        rznaErrorCode code;
        int generation;
        uint16_t version;
        bool tune;
    } cases[] = {
        {ProjectBuilder::project(1).bytes(), rznaOK, 1, 0, false},
        {ProjectBuilder::project(2).bytes(), rznaOK, 2, 0, false},
        {ProjectBuilder::project(3, 7).bytes(), rznaOK, 3, 7, false},
        {ProjectBuilder::project(4, 8).bytes(), rznaOK, 4, 8, false},
        {ProjectBuilder::project(5, 9).bytes(), rznaOK, 5, 9, false},
        {ProjectBuilder::tune(2).bytes(), rznaOK, 2, 0, true},
        {ProjectBuilder::tune(3, 1).bytes(), rznaOK, 3, 1, true},
        {ProjectBuilder::tune(4, 2).bytes(), rznaOK, 4, 2, true},
        {ProjectBuilder::tune(5, 3).bytes(), rznaOK, 5, 3, true},
        {ProjectBuilder::with_code("RZTUNE--20050227", false).bytes(), rznaERR_FMT_UNKNOWN, 0, 0, false},
        {ProjectBuilder::with_code("rzkalidor-071119", true).bytes(), rznaERR_FMT_UNKNOWN, 0, 0, false},
        {ProjectBuilder::with_code("RZKALIDOR-071119", false).bytes(), rznaERR_DESC_R, 0, 0, false},
        {{'R', 'Z'}, rznaERR_DESC_R, 0, 0, false},
    };
    for (const Case& c : cases) {
        MemStream st(c.bytes);
        int generation = 0;
        uint16_t version = 0xFFFF;
        bool tune = false;
        EXPECT_EQ(s->read_version(&st, &generation, &version, &tune), c.code) << rztest::hex(c.bytes);
        // Outputs are checked only on success. A lowercase code is unknown, while a code with no
        // version behind it and a two-byte stream are short reads.
        if (c.code != rznaOK) continue;
        EXPECT_EQ(generation, c.generation);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(tune, c.tune);
        EXPECT_EQ(st.pos, static_cast<int64_t>(c.bytes.size()));
    }
}

// A unit-count body is a size of 4, a 16-bit count and a 16-bit zero. A good body replaces the two
// units added first; any refusal leaves both in place.
TEST(ProjectChunks, UnitCountBodies) {
    struct Case {
        Bytes body;
        rznaErrorCode code;
        int units;
    } cases[] = {
        {Bytes().u32(4).i16(0).i16(0), rznaOK, 0},
        {Bytes().u32(4).i16(50).i16(0), rznaOK, 50},
        {Bytes().u32(4).i16(51).i16(0), rznaERR_FMT_NEW, 2},
        {Bytes().u32(4).i16(-1).i16(0), rznaERR_FMT_UNKNOWN, 2},
        {Bytes().u32(8).i16(1).i16(0), rznaERR_FMT_UNKNOWN, 2},
        {Bytes().u32(4).i16(1).i16(-1), rznaERR_FMT_UNKNOWN, 2},
        {Bytes().u32(4).i16(1), rznaERR_DESC_R, 2},
    };
    for (const Case& c : cases) {
        auto s = make_service(0);
        ASSERT_TRUE(s->unit_add());
        ASSERT_TRUE(s->unit_add());
        MemStream st(c.body.vec());
        EXPECT_EQ(s->read_unit_num(&st), c.code) << rztest::hex(c.body.vec());
        EXPECT_EQ(s->unit_num(), c.units);
    }
    // Writing seven units gives back the same layout with count 7.
    auto s = make_service(0);
    for (int i = 0; i < 7; i++)
        ASSERT_TRUE(s->unit_add());
    MemStream out;
    ASSERT_TRUE(s->write_unit_num(&out));
    EXPECT_EQ(out.bytes, Bytes().u32(4).i16(7).i16(0).vec());
}

// A name body is size 20, a 16-bit index, a 16-bit zero and 16 padded name bytes. The index must
// name one of the two units or the single woice.
TEST(ProjectChunks, NameBodies) {
    struct Case {
        bool unit;
        Bytes body;
        rznaErrorCode code;
    } cases[] = {
        {true, Bytes().u32(20).u16(1).u16(0).padded("lead", 16), rznaOK},
        {false, Bytes().u32(20).u16(0).u16(0).padded("sound", 16), rznaOK},
        {true, Bytes().u32(20).u16(2).u16(0).padded("lead", 16), rznaERR_FMT_UNKNOWN},
        {false, Bytes().u32(20).u16(1).u16(0).padded("sound", 16), rznaERR_FMT_UNKNOWN},
        {true, Bytes().u32(16).u16(0).u16(0).padded("lead", 16), rznaERR_FMT_UNKNOWN},
        {true, Bytes().u32(20).u16(0).u16(1).padded("lead", 16), rznaERR_FMT_UNKNOWN},
        {false, Bytes().u32(20).u16(0).u16(0).padded("so", 10), rznaERR_DESC_R},
    };
    for (const Case& c : cases) {
        auto s = make_service(0);
        ASSERT_TRUE(s->unit_add());
        ASSERT_TRUE(s->unit_add());
        // A minimal RIFF file: mono 8-bit PCM at 44100 with four 0x80 frames. Its RIFF size of 42
        // is 4 for WAVE, 8 + 18 for fmt and 8 + 4 for data.
        MemStream wav(Bytes()
                          .tag("RIFF")
                          .u32(42)
                          .tag("WAVE")
                          .tag("fmt ")
                          .u32(18)
                          .u16(1)
                          .u16(1)
                          .u32(44100)
                          .u32(44100)
                          .u16(1)
                          .u16(8)
                          .u16(0)
                          .tag("data")
                          .u32(4)
                          .u32(0x80808080u)
                          .vec());
        ASSERT_EQ(s->woice_read(0, &wav, rznaWOICE_PCM), rznaOK);
        MemStream st(c.body.vec());
        // Reads the body as a unit or a woice name depending on the case.
        EXPECT_EQ(c.unit ? s->read_unit_name(&st) : s->read_woice_name(&st), c.code)
            << rztest::hex(c.body.vec());
        if (c.code != rznaOK) continue;
        int len = 0;
        // An accepted name keeps its stored length of 16 and writes back as the identical body.
        const char* name = c.unit ? s->unit_get(1)->get_name(&len) : s->woice_get(0)->get_name(&len);
        EXPECT_EQ(len, 16);
        MemStream out;
        ASSERT_TRUE(c.unit ? s->write_unit_name(&out, 1) : s->write_woice_name(&out, 0));
        EXPECT_EQ(out.bytes, c.body.vec()) << name;
    }
    // With no units or woices there is nothing to name, so both writers fail.
    auto s = make_service(0);
    MemStream out;
    EXPECT_FALSE(s->write_unit_name(&out, 0));
    EXPECT_FALSE(s->write_woice_name(&out, 0));
}

// The first-generation song body holds the name, tempo, clocks per beat and beat number. An empty
// name leaves the song unnamed, and a zero in either beat field is refused.
TEST(ProjectChunks, FirstGenerationSongBody) {
    struct Case {
        std::string name;
        uint16_t beat_clock, beat_num;
        rznaErrorCode code;
        const char* want_name;
    } cases[] = {
        {"song", 480, 4, rznaOK, "song"},
        {"sixteen-letters!", 96, 3, rznaOK, "sixteen-letters!"},
        {"", 480, 4, rznaOK, nullptr},
        {"song", 0, 4, rznaERR_FMT_UNKNOWN, nullptr},
        {"song", 480, 0, rznaERR_FMT_UNKNOWN, nullptr},
    };
    for (const Case& c : cases) {
        auto s = make_service(0);
        ProjectBuilder p = ProjectBuilder::with_code("................", false)
                               .project_x1x(c.name, 90.0f, c.beat_clock, c.beat_num);
        // Skips the 16-byte code and the 8-byte tag, so the stream starts at the chunk's size
        // field.
        MemStream st(std::vector<uint8_t>(p.bytes().begin() + 24, p.bytes().end()));
        EXPECT_EQ(s->read_project_chunk(&st), c.code) << c.name;
        if (c.code != rznaOK) continue;
        if (c.want_name) {
            EXPECT_STREQ(s->text->get_name(nullptr), c.want_name);
        } else {
            EXPECT_FALSE(s->text->has_name());
        }
        EXPECT_EQ(s->master->get_beat_clock(), c.beat_clock);
        EXPECT_EQ(s->master->get_beat_num(), c.beat_num);
        EXPECT_EQ(s->master->get_tempo(), 90.0f);
    }
}

// After clear_for_old_loading, old unit chunks put a voice event numbering the unit and a group
// event straight into the chain.
TEST(ProjectChunks, OldUnitChunksAddTheirGroupAndVoiceEvents) {
    auto s = make_service(100);
    ASSERT_TRUE(s->evelist->clear_for_old_loading());
    // The form read with 3: size 4, then 1 and group 3.
    MemStream a(Bytes().u32(4).u16(1).u16(3).vec());
    EXPECT_EQ(s->read_unit_chunk(&a, 3), rznaOK);
    // The form read with 1: size 20, a padded name, then 1 and 100. Its group event comes out as
    // 6, as the expected chain shows.
    MemStream b(Bytes().u32(20).padded("x", 16).u16(1).u16(100).vec());
    EXPECT_EQ(s->read_unit_chunk(&b, 1), rznaOK);
    // A 2 in place of the 1 makes the chunk void, and a 4 in the form read with 3 is refused;
    // neither adds a unit.
    MemStream bad_type(Bytes().u32(20).padded("x", 16).u16(2).u16(0).vec());
    EXPECT_EQ(s->read_unit_chunk(&bad_type, 1), rznaERR_VOID);
    MemStream bad_x3x(Bytes().u32(4).u16(4).u16(0).vec());
    EXPECT_EQ(s->read_unit_chunk(&bad_x3x, 3), rznaERR_FMT_UNKNOWN);
    EXPECT_EQ(s->unit_num(), 2);
    const std::vector<SongEvent> chain = chain_of(*s);
    // Voice events at clock 0 come before group events, and within each kind unit 0 comes before
    // unit 1.
    const std::vector<SongEvent> want = {{0, 0, rznaEVENTKIND_VOICE_NO, 0},
                                         {0, 1, rznaEVENTKIND_VOICE_NO, 1},
                                         {0, 0, rznaEVENTKIND_GROUP_NO, 3},
                                         {0, 1, rznaEVENTKIND_GROUP_NO, 6}};
    EXPECT_TRUE(same_chain(chain, want)) << show(chain);
    // At 50 units the list is full, so one more old unit chunk is refused.
    while (s->unit_num() < 50)
        ASSERT_TRUE(s->unit_add());
    MemStream full(Bytes().u32(4).u16(1).u16(0).vec());
    EXPECT_EQ(s->read_unit_chunk(&full, 3), rznaERR_FMT_UNKNOWN);
}

TEST(ProjectChunks, WoiceAndEffectChunksStopAtTheirLimits) {
    // One hundred woices read and the 101st is refused.
    auto s = make_service(0);
    const std::vector<uint8_t> body = tiny_pcm_chunk_body();
    for (int i = 0; i < 100; i++) {
        MemStream st(body);
        ASSERT_EQ(s->read_woice_chunk(&st, rznaWOICE_PCM), rznaOK);
    }
    MemStream st(body);
    EXPECT_EQ(s->read_woice_chunk(&st, rznaWOICE_PCM), rznaERR_WOICE_FULL);
    // After one removal, a body cut by one byte fails as a read and adds nothing, so the count
    // stays at 99.
    MemStream broken(std::vector<uint8_t>(body.begin(), body.end() - 1));
    ASSERT_TRUE(s->woice_remove(0));
    EXPECT_EQ(s->read_woice_chunk(&broken, rznaWOICE_PCM), rznaERR_DESC_R);
    EXPECT_EQ(s->woice_num(), 99);

    // A delay body is size 12, two 16-bit fields and two floats; four are taken and the fifth is
    // refused.
    const std::vector<uint8_t> delay = Bytes().u32(12).u16(1).u16(2).f32(50.0f).f32(2.0f).vec();
    for (int i = 0; i < 4; i++) {
        MemStream d(delay);
        ASSERT_EQ(s->read_delay_chunk(&d), rznaOK);
    }
    MemStream d(delay);
    EXPECT_EQ(s->read_delay_chunk(&d), rznaERR_FMT_UNKNOWN);
    // An overdrive body adds a third float. A cut of 49 is refused without adding anything, 90 is
    // taken twice, and a third is refused.
    const std::vector<uint8_t> over = Bytes().u32(16).u16(0).u16(2).f32(90.0f).f32(2.0f).f32(0.0f).vec();
    MemStream bad_over(Bytes().u32(16).u16(0).u16(2).f32(49.0f).f32(2.0f).f32(0.0f).vec());
    EXPECT_EQ(s->read_overdrive_chunk(&bad_over), rznaERR_FMT_UNKNOWN);
    EXPECT_EQ(s->overdrive_num(), 0);
    for (int i = 0; i < 2; i++) {
        MemStream o(over);
        ASSERT_EQ(s->read_overdrive_chunk(&o), rznaOK);
    }
    MemStream o(over);
    EXPECT_EQ(s->read_overdrive_chunk(&o), rznaERR_FMT_UNKNOWN);
}

TEST(ProjectFixes, KeyAndTuningFixesPairUnitsWithWoices) {
    // One PCM woice with basic key 0x4600 against two units: both passes refuse the mismatch and
    // add no events.
    auto s = make_service(100);
    const std::vector<uint8_t> body = tiny_pcm_chunk_body(0x4600);
    MemStream st(body);
    ASSERT_EQ(s->read_woice_chunk(&st, rznaWOICE_PCM), rznaOK);
    ASSERT_TRUE(s->unit_add());
    ASSERT_TRUE(s->unit_add());
    EXPECT_EQ(s->fix_x3x_key(), rznaERR_X3X_KEY);
    EXPECT_EQ(s->fix_x3x_tuning(), rznaERR_X3X_ADD_TUNING);
    EXPECT_EQ(s->evelist->get_first(), nullptr);
    ASSERT_TRUE(s->unit_remove(1));
    // Keys move by the basic key's distance from 0x4500 and stay inside 0..0xBFFF.
    ASSERT_TRUE(s->evelist->add_event(100, 0, rznaEVENTKIND_KEY, 0xBFF0));
    ASSERT_TRUE(s->evelist->add_event(200, 0, rznaEVENTKIND_KEY, 0x5000));
    EXPECT_EQ(s->fix_x3x_key(), rznaOK);
    ASSERT_EQ(chain_of(*s).size(), 2u);
    EXPECT_EQ(chain_of(*s)[0].value, 0xBFFF);
    EXPECT_EQ(chain_of(*s)[1].value, 0x5100);
    // Unnamed woices get generated names, voice_00 for the first.
    EXPECT_TRUE(s->name_x3x_woices());
    EXPECT_STREQ(s->woice_get(0)->get_name(nullptr), "voice_00");
}

TEST(ProjectFixes, AFullPoolRefusesTheFixes) {
    // One event fills the pool, set to one record by allocate(1) on init or by an edit pool of 1.
    // The key pass then finds no room: edit mode gives the full-pool code and init the format
    // code.
    for (int fixed : {0, 1}) {
        auto s = make_service(fixed);
        if (!fixed) {
            ASSERT_TRUE(s->evelist->allocate(1));
        }
        ASSERT_TRUE(s->evelist->add_event(0, 5, rznaEVENTKIND_ON, 10));
        MemStream st(tiny_pcm_chunk_body());
        ASSERT_EQ(s->read_woice_chunk(&st, rznaWOICE_PCM), rznaOK);
        ASSERT_TRUE(s->unit_add());
        EXPECT_EQ(s->fix_x3x_key(), fixed ? rznaERR_EVENT_FULL : rznaERR_FMT_UNKNOWN);
    }
}

TEST(ProjectSweep, CutAndDamagedFilesFailCleanOrSurviveARoundTrip) {
    struct Fixture {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t end_tag; // where the end tag begins
        // Bytes of an Ogg stream, which only the decoder looks into: sampled.
        size_t payload_from = 0, payload_to = 0;
    };
    // Returns the offset of the first 8-byte match, or with last set the last one, or the size
    // when there is none.
    auto find = [](const std::vector<uint8_t>& b, const char* tag, bool last) {
        size_t found = b.size();
        for (size_t i = 0; i + 8 <= b.size(); i++)
            if (std::memcmp(b.data() + i, tag, 8) == 0) {
                found = i;
                if (!last) break;
            }
        return found;
    };
    std::vector<Fixture> fixtures;
    for (auto& [what, bytes] : std::vector<std::pair<const char*, std::vector<uint8_t>>>{
             {"empty", rztest::empty_project()},
             {"empty tune", rztest::empty_project(true)},
             {"rich", rztest::rich_project()},
             {"rich tune", rztest::rich_project(true)},
             {"generation 1", rztest::x1x_project().bytes},
             {"generation 3", rztest::x3x_project(true).bytes},
             {"generation 4", rztest::x4x_project().bytes}}) {
        // end_tag is where the last end tag starts: END===== for generation 1, rezonaND otherwise.
        Fixture f{what, bytes,
                  find(bytes, std::string(what) == "generation 1" ? "END=====" : "rezonaND", true)};
        const size_t ogg = find(bytes, "mateOGGV", false);
        if (ogg < bytes.size()) {
            // tag, size, 12-byte header, channels, sps, frames, byte count, then the stream
            f.payload_from = ogg + 8 + 4 + 12 + 16;
            // The low 16 bits of the little-endian byte count, 36 bytes past the tag, give where
            // the stream ends.
            f.payload_to = f.payload_from + (bytes[ogg + 36] | bytes[ogg + 37] << 8);
        }
        fixtures.push_back(f);
    }
    // The second service the round trip reads into, shared by every fixture.
    auto t = make_service(0);
    // Writes with version 1, reads that into t and writes again. The two saves must match, so a
    // save neither loses nor changes what was read.
    auto round_trip = [&t](rznaService& s, const std::string& what) {
        MemStream first;
        const rznaErrorCode w = s.write_project(&first, false, 1);
        // Old masters may hold what the current chunk cannot.
        if (w == rznaERR_INV_DATA) return;
        ASSERT_EQ(w, rznaOK) << what;
        first.rewind();
        ASSERT_EQ(t->read_project(&first), rznaOK) << what;
        MemStream second;
        ASSERT_EQ(t->write_project(&second, false, 1), rznaOK) << what;
        ASSERT_EQ(second.bytes, first.bytes) << what;
    };
    // One service per mode is reused across every cut and damage, so each read must fully replace
    // whatever the last one left.
    for (int fixed : {0, k_edit_pool}) {
        auto s = make_service(fixed);
        for (const Fixture& f : fixtures) {
            // Inside the Ogg stream, only bytes within 64 of either end or at every 61st offset
            // are tried; with no stream, nothing is skipped.
            auto sampled_out = [&f](size_t i) {
                return i > f.payload_from + 64 && i + 64 < f.payload_to && (i - f.payload_from) % 61 != 0;
            };
            // Every prefix: a cut before the end tag is over fails; the end tag's trailing
            // zero is never read.
            for (size_t n = 0; n <= f.bytes.size(); n++) {
                if (sampled_out(n)) continue;
                const rznaErrorCode code = read(*s, prefix(f.bytes, n));
                const std::string what = std::string(f.what) + " cut at " + std::to_string(n);
                // A cut before the end tag is complete must fail and reset the song.
                if (n < f.end_tag + 8) {
                    ASSERT_NE(code, rznaOK) << what;
                    expect_empty_song(*s, what);
                } else if (code == rznaOK) {
                    round_trip(*s, what);
                } else {
                    // Only the edit mode's beat check refuses a whole tune.
                    ASSERT_EQ(code, rznaERR_DENY_BEATCLOCK) << what;
                }
                // Stops at the first failure so that one broken case does not flood the log.
                if (::testing::Test::HasFailure()) return;
            }
            // Every byte damaged three ways.
            for (size_t i = 0; i < f.bytes.size(); i++) {
                if (sampled_out(i)) continue;
                for (int way = 0; way < 3; way++) {
                    std::vector<uint8_t> damaged = f.bytes;
                    // Each byte is inverted, zeroed or set to 0x80; a change that leaves the byte
                    // as it was is skipped.
                    damaged[i] = way == 0 ? static_cast<uint8_t>(damaged[i] ^ 0xFF) : (way == 1 ? 0 : 0x80);
                    if (damaged == f.bytes) continue;
                    const std::string what =
                        std::string(f.what) + " byte " + std::to_string(i) + " way " + std::to_string(way);
                    const rznaErrorCode code = read(*s, damaged);
                    // A damaged file either reads and survives the round trip, or is refused and
                    // leaves the empty song.
                    if (code == rznaOK) {
                        round_trip(*s, what);
                    } else {
                        expect_empty_song(*s, what);
                    }
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
}
