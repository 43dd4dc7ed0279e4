/*
 * Tests the song service's life cycle and editing calls: how init, init_for_edit, release and
 * clear change what it holds, how quality, delays, overdrives, units and woices are added, moved,
 * removed and prepared, and how preparing woices draws on one shared memory budget. The helpers at
 * the top build a service from the memory callbacks, write WAV bytes in memory and append named
 * units and woices, so most tests check order by reading the names back joined with commas. Each
 * test builds its own service, so no state passes between tests; within a table of cases the rows
 * share one service only where a test creates it outside the loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "bytes.h"
#include "engine/delay.h"
#include "engine/evelist.h"
#include "engine/master.h"
#include "engine/overdrive.h"
#include "engine/pulse_pcm.h"
#include "engine/service.h"
#include "engine/text.h"
#include "engine/unit.h"
#include "engine/woice.h"
#include "memstream.h"
#include "project_builder.h"
#include "ogg_encoder.h"

using rztest::Bytes;
using rztest::MemStream;

namespace {

// Returns a service on which no init call has been made; the refusal tests use it as it is.
std::unique_ptr<rznaService> make_service() {
    return std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
}

// A positive fixed selects init_for_edit with that value, which the life-cycle tests show becomes
// the event list's capacity; zero or a negative value selects plain init. The result is checked
// with EXPECT, not ASSERT, so a failed start is reported but the service is still returned.
std::unique_ptr<rznaService> ready_service(int fixed = 0) {
    auto s = make_service();
    EXPECT_EQ(fixed > 0 ? s->init_for_edit(fixed) : s->init(), rznaOK);
    return s;
}

// A WAV file straight from its table: RIFF, an 18-byte format chunk, the data.
std::vector<uint8_t> wav_bytes(int channels, int sps, int bits, const std::vector<uint8_t>& data) {
    // The RIFF size is the data plus 38 bytes: 4 for "WAVE", 8 for the format chunk's header, its
    // 18-byte body, and 8 for the data chunk's header.
    Bytes b;
    b.tag("RIFF").u32(static_cast<uint32_t>(data.size() + 38)).tag("WAVE");
    // The body is format tag 1 (plain PCM), channels, rate, bytes per second and bytes per frame;
    // for wav_of that is 1 channel, 44100, 44100 and 1.
    b.tag("fmt ")
        .u32(18)
        .u16(1)
        .u16(channels)
        .u32(sps)
        .u32(sps * channels * bits / 8)
        .u16(channels * bits / 8);
    // Bits per sample and a zero extra-size field bring the format body to 2+2+4+4+2+2+2 = 18
    // bytes, matching the size written above.
    b.u16(bits).u16(0);
    b.tag("data").u32(static_cast<uint32_t>(data.size())).raw(data);
    return b.vec();
}

// Mono, 8-bit, 44100 Hz, so each frame is one byte and the data is frames bytes, all at level.
std::vector<uint8_t> wav_of(int frames, uint8_t level = 200) {
    return wav_bytes(1, 44100, 8, std::vector<uint8_t>(static_cast<size_t>(frames), level));
}

// Appends a woice read from a small WAV; its name tells it apart.
void add_woice(rznaService& s, const std::string& name) {
    // Reading at index woice_num() appends; a failing ASSERT here only leaves the helper, and the
    // calling test goes on.
    MemStream st(wav_of(400));
    ASSERT_EQ(s.woice_read(s.woice_num(), &st, rznaWOICE_PCM), rznaOK);
    // The appended woice is the last one, so it is renamed through woice_num() - 1.
    ASSERT_TRUE(
        s.woice_get_writable(s.woice_num() - 1)->set_name(name.data(), static_cast<int>(name.size())));
}

void add_unit(rznaService& s, const std::string& name) {
    // unit_add appends, so the new unit is at unit_num() - 1.
    ASSERT_TRUE(s.unit_add());
    ASSERT_TRUE(s.unit_get_writable(s.unit_num() - 1)->set_name(name.data(), static_cast<int>(name.size())));
}

// Each name is followed by a comma, so "a" and "b" give "a,b," and an empty song gives an empty
// string; a null length pointer asks for the name alone.
std::string unit_names(const rznaService& s) {
    std::string out;
    for (int i = 0; i < s.unit_num(); i++)
        out += std::string(s.unit_get(i)->get_name(nullptr)) + ",";
    return out;
}

std::string woice_names(const rznaService& s) {
    std::string out;
    for (int i = 0; i < s.woice_num(); i++)
        out += std::string(s.woice_get(i)->get_name(nullptr)) + ",";
    return out;
}

} // namespace

// Before any init every boolean call returns false, every call that returns a code answers
// rznaERR_INIT, the maxima read zero and the getters return null.
TEST(ServiceLifeCycle, AnUninitialisedServiceRefusesEverything) {
    auto s = make_service();
    EXPECT_FALSE(s->is_initialised());
    EXPECT_FALSE(s->is_valid_data());
    EXPECT_FALSE(s->release());
    EXPECT_FALSE(s->clear());
    EXPECT_FALSE(s->set_quality(2, 44100));
    EXPECT_FALSE(s->get_quality(nullptr, nullptr));
    EXPECT_FALSE(s->set_sampled_callback(nullptr, nullptr));
    EXPECT_FALSE(s->delay_add(0, 3.0f, 33.0f, 0));
    EXPECT_FALSE(s->overdrive_add(90.0f, 2.0f, 0));
    EXPECT_FALSE(s->unit_add());
    EXPECT_FALSE(s->unit_solo(0));
    EXPECT_FALSE(s->unit_set_operated_all(true));
    EXPECT_FALSE(s->adjust_meas_num());
    EXPECT_FALSE(s->tones_clear());
    EXPECT_FALSE(s->overdrive_ready(0));
    EXPECT_EQ(s->delay_ready(0), rznaERR_INIT);
    EXPECT_EQ(s->woice_ready(0), rznaERR_INIT);
    EXPECT_EQ(s->tones_ready(), rznaERR_INIT);
    // The same stream is passed to every call that takes one, and each is expected to refuse
    // before it matters.
    MemStream st(wav_of(10));
    EXPECT_EQ(s->woice_read(0, &st, rznaWOICE_PCM), rznaERR_INIT);
    EXPECT_EQ(s->read_project(&st), rznaERR_INIT);
    EXPECT_EQ(s->write_project(&st, false, 0), rznaERR_INIT);
    int count = 0;
    EXPECT_EQ(s->count_events(&st, &count), rznaERR_INIT);
    EXPECT_EQ(s->read_chunks(&st), rznaERR_INIT);
    EXPECT_EQ(s->fix_x3x_key(), rznaERR_INIT);
    EXPECT_EQ(s->fix_x3x_tuning(), rznaERR_INIT);
    EXPECT_FALSE(s->name_x3x_woices());
    EXPECT_FALSE(s->write_unit_num(&st));
    EXPECT_EQ(s->delay_max(), 0);
    EXPECT_EQ(s->overdrive_max(), 0);
    EXPECT_EQ(s->woice_max(), 0);
    EXPECT_EQ(s->unit_max(), 0);
    EXPECT_EQ(s->group_num(), 0);
    EXPECT_EQ(s->unit_get(0), nullptr);
    EXPECT_EQ(s->woice_get(0), nullptr);
    EXPECT_EQ(s->delay_get(0), nullptr);
    EXPECT_EQ(s->text, nullptr);
}

TEST(ServiceLifeCycle, InitialisingMakesTheEmptySongAndItsLimits) {
    // Three starts: plain init; init_for_edit with a pool of 500000 events, which is valid data at
    // once; and init_for_edit with a negative size, which is edit mode with no fixed pool and no
    // valid data.
    struct Case {
        int fixed; // 0: init
        bool edit, fixed_pool, valid;
        int capacity;
    } cases[] = {
        {0, false, false, false, 0}, {500000, true, true, true, 500000}, {-3, true, false, false, 0}};
    for (const Case& c : cases) {
        auto s = make_service();
        EXPECT_EQ(c.fixed == 0 ? s->init() : s->init_for_edit(c.fixed), rznaOK);
        EXPECT_TRUE(s->is_initialised());
        EXPECT_EQ(s->is_edit_mode(), c.edit);
        EXPECT_EQ(s->is_fixed_pool(), c.fixed_pool);
        EXPECT_EQ(s->is_valid_data(), c.valid);
        EXPECT_EQ(s->evelist->get_capacity(), c.capacity);
        // The limits and the empty counts are the same however the service was started.
        EXPECT_EQ(s->delay_max(), 4);
        EXPECT_EQ(s->overdrive_max(), 2);
        EXPECT_EQ(s->woice_max(), 100);
        EXPECT_EQ(s->unit_max(), 50);
        EXPECT_EQ(s->group_num(), 7);
        EXPECT_EQ(s->unit_num() + s->woice_num() + s->delay_num() + s->overdrive_num(), 0);
        EXPECT_EQ(s->master->get_beat_clock(), 480);
        // Both outputs start at -1 so that the zeros read back prove get_quality wrote them: no
        // quality is set until set_quality is called.
        int ch = -1, sps = -1;
        EXPECT_TRUE(s->get_quality(&ch, &sps));
        EXPECT_EQ(ch, 0);
        EXPECT_EQ(sps, 0);
    }
}

// The second start of either kind fails with rznaERR_INIT and leaves edit mode, the 500000-event
// capacity and the unit "keep" as they were.
TEST(ServiceLifeCycle, ASecondInitialisationAnswersInitAndKeepsTheFirst) {
    auto s = ready_service(500000);
    add_unit(*s, "keep");
    EXPECT_EQ(s->init_for_edit(500000), rznaERR_INIT);
    EXPECT_EQ(s->init(), rznaERR_INIT);
    EXPECT_TRUE(s->is_edit_mode());
    EXPECT_EQ(s->evelist->get_capacity(), 500000);
    EXPECT_EQ(unit_names(*s), "keep,");
}

// release succeeds once and then returns false, and the same object can be started again, here in
// plain mode, with none of the old units.
TEST(ServiceLifeCycle, ReleaseEndsTheSongAndAllowsANewStart) {
    auto s = ready_service(1000);
    add_unit(*s, "a");
    add_woice(*s, "w");
    ASSERT_TRUE(s->delay_add(0, 3.0f, 33.0f, 0));
    ASSERT_TRUE(s->overdrive_add(90.0f, 2.0f, 0));
    EXPECT_TRUE(s->release());
    EXPECT_FALSE(s->is_initialised());
    EXPECT_FALSE(s->is_valid_data());
    EXPECT_EQ(s->unit_num(), 0);
    EXPECT_EQ(s->text, nullptr);
    EXPECT_FALSE(s->release());
    EXPECT_EQ(s->init(), rznaOK);
    EXPECT_FALSE(s->is_edit_mode());
    EXPECT_EQ(s->unit_num(), 0);
    // The destructor releases what is left (the leak checker watches).
    add_woice(*s, "left");
}

// Runs once with plain init and once with a fixed pool of 2000 events.
TEST(ServiceLifeCycle, ClearEmptiesTheSongAndKeepsAFixedPool) {
    for (int fixed : {0, 2000}) {
        auto s = ready_service(fixed);
        // A plain service has no event pool, so one of 100 is allocated before add_event can
        // succeed.
        if (!fixed) {
            ASSERT_TRUE(s->evelist->allocate(100));
        }
        ASSERT_TRUE(s->text->set_name("song", 4));
        ASSERT_TRUE(s->text->set_comment("words", 5));
        ASSERT_TRUE(s->evelist->add_event(0, 0, rznaEVENTKIND_KEY, 0x6000));
        // The beat count and measure count are changed here so that clear can be seen to return
        // them to 4 and 1.
        s->master->set_beat(3, 90.0f, 480);
        s->master->set_meas_num(9);
        add_unit(*s, "u");
        add_woice(*s, "w");
        ASSERT_TRUE(s->delay_add(0, 3.0f, 33.0f, 0));
        ASSERT_TRUE(s->overdrive_add(90.0f, 2.0f, 0));
        EXPECT_TRUE(s->clear());
        EXPECT_FALSE(s->text->has_name());
        EXPECT_FALSE(s->text->has_comment());
        EXPECT_EQ(s->evelist->get_first(), nullptr);
        EXPECT_EQ(s->unit_num() + s->woice_num() + s->delay_num() + s->overdrive_num(), 0);
        EXPECT_EQ(s->master->get_beat_num(), 4);
        EXPECT_EQ(s->master->get_meas_num(), 1);
        // A fixed pool stays, empty and valid: the composer's empty song plays as silence.
        EXPECT_EQ(s->evelist->get_capacity(), fixed);
        // For the plain service the capacity goes from the 100 allocated above back to 0, and its
        // data stops being valid.
        EXPECT_EQ(s->is_valid_data(), fixed > 0);
    }
}

// Fails the n-th allocation made by init_for_edit, for n = 0, 1, 2 and on, until a start succeeds
// with no failure injected; every failing start must return one of four codes, leave the service
// unstarted with no text, and still allow a normal start afterwards.
TEST(ServiceLifeCycle, AFailedAllocationAtAnyStepOfInitialisingLeaksNothing) {
    int failures = 0;
    for (int n = 0;; n++) {
        auto s = make_service();
        rznaErrorCode code;
        {
            rztest::FailAllocationAt fail(n);
            code = s->init_for_edit(1000);
        }
        if (code == rznaOK) {
            EXPECT_TRUE(s->is_initialised());
            break;
        }
        failures++;
        EXPECT_TRUE(code == rznaERR_INIT || code == rznaERR_RZN_INIT || code == rznaERR_MEMORY ||
                    code == rznaERR_MOO_INIT)
            << "allocation " << n << ": " << code;
        EXPECT_FALSE(s->is_initialised()) << n;
        EXPECT_EQ(s->text, nullptr) << n;
        // What failed does not stop a later start.
        EXPECT_EQ(s->init_for_edit(1000), rznaOK) << n;
        // Ends the test if the loop runs far past any plausible number of allocations.
        ASSERT_LT(n, 1000);
    }
    // The text, master, list, builder, pool, containers and renderer all allocate.
    EXPECT_GE(failures, 10);
}

// Accepts 1 or 2 channels and any positive rate, even 1; each row first sets 2 channels at 48000
// so that a refused call can be seen to leave those values.
TEST(ServiceQuality, ChannelsOneOrTwoAndAPositiveRate) {
    struct Case {
        int channels, sps;
        bool ok;
    } cases[] = {{1, 44100, true},  {2, 22050, true}, {2, 1, true},      {0, 44100, false},
                 {3, 44100, false}, {2, 0, false},    {1, -44100, false}};
    for (const Case& c : cases) {
        auto s = ready_service();
        ASSERT_TRUE(s->set_quality(2, 48000));
        EXPECT_EQ(s->set_quality(c.channels, c.sps), c.ok) << c.channels << "/" << c.sps;
        int ch = 0, sps = 0;
        // Either output pointer may be null; each call fills only the one given.
        EXPECT_TRUE(s->get_quality(&ch, nullptr));
        EXPECT_TRUE(s->get_quality(nullptr, &sps));
        EXPECT_EQ(ch, c.ok ? c.channels : 2);
        EXPECT_EQ(sps, c.ok ? c.sps : 48000);
        // Two bytes a sample per channel: 2 channels give 4 bytes a frame, 1 gives 2.
        EXPECT_EQ(s->get_bytes_per_frame(), 2 * ch);
    }
}

// Four delays fit and a fifth is refused; removing index 1 shifts the later ones down, so the
// frequencies read 1, 3, 4.
TEST(ServiceEffects, DelaysAreAppendedUpToFourAndRemovedInPlace) {
    auto s = ready_service();
    ASSERT_TRUE(s->set_quality(2, 44100));
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(s->delay_add(0, static_cast<float>(i + 1), 33.0f, i));
    EXPECT_FALSE(s->delay_add(0, 9.0f, 33.0f, 0));
    EXPECT_EQ(s->delay_num(), 4);
    EXPECT_TRUE(s->delay_remove(1));
    EXPECT_EQ(s->delay_num(), 3);
    EXPECT_EQ(s->delay_get(0)->get_freq(), 1.0f);
    EXPECT_EQ(s->delay_get(1)->get_freq(), 3.0f);
    EXPECT_EQ(s->delay_get(2)->get_freq(), 4.0f);
    // After the removal 3 equals the count, so it is out of range like -1 and 100.
    for (int bad : {-1, 3, 100}) {
        EXPECT_FALSE(s->delay_remove(bad));
        EXPECT_FALSE(s->delay_set(bad, 1, 2.0f, 3.0f, 4));
        EXPECT_EQ(s->delay_ready(bad), rznaERR_PARAM);
        EXPECT_EQ(s->delay_get(bad), nullptr);
    }
    EXPECT_TRUE(s->delay_set(0, 0, 3.0f, 33.0f, 2));
    EXPECT_EQ(s->delay_get(0)->get_group(), 2);
    // A beat delay at tempo 120, 44100 Hz and 3 echoes a beat.
    EXPECT_EQ(s->delay_ready(0), rznaOK);
    // 44100 samples a second at 120 beats a minute is 22050 a beat; split three ways that is 7350.
    EXPECT_EQ(s->delay_get(0)->get_ring_len(), 7350);
}

// Two overdrives fit and a third is refused; removing index 0 moves the one set with group 5 to
// index 0, after which index 1 no longer exists.
TEST(ServiceEffects, OverdrivesAreAppendedUpToTwo) {
    auto s = ready_service();
    EXPECT_TRUE(s->overdrive_add(90.0f, 2.0f, 1));
    EXPECT_TRUE(s->overdrive_add(80.0f, 1.0f, 2));
    EXPECT_FALSE(s->overdrive_add(70.0f, 1.0f, 3));
    EXPECT_TRUE(s->overdrive_set(1, 60.0f, 4.0f, 5));
    EXPECT_EQ(s->overdrive_get(1)->get_cut(), 60.0f);
    EXPECT_TRUE(s->overdrive_ready(1));
    // With cut 60: (100 - 60) * 32767 / 100 = 13106.8, truncated to 13106.
    EXPECT_EQ(s->overdrive_get(1)->get_top(), static_cast<int>((100.0f - 60.0f) * 32767.0f / 100.0f));
    EXPECT_FALSE(s->overdrive_ready(2));
    EXPECT_FALSE(s->overdrive_set(2, 60.0f, 4.0f, 5));
    EXPECT_TRUE(s->overdrive_remove(0));
    EXPECT_EQ(s->overdrive_num(), 1);
    EXPECT_EQ(s->overdrive_get(0)->get_group(), 5);
    EXPECT_FALSE(s->overdrive_remove(1));
}

// Each row starts from units a, b, c, d. Removing shifts the rest down; a move takes the unit out
// and puts it in at the target, so moving 1 to 2 gives a,c,b,d; a target past the end lands at the
// last place, and a bad source or a negative target changes nothing.
TEST(ServiceUnits, AddRemoveAndMoveKeepTheUnitsPacked) {
    struct Case {
        const char* op; // "remove" or "move"
        int a, b;
        bool ok;
        const char* want;
    } cases[] = {
        {"remove", 0, 0, true, "b,c,d,"},    {"remove", 3, 0, true, "a,b,c,"},
        {"remove", 4, 0, false, "a,b,c,d,"}, {"remove", -1, 0, false, "a,b,c,d,"},
        {"move", 0, 3, true, "b,c,d,a,"},    {"move", 0, 99, true, "b,c,d,a,"},
        {"move", 3, 0, true, "d,a,b,c,"},    {"move", 1, 2, true, "a,c,b,d,"},
        {"move", 2, 2, true, "a,b,c,d,"},    {"move", 4, 0, false, "a,b,c,d,"},
        {"move", -1, 0, false, "a,b,c,d,"},  {"move", 0, -1, false, "a,b,c,d,"},
    };
    for (const Case& c : cases) {
        auto s = ready_service();
        for (const char* n : {"a", "b", "c", "d"})
            add_unit(*s, n);
        const bool ok = std::string(c.op) == "remove" ? s->unit_remove(c.a) : s->unit_move(c.a, c.b);
        EXPECT_EQ(ok, c.ok) << c.op << " " << c.a << " " << c.b;
        EXPECT_EQ(unit_names(*s), c.want) << c.op << " " << c.a << " " << c.b;
    }
}

TEST(ServiceUnits, MovingToBeyondTheLastLandsAtTheLast) {
    auto s = ready_service();
    for (const char* n : {"x", "y", "z"})
        add_unit(*s, n);
    EXPECT_TRUE(s->unit_move(0, 99));
    EXPECT_EQ(unit_names(*s), "y,z,x,");
}

// The song holds at most 50 units; freeing one place allows one more, which takes the default name
// "no name".
TEST(ServiceUnits, FiftyUnitsFillTheSong) {
    auto s = ready_service();
    for (int i = 0; i < 50; i++)
        ASSERT_TRUE(s->unit_add());
    EXPECT_FALSE(s->unit_add());
    EXPECT_EQ(s->unit_num(), 50);
    EXPECT_TRUE(s->unit_remove(49));
    EXPECT_TRUE(s->unit_add());
    EXPECT_STREQ(s->unit_get(49)->get_name(nullptr), "no name");
    EXPECT_EQ(s->unit_get(50), nullptr);
}

// Solo plays only the unit given and -1 plays none; setting operated on all units also sets or
// clears their played switch.
TEST(ServiceUnits, SoloAndOperateAllSetTheSwitches) {
    auto s = ready_service();
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(s->unit_add());
    EXPECT_TRUE(s->unit_solo(1));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(s->unit_get(i)->is_played(), i == 1);
    EXPECT_TRUE(s->unit_solo(-1));
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(s->unit_get(i)->is_played());
    EXPECT_TRUE(s->unit_set_operated_all(false));
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(s->unit_get(i)->is_operated());
        EXPECT_FALSE(s->unit_get(i)->is_played());
    }
    EXPECT_TRUE(s->unit_set_operated_all(true));
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(s->unit_get(i)->is_operated());
        EXPECT_TRUE(s->unit_get(i)->is_played());
    }
}

// The rows run in order on one service, so the count carries from row to row: after the good
// append it is 2, and the failed read over index 1 brings it back to 1.
TEST(ServiceWoices, ReadingAppendsAtTheCountOrReplacesAndRefusesOtherIndexes) {
    auto s = ready_service();
    add_woice(*s, "first");
    struct Case {
        int index;
        bool good_file;
        rznaErrorCode code;
        int count;
    } cases[] = {
        {2, true, rznaERR_PARAM, 1},
        {-1, true, rznaERR_PARAM, 1},
        {100, true, rznaERR_PARAM, 1},
        // At the count: a refused file adds nothing.
        {1, false, rznaERR_INV_CODE, 1},
        {1, true, rznaOK, 2},
        // Over an existing woice: a refused file removes it.
        {1, false, rznaERR_INV_CODE, 1},
        {0, true, rznaOK, 1},
    };
    for (const Case& c : cases) {
        // A good row reads a 300-frame WAV; a bad one reads 64 'x' bytes, which do not form a WAV.
        MemStream st(c.good_file ? wav_of(300) : std::vector<uint8_t>(64, 'x'));
        const rznaErrorCode code = s->woice_read(c.index, &st, rznaWOICE_PCM);
        // For a refused file only a non-OK result is required, not a particular code.
        if (c.good_file) {
            EXPECT_EQ(code, c.code) << c.index;
        } else {
            EXPECT_NE(code, rznaOK) << c.index;
        }
        EXPECT_EQ(s->woice_num(), c.count) << c.index;
    }
    // Reading over woice 0 replaced its sound; the name is the woice's own.
    EXPECT_EQ(woice_names(*s), "first,");
}

// A WAV sound is held whole once read: its data is bounded by what the voice may prepare
// within the song's budget (less what the other woices hold) before any of it is read.
TEST(ServiceWoices, WavDataBeyondWhatTheWoiceMayPrepareIsRefusedUnread) {
    // The budget is 3000 bytes beside one voice's read bytes, and a mono 8-bit WAV holds one byte
    // a frame, so 3000 frames fit and 3001 do not; the third row shows that a prepared woice
    // lowers what is left for the next one.
    struct Row {
        const char* what;
        int frames_held; // by another woice, prepared
        int frames;
        rznaErrorCode code;
    } rows[] = {
        {"at the budget", 0, 3000, rznaOK},
        {"a byte over", 0, 3001, rznaERR_MEMORY},
        {"over what the other woice left", 400, 1401, rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        auto s = ready_service();
        ASSERT_TRUE(s->set_quality(2, 44100));
        s->set_prepare_budget(3000 + rznaWoice::k_voice_read_bytes);
        if (r.frames_held) {
            add_woice(*s, "held");
            ASSERT_EQ(s->woice_ready(0), rznaOK);
        }
        MemStream st(wav_of(r.frames));
        EXPECT_EQ(s->woice_read(s->woice_num(), &st, rznaWOICE_PCM), r.code) << r.what;
        if (r.code != rznaOK) {
            // The refusal happens after reading no more than the file's head, so data that would
            // pass the budget is never loaded.
            EXPECT_LT(st.bytes_read, 100) << r.what << ": only the head is read";
        }
    }
}

// An Ogg Vorbis file is held whole at its compressed size: it too is bounded by what the woice
// may prepare within the song's budget, less what the other woices hold, before it is read.
TEST(ServiceWoices, OggBytesBeyondWhatTheWoiceMayPrepareAreRefusedUnread) {
    // Encodes a short mono tone at 22050 Hz; n is the compressed file's size, the amount a read
    // would hold.
    const std::vector<uint8_t> ogg = rztest::ogg_encode(rztest::ogg_tones(1000, 1, 22050), 1, 22050);
    const int64_t n = static_cast<int64_t>(ogg.size());
    struct Row {
        const char* what;
        bool other_woice; // prepared, so that it holds part of the budget
        int64_t over;     // bytes by which the file passes what is left
        rznaErrorCode code;
    } rows[] = {
        {"at the budget", false, 0, rznaOK},
        {"a byte over", false, 1, rznaERR_MEMORY},
        {"at what the other woice left", true, 0, rznaOK},
        {"over what the other woice left", true, 1, rznaERR_MEMORY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto s = ready_service();
        int64_t held = 0;
        if (r.other_woice) {
            add_woice(*s, "held");
            ASSERT_EQ(s->woice_ready(0), rznaOK);
            held = s->woice_get(0)->get_held_bytes();
            // Preparing the woice must raise what it holds above its read bytes, otherwise the row
            // with another woice would test nothing new.
            ASSERT_GT(held, s->woice_get(0)->get_read_bytes());
        }
        // The new woice's voice counts beside its bytes.
        s->set_prepare_budget(held + rznaWoice::k_voice_read_bytes + n - r.over);
        MemStream st(ogg);
        EXPECT_EQ(s->woice_read(s->woice_num(), &st, rznaWOICE_OGGV), r.code);
        if (r.code != rznaOK) {
            // A refused Ogg file is not read at all, so the size check comes before the first
            // byte.
            EXPECT_EQ(st.bytes_read, 0);
        }
    }
}

// A woice read apart from the song, to replace one or to be added, is given the budgets the
// woice at its place has: the song's, less what every other woice holds and draws.
TEST(ServiceWoices, AWoiceReadApartGetsTheBudgetsOfThePlaceItWillTake) {
    // Ten points, each {i * 20, i}, give a drawn woice whose preparation work is ten wave cycles,
    // as asserted below.
    rztest::VoiceFileVoice ten;
    for (int i = 0; i < 10; i++)
        ten.wave.push_back({i * 20, i});
    auto s = ready_service();
    ASSERT_TRUE(s->set_quality(2, 44100));
    add_woice(*s, "a");
    ASSERT_EQ(s->woice_ready(0), rznaOK);
    MemStream st(rztest::voice_file({ten}));
    ASSERT_EQ(s->woice_read(1, &st, rznaWOICE_VOICE), rznaOK);
    const int64_t held_a = s->woice_get(0)->get_held_bytes(), held_v = s->woice_get(1)->get_held_bytes();
    const int64_t work_v = s->woice_get(1)->get_prepare_work();
    ASSERT_NE(held_a, held_v) << "the rows tell the two apart";
    ASSERT_EQ(work_v, 10 * rznaWoice::k_wave_cycle);
    struct Row {
        const char* what;
        int64_t budget, work;
        int index;
        bool ok;
        // The first row replaces woice 0 and so is charged only for woice 1; the second replaces
        // woice 1, and since the PCM woice adds no work the work budget stays 9000. A new woice at
        // 2 is charged for both. When the others spend more than the budget the result is clamped
        // to 0, not made negative.
        int64_t left, work_left; // the apart woice's budgets after the call
    } rows[] = {
        {"in place of the PCM woice", 100000, 9000, 0, true, 100000 - held_v, 9000 - work_v},
        {"in place of the drawn woice", 100000, 9000, 1, true, 100000 - held_a, 9000},
        {"a new woice", 100000, 9000, 2, true, 100000 - held_a - held_v, 9000 - work_v},
        {"a budget the others spend", held_a, work_v - 1, 2, true, 0, 0},
        {"behind the new place", 100000, 9000, 3, false, 77, 66},
        {"before the first", 100000, 9000, -1, false, 77, 66},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        s->set_prepare_budget(r.budget);
        s->set_prepare_work_budget(r.work);
        // A fresh woice starts with budgets of 77 and 66, so the refused rows show that
        // woice_budget_at leaves them unchanged.
        rznaWoice apart(RZ_MEM_CALLBACKS);
        apart.set_prepare_budget(77);
        apart.set_prepare_work_budget(66);
        EXPECT_EQ(s->woice_budget_at(r.index, &apart), r.ok);
        EXPECT_EQ(apart.get_prepare_budget(), r.left);
        EXPECT_EQ(apart.get_prepare_work_budget(), r.work_left);
    }
    // A null woice and a service that was never started are both refused.
    EXPECT_FALSE(s->woice_budget_at(0, nullptr));
    auto idle = make_service();
    rznaWoice apart(RZ_MEM_CALLBACKS);
    EXPECT_FALSE(idle->woice_budget_at(0, &apart)) << "a service not initialised";
}

// The failed read over index 1 removes "b", leaving a,c; an unknown type 9, even with a good WAV
// at the append index, returns rznaERR_VOID and adds nothing.
TEST(ServiceWoices, AFailedReadOverAnExistingWoiceRemovesIt) {
    auto s = ready_service();
    add_woice(*s, "a");
    add_woice(*s, "b");
    add_woice(*s, "c");
    MemStream bad(std::vector<uint8_t>(10, 0));
    EXPECT_NE(s->woice_read(1, &bad, rznaWOICE_PCM), rznaOK);
    EXPECT_EQ(woice_names(*s), "a,c,");
    // An unknown file type is refused the same way.
    MemStream good(wav_of(100));
    EXPECT_EQ(s->woice_read(2, &good, 9), rznaERR_VOID);
    EXPECT_EQ(s->woice_num(), 2);
}

TEST(ServiceWoices, UnitsPlayingARemovedWoiceAreDetached) {
    // Removing a woice, or failing to read over it, must not leave a unit pointing at freed
    // memory: the next frame would read it.
    for (int way = 0; way < 2; way++) {
        auto s = ready_service();
        ASSERT_TRUE(s->set_quality(2, 44100));
        add_woice(*s, "keep");
        add_woice(*s, "gone");
        ASSERT_EQ(s->tones_ready(), rznaOK);
        ASSERT_TRUE(s->unit_add());
        ASSERT_TRUE(s->unit_add());
        rznaUnit* on_gone = s->unit_get_writable(0);
        rznaUnit* on_keep = s->unit_get_writable(1);
        ASSERT_TRUE(on_gone->set_woice(s->woice_get(1)));
        ASSERT_TRUE(on_keep->set_woice(s->woice_get(0)));
        on_gone->tone_start(0, 1000, 1000);
        on_keep->tone_start(0, 1000, 1000);
        if (way == 0) {
            EXPECT_TRUE(s->woice_remove(1));
        } else {
            MemStream bad(std::vector<uint8_t>(10, 0));
            EXPECT_NE(s->woice_read(1, &bad, rznaWOICE_PCM), rznaOK);
        }
        EXPECT_EQ(on_gone->get_woice(), nullptr);
        // The detached unit's tone has its life count reset to 0, while the unit on the kept woice
        // keeps the 1000 it was started with.
        EXPECT_EQ(on_gone->get_tone(0)->life_count, 0);
        EXPECT_EQ(on_keep->get_woice(), s->woice_get(0));
        EXPECT_EQ(on_keep->get_tone(0)->life_count, 1000);
        // Running envelope, sampling and stepping on the detached unit must work without a woice
        // and leave its ring at zero.
        on_gone->tone_envelope();
        on_gone->tone_sample(false, 2, 0, 176);
        on_gone->tone_increment_sample(1.0f);
        EXPECT_EQ(on_gone->get_ring(0, 0), 0);
    }
}

// Each row starts from woices a, b, c; moving 1 to 50 goes past the last place and lands at the
// last, giving a,c,b.
TEST(ServiceWoices, MovesAndRemovesFollowTheUnitRules) {
    struct Case {
        const char* op;
        int a, b;
        bool ok;
        const char* want;
    } cases[] = {
        {"move", 0, 2, true, "b,c,a,"},  {"move", 2, 0, true, "c,a,b,"}, {"move", 1, 50, true, "a,c,b,"},
        {"move", 3, 0, false, "a,b,c,"}, {"remove", 1, 0, true, "a,c,"}, {"remove", 3, 0, false, "a,b,c,"},
    };
    for (const Case& c : cases) {
        auto s = ready_service();
        for (const char* n : {"a", "b", "c"})
            add_woice(*s, n);
        const bool ok = std::string(c.op) == "remove" ? s->woice_remove(c.a) : s->woice_move(c.a, c.b);
        EXPECT_EQ(ok, c.ok) << c.op << " " << c.a;
        EXPECT_EQ(woice_names(*s), c.want) << c.op << " " << c.a;
    }
}

// Unlike woice_read, woice_ready refuses the index equal to the count, since there is no woice
// there to prepare.
TEST(ServiceWoices, WoiceReadyPreparesOneWoiceAtTheServicesRate) {
    auto s = ready_service();
    ASSERT_TRUE(s->set_quality(1, 22050));
    add_woice(*s, "w");
    EXPECT_EQ(s->woice_ready(1), rznaERR_PARAM);
    EXPECT_EQ(s->woice_ready(-1), rznaERR_PARAM);
    EXPECT_EQ(s->woice_ready(0), rznaOK);
    EXPECT_EQ(s->woice_get(0)->get_instance(0)->body_samples, 400);
}

TEST(ServiceTones, OneFailingWoiceLeavesTheOthersPrepared) {
    auto s = ready_service();
    ASSERT_TRUE(s->set_quality(2, 44100));
    add_woice(*s, "a");
    add_woice(*s, "broken");
    add_woice(*s, "c");
    // A PCM voice with no frames cannot be converted.
    rznaWoice* broken = s->woice_get_writable(1);
    // Allocating one voice and giving it the PCM type leaves it with no frames, which preparation
    // cannot convert.
    ASSERT_TRUE(broken->allocate(1));
    broken->get_voice_writable(0)->wave_type = rznaWAVE_PCM;
    ASSERT_TRUE(s->delay_add(1, 2.0f, 50.0f, 0));
    ASSERT_TRUE(s->overdrive_add(90.0f, 2.0f, 0));
    s->overdrive_get(0)->set(60.0f, 2.0f, 0);

    // tones_ready reports the broken woice's own error, the same code woice_ready(1) gives, yet
    // still prepares woices 0 and 2 and the delay and overdrive.
    const rznaErrorCode code = s->tones_ready();
    EXPECT_NE(code, rznaOK);
    EXPECT_EQ(code, s->woice_ready(1));
    EXPECT_NE(s->woice_get(0)->get_instance(0)->samples, nullptr);
    EXPECT_EQ(s->woice_get(1)->get_instance(0)->samples, nullptr);
    EXPECT_NE(s->woice_get(2)->get_instance(0)->samples, nullptr);
    // The expected length is written out: 44100 * 60 * 4 / 120 / 2 = 44100.
    EXPECT_EQ(s->delay_get(0)->get_ring_len(), 44100 * 60 * 4 / 120 / 2);
    EXPECT_EQ(s->overdrive_get(0)->get_top(), static_cast<int>((100.0f - 60.0f) * 32767.0f / 100.0f));
}

TEST(ServiceTones, PreparedWoicesShareTheSongsMemoryBudget) {
    auto s = ready_service();
    ASSERT_TRUE(s->set_quality(2, 44100));
    // Each woice of 400 PCM frames prepares 1600 bytes beside its voice: two fit in 3500 and
    // the three voices, the third does not.
    for (const char* name : {"a", "b", "c"})
        add_woice(*s, name);
    s->set_prepare_budget(3500 + 3 * rznaWoice::k_voice_read_bytes);
    // Woices a and b are prepared and take 3200 of the 3500 bytes, so c is refused and tones_ready
    // returns rznaERR_MEMORY.
    EXPECT_EQ(s->tones_ready(), rznaERR_MEMORY);
    EXPECT_NE(s->woice_get(0)->get_instance(0)->samples, nullptr);
    EXPECT_NE(s->woice_get(1)->get_instance(0)->samples, nullptr);
    EXPECT_EQ(s->woice_get(2)->get_instance(0)->samples, nullptr);
    // Preparing one again counts what the others hold, not what it held itself.
    EXPECT_EQ(s->woice_ready(1), rznaOK);
    // Woice 2 is still refused, since 0 and 1 keep holding their 3200 bytes.
    EXPECT_EQ(s->woice_ready(2), rznaERR_MEMORY);
    ASSERT_TRUE(s->woice_remove(0));
    // After removing woice 0 the former "c" is at index 1 and fits beside the 1600 bytes "b"
    // holds.
    EXPECT_EQ(s->woice_ready(1), rznaOK);
    EXPECT_NE(s->woice_get(1)->get_instance(0)->samples, nullptr);
}

TEST(ServiceTones, TonesClearZeroesTheUnitRings) {
    auto s = ready_service();
    ASSERT_TRUE(s->set_quality(2, 44100));
    add_woice(*s, "w");
    ASSERT_EQ(s->tones_ready(), rznaOK);
    ASSERT_TRUE(s->unit_add());
    rznaUnit* u = s->unit_get_writable(0);
    ASSERT_TRUE(u->set_woice(s->woice_get(0)));
    u->tone_start(0, 100, 100);
    // Sampling writes into the unit's ring at position 7, so the ring is nonzero before the clear.
    u->tone_sample(false, 2, 7, 176);
    ASSERT_NE(u->get_ring(0, 7), 0);
    EXPECT_TRUE(s->tones_clear());
    EXPECT_EQ(u->get_ring(0, 7), 0);
    EXPECT_EQ(u->get_ring(1, 7), 0);
}

TEST(ServiceSong, AdjustMeasNumFollowsTheLastEventEnd) {
    auto s = ready_service(100);
    // At 480 clocks a beat and four beats a measure, a measure is 1920 clocks, so an event at 3840
    // lies in the third measure and the count becomes 3.
    ASSERT_TRUE(s->evelist->add_event(1920 * 2, 0, rznaEVENTKIND_ON, 1));
    EXPECT_TRUE(s->adjust_meas_num());
    EXPECT_EQ(s->master->get_meas_num(), 3);
}

TEST(ServiceSong, TheSampledCallbackIsSetAndRemoved) {
    auto s = ready_service();
    // Both setting a callback and removing it by passing null succeed.
    EXPECT_TRUE(s->set_sampled_callback([](void*, const rznaService*) { return true; }, s.get()));
    EXPECT_TRUE(s->set_sampled_callback(nullptr, nullptr));
}
