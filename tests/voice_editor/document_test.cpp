// The voice document's operations and dirty bits, and the sound its notes make on a player
// filled by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/woice.h"
#include "voice_editor/document/velocity.h"
#include "voice_fixtures.h"

namespace {

using rztest::DocBench;
using rztest::shot_of;

// Keeps every even-indexed sample, which is the left channel of interleaved stereo: the samples L0
// R0 L1 R1 give L0 L1.
std::vector<int16_t> left_of(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

// A WoiceEdit without a player refuses init and stays uninitialised, so ready_tone fails and
// key_on returns 0, which is the id meaning no note. The bench's document is already initialised,
// so a second init returns false and leaves its two voices in place.
TEST(WoiceEditInit, NeedsAPlayerAndHappensOnce) {
    DocBench b;
    WoiceEdit none;
    EXPECT_FALSE(none.init(nullptr));
    EXPECT_FALSE(none.is_initialised());
    EXPECT_FALSE(none.ready_tone(44100)) << "nothing to prepare before init";
    EXPECT_EQ(none.key_on(1.0f), 0);
    EXPECT_FALSE(b.doc.init(&b.player)) << "twice";
    EXPECT_TRUE(b.doc.is_initialised());
    EXPECT_EQ(b.doc.woice()->get_voice_num(), 2);
}

// Both default units share key, pan, tuning, flags, resolution and envelope. They differ only in
// volume (64 against 0) and wave_num (3 against 1).
TEST(WoiceEditInit, StartsWithTheDefaultUnits) {
    DocBench b;
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const rznaVoiceUnit* u = b.doc.unit(i);
        EXPECT_EQ(u->basic_key, 0x2D00);
        EXPECT_EQ(u->volume, i == 0 ? 64 : 0);
        EXPECT_EQ(u->pan, 64);
        EXPECT_EQ(u->tuning, 1.0f);
        EXPECT_EQ(u->wave_type, 0);
        EXPECT_EQ(u->voice_flags, 3u);
        EXPECT_EQ(u->data_flags, 3u);
        EXPECT_EQ(u->wave_reso, 256);
        EXPECT_EQ(u->wave_num, i == 0 ? 3 : 1);
        EXPECT_EQ(u->envelope_fps, 1000);
        EXPECT_EQ(u->envelope_head_num, 31);
        EXPECT_EQ(u->envelope_body_num, 0);
        EXPECT_EQ(u->envelope_tail_num, 1);
        EXPECT_EQ(u->envelope_points[0].y, 96);
        EXPECT_EQ(u->envelope_points[31].x, 1);
    }
    EXPECT_EQ(b.doc.unit(0)->wave_points[2].y, -64);
    // Indexes outside the two units give nullptr rather than clamping.
    EXPECT_EQ(b.doc.unit(2), nullptr);
    EXPECT_EQ(b.doc.unit(-1), nullptr);
    EXPECT_EQ(b.doc.unit_index(), 0);
    EXPECT_EQ(b.doc.page(), 0);
    EXPECT_EQ(b.doc.envelope_zoom(), 1.0f);
    EXPECT_FALSE(b.doc.is_muted(0));
    // Only the low four bits are checked, because a fresh document may also carry the per-unit map
    // bits above them.
    EXPECT_EQ(b.doc.get_dirty() & 0x0Fu, 0x0Fu);
}

// select_unit returns true only when the current unit changes, and it then sets 0x0A (bits 0x02
// and 0x08). Out-of-range indexes clamp: 5 selects unit 1 and -3 selects unit 0. Reselecting the
// current unit returns false and sets no bits.
TEST(WoiceEditState, SelectingAUnitAndItsBits) {
    struct Case {
        int from, index;
        bool answer;
        int current;
        uint32_t dirty;
    };
    const Case cases[] = {
        {0, 0, false, 0, 0},   {0, 1, true, 1, 0x0A},  {1, 1, false, 1, 0},
        {0, 5, true, 1, 0x0A}, {1, -3, true, 0, 0x0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.index);
        DocBench b;
        // Clearing after the preparatory select leaves only the bits of the select under test.
        if (c.from) b.doc.select_unit(c.from);
        b.doc.clear_dirty();
        EXPECT_EQ(b.doc.select_unit(c.index), c.answer);
        EXPECT_EQ(b.doc.unit_index(), c.current);
        EXPECT_EQ(b.doc.current(), b.doc.unit(c.current));
        EXPECT_EQ(b.doc.get_dirty(), c.dirty);
    }
}

// set_dirty adds 0x100 << unit for bit 0x02 and 0x1000 << unit for bit 0x08, with unit -1 meaning
// the current one. For example, 0x0A for unit 0 while unit 1 is current gives 0x0A | 0x100 |
// 0x1000 = 0x110A, so an explicit unit wins. Bits 0x01, 0x04 and 0x20 add no map bit.
TEST(WoiceEditState, DirtyBitsAddTheUnitsSmallMaps) {
    struct Case {
        uint32_t bits;
        int unit, current;
        uint32_t want;
    };
    const Case cases[] = {
        {0x02, -1, 0, 0x102}, {0x02, -1, 1, 0x202},  {0x08, 1, 0, 0x2008},
        {0x0A, 0, 1, 0x110A}, {0x01, 1, 0, 0x01},    {0x20, -1, 0, 0x20},
        {0x03, 0, 0, 0x103},  {0x0C, -1, 1, 0x200C}, {0xFFFF, 0, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits << " unit " << c.unit);
        DocBench b;
        b.doc.select_unit(c.current);
        b.doc.clear_dirty();
        b.doc.set_dirty(c.bits, c.unit);
        EXPECT_EQ(b.doc.get_dirty(), c.want);
    }
}

// Setting the zoom it already has returns false and sets no bit, while a real change sets 0x08.
// Paging sets nothing. Muting an out-of-range unit such as 7 leaves it reported unmuted.
TEST(WoiceEditState, ZoomPageAndMutes) {
    DocBench b;
    b.doc.clear_dirty();
    EXPECT_FALSE(b.doc.set_envelope_zoom(1.0f));
    EXPECT_EQ(b.doc.get_dirty(), 0u);
    EXPECT_TRUE(b.doc.set_envelope_zoom(0.5f));
    EXPECT_EQ(b.doc.envelope_zoom(), 0.5f);
    EXPECT_EQ(b.doc.get_dirty(), 0x08u);
    b.doc.clear_dirty();
    b.doc.set_page(2);
    EXPECT_EQ(b.doc.page(), 2);
    EXPECT_EQ(b.doc.get_dirty(), 0u) << "the page is no change of the voice";
    b.doc.toggle_mute(1);
    EXPECT_TRUE(b.doc.is_muted(1));
    EXPECT_FALSE(b.doc.is_muted(0));
    b.doc.toggle_mute(1);
    b.doc.toggle_mute(7);
    EXPECT_FALSE(b.doc.is_muted(1));
    EXPECT_FALSE(b.doc.is_muted(7));
}

// reset_overtone(u, false) lays 31 harmonics at x 1..31, with the first at level 128 and the last
// at 0, and sets 0x03. The static reset_overtone_points with true starts harmonic 1 at 0.
// reset_wave gives three points with point 1 at x 64, or one point with true.
TEST(WoiceEditState, ResetsOfAWaveAndAnEnvelope) {
    DocBench b;
    rznaVoiceUnit* u = b.doc.unit(1);
    b.doc.clear_dirty();
    b.doc.reset_overtone(u, false);
    EXPECT_EQ(b.doc.get_dirty(), 0x03u);
    EXPECT_EQ(u->wave_num, 31);
    EXPECT_EQ(u->wave_points[0].x, 1);
    EXPECT_EQ(u->wave_points[0].y, 128);
    EXPECT_EQ(u->wave_points[30].x, 31);
    EXPECT_EQ(u->wave_points[30].y, 0);
    WoiceEdit::reset_overtone_points(u, true);
    EXPECT_EQ(u->wave_points[0].y, 0) << "unit B's harmonic 1 starts silent";

    b.doc.clear_dirty();
    b.doc.reset_wave(u, false);
    EXPECT_EQ(b.doc.get_dirty(), 0x03u);
    EXPECT_EQ(u->wave_num, 3);
    EXPECT_EQ(u->wave_points[1].x, 64);
    b.doc.reset_wave(u, true);
    EXPECT_EQ(u->wave_num, 1);
    EXPECT_EQ(u->wave_points[1].x, 0);

    // Both head point 4 and the release point 31 are disturbed so that reset_envelope can be seen
    // restoring each of them.
    u->envelope_points[4] = {9, 9};
    u->envelope_points[31] = {500, 0};
    b.doc.clear_dirty();
    b.doc.reset_envelope(u);
    EXPECT_EQ(b.doc.get_dirty(), 0x0Cu);
    EXPECT_EQ(u->envelope_points[4].x, 0);
    EXPECT_EQ(u->envelope_points[31].x, 1);
    EXPECT_EQ(u->envelope_points[0].y, 96);
}

// Copying a unit onto itself succeeds but marks nothing, and either index out of range fails. A
// real copy sets every low 16 bits and gives an equal snapshot, while the wave points stay in the
// target's own storage.
TEST(WoiceEditState, CopyingAUnitMakesItTheOthersTwinAndMarksEverything) {
    DocBench b;
    rznaVoiceUnit* a = b.doc.unit(0);
    a->tuning = 1.25f;
    a->pan = 10;
    a->basic_key = 0x3300;
    a->wave_points[1] = {90, -90};
    a->envelope_points[3] = {40, 40};
    // The tone is prepared first so that the copy is made on a document that already has built
    // instances.
    ASSERT_TRUE(b.doc.ready_tone(44100));
    b.doc.clear_dirty();
    EXPECT_TRUE(b.doc.copy_unit(0, 0));
    EXPECT_EQ(b.doc.get_dirty(), 0u) << "a unit onto itself changes nothing";
    EXPECT_FALSE(b.doc.copy_unit(0, 2));
    EXPECT_FALSE(b.doc.copy_unit(-1, 0));
    ASSERT_TRUE(b.doc.copy_unit(0, 1));
    EXPECT_EQ(b.doc.get_dirty(), 0xFFFFu);
    EXPECT_EQ(shot_of(*b.doc.unit(1)), shot_of(*b.doc.unit(0)));
    EXPECT_NE(b.doc.unit(1)->wave_points, b.doc.unit(0)->wave_points) << "into its own buffers";
}

// copy_to carries both units across so the snapshots match. It refuses a null target and an
// uninitialised target.
TEST(WoiceEditState, CopyingADocumentIntoAnother) {
    DocBench a, b;
    a.doc.unit(0)->volume = 11;
    a.doc.unit(1)->volume = 22;
    a.doc.unit(1)->wave_points[0] = {0, 77};
    EXPECT_TRUE(a.doc.copy_to(&b.doc));
    EXPECT_EQ(shot_of(b.doc), shot_of(a.doc));
    EXPECT_FALSE(a.doc.copy_to(nullptr));
    WoiceEdit uninitialised;
    EXPECT_FALSE(a.doc.copy_to(&uninitialised));
}

// reset restores the defaults a fresh bench has and clears mutes. It also swaps in a different
// woice object whose instance 0 already has samples at the given rate.
TEST(WoiceEditState, ResetGivesTheDefaultsBackPreparedAndUnmuted) {
    DocBench b;
    DocBench fresh;
    b.doc.unit(0)->volume = 5;
    b.doc.unit(1)->tuning = 3.0f;
    b.doc.toggle_mute(0);
    const rznaWoice* before = b.doc.woice();
    ASSERT_TRUE(b.doc.reset(22050));
    EXPECT_EQ(shot_of(b.doc), shot_of(fresh.doc));
    EXPECT_FALSE(b.doc.is_muted(0));
    EXPECT_NE(b.doc.woice(), before) << "a new woice, swapped in";
    EXPECT_NE(b.doc.woice()->get_instance(0)->samples, nullptr);
}

// ---- the sound ------------------------------------------------------------------------------

TEST(WoiceEditSound, TheDefaultVoiceAtRatioOneRepeatsEveryHundredFrames) {
    // At ratio 1.0 and 44100, the left channel of the default voice repeats exactly every 100
    // frames once the first 200 frames have passed. More than 1000 nonzero frames rule out silence
    // passing the check. key_off accepts the live id and rejects id 0.
    DocBench b;
    ASSERT_TRUE(b.doc.ready_tone(44100));
    const int32_t id = b.doc.key_on(1.0f);
    ASSERT_NE(id, 0);
    const std::vector<int16_t> left = left_of(b.fill(2000));
    int loud = 0;
    for (size_t i = 200; i + 100 < left.size(); i++) {
        ASSERT_EQ(left[i], left[i + 100]) << "frame " << i;
        loud += left[i] != 0;
    }
    EXPECT_GT(loud, 1000);
    EXPECT_TRUE(b.doc.key_off(id, true));
    EXPECT_FALSE(b.doc.key_off(0, true));
}

// Unit B sounding a wave of its own at volume 64; muted or not, or at volume 0.
std::vector<int16_t> with_unit_b(bool muted, int volume) {
    // The helper uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in
    // functions returning void.
    DocBench b;
    rznaVoiceUnit* u = b.doc.unit(1);
    u->volume = volume;
    u->wave_num = 2;
    u->wave_points[1] = {128, 100};
    if (muted) b.doc.toggle_mute(1);
    EXPECT_TRUE(b.doc.ready_tone(44100));
    EXPECT_NE(b.doc.key_on(1.0f), 0);
    return b.fill(3000);
}

// A muted unit B at volume 64 yields output identical to an unmuted unit B at volume 0, and
// different from unmuted at 64.
TEST(WoiceEditSound, AMutedUnitAddsNothingToTheNote) {
    const std::vector<int16_t> muted = with_unit_b(true, 64);
    EXPECT_EQ(muted, with_unit_b(false, 0)) << "as if unit B were silent";
    EXPECT_NE(muted, with_unit_b(false, 64));
}

// key_on plays at the velocity set through Velocity_Set, while key_on_velocity takes one
// explicitly. Halving the velocity from 104 to 52 halves each nonzero sample, and the allowance of
// 1 covers integer rounding.
TEST(WoiceEditSound, NotesPlayAtTheEditorsVelocity) {
    DocBench b;
    ASSERT_TRUE(b.doc.ready_tone(44100));
    Velocity_Set(104);
    b.doc.key_on(1.0f);
    const std::vector<int16_t> at_104 = b.fill(1000);
    DocBench c;
    ASSERT_TRUE(c.doc.ready_tone(44100));
    c.doc.key_on_velocity(1.0f, 52);
    const std::vector<int16_t> at_52 = c.fill(1000);
    int compared = 0;
    for (size_t i = 0; i < at_104.size(); i++) {
        if (at_104[i] == 0) continue;
        EXPECT_NEAR(at_52[i], at_104[i] / 2, 1) << i;
        compared++;
    }
    EXPECT_GT(compared, 500);
}

// With the default envelope_fps of 1000, a head lasting 500 steps spans half a second and a
// release of 1000 spans one second. At 48000 these become 24000 and 48000 samples.
TEST(WoiceEditSound, EnvelopeTablesAreMadeAtTheRateAsked) {
    for (int sps : {22050, 44100, 48000}) {
        SCOPED_TRACE(sps);
        DocBench b(sps);
        rznaVoiceUnit* u = b.doc.unit(0);
        u->envelope_points[0] = {500, 128};
        u->envelope_points[31] = {1000, 0};
        ASSERT_TRUE(b.doc.ready_tone(sps));
        const rznaVoiceInstance* inst = b.doc.woice()->get_instance(0);
        EXPECT_EQ(inst->envelope_len, sps / 2);
        EXPECT_EQ(inst->release_samples, sps);
    }
}

// ready_wave and ready_envelope each stop the notes already sounding. A one-frame fill lets the
// player process that before its active voices are counted.
TEST(WoiceEditSound, RebuildsCutTheSoundingNotes) {
    DocBench b;
    ASSERT_TRUE(b.doc.ready_tone(44100));
    b.doc.key_on(1.0f);
    b.fill(100);
    ASSERT_EQ(b.player.count_active_voices(), 1);
    ASSERT_TRUE(b.doc.ready_wave());
    b.fill(1);
    EXPECT_EQ(b.player.count_active_voices(), 0);
    b.doc.key_on(1.0f);
    b.fill(100);
    ASSERT_TRUE(b.doc.ready_envelope());
    b.fill(1);
    EXPECT_EQ(b.player.count_active_voices(), 0);
}

} // namespace
