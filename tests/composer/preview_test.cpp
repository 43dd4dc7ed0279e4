// Preview notes and held MIDI keys over the fake MIDI back end, read from the orders the
// preview module queued at the player: pitch and levels of a held key, one start per press, the
// stop of a release, a full order queue, an option change, the voice and tuning events of the
// current unit.
#include <algorithm>
#include <cmath>

#include "composer/preview.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/ui/midi_in.h"
#include "queued_orders.h"
#include "song_fixture.h"
#include "tests/framework/fake_window.h"

namespace {

using rztest::Ev;

using Order = VoiceOrder;

class Preview : public rztest::SongFixture {
  protected:
    void SetUp() override {
        SongFixture::SetUp();
        midi_in_module_reset();
        ASSERT_TRUE(midi_.add_port("Keys 20:0"));
        // Each posted message goes to midi_in_key_proc with lparam in the fourth argument and
        // wparam in the fifth; messages are only delivered when run_pending runs, so a key reaches
        // the preview module only after that call.
        window_.procedure = [](uint32_t message, uintptr_t wparam, intptr_t lparam) -> intptr_t {
            return midi_in_key_proc(nullptr, message, 0, static_cast<uintptr_t>(lparam), wparam);
        };
        device_ = new MidiInDevice(&midi_);
        ASSERT_TRUE(device_->open(u"Keys", &window_, nullptr));
        ASSERT_TRUE(device_->start());
        // Delivers any messages the start posted, so they are handled before the song and the
        // preview module are set up.
        window_.run_pending();
        add_units(1);
        add_wav_woices({"a", "b"});
        KeyHear_Init();
        KeyHear_SetOption(true, 1.0f);
        // Drops the orders that setup queued, such as those of the option change, so each test
        // starts counting from an empty queue.
        take();
    }
    void TearDown() override {
        delete device_;
        window_.run_pending();
        midi_in_module_reset();
        SongFixture::TearDown();
    }
    // A nonzero velocity sends a note-on (0x90) and zero sends a note-off (0x80): key(69, 100)
    // injects {0x90, 69, 100}. The call then runs the window so the key reaches the preview
    // module.
    void key(int note, int velocity) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(velocity ? 0x90 : 0x80), static_cast<uint8_t>(note),
                                  static_cast<uint8_t>(velocity)};
        ASSERT_EQ(midi_.inject("Keys 20:0", bytes, 3), 1);
        window_.run_pending();
    }
    // The orders queued since the last take; the player has taken them.
    std::vector<Order> take() { return rztest::take_queued_orders(*player_); }

    rzpMidiFake midi_;
    rztest::FakeWindow window_;
    MidiInDevice* device_ = nullptr;
};

TEST_F(Preview, AHeldKeyStartsOnceAtItsPitchAndItsReleaseStopsIt) {
    struct Case {
        const char* what;
        bool use_velocity;
        float tuning;
        int note;
        float ratio;
        int level;
    } cases[] = {
        {"note 69 at 100", true, 1.0f, 69, 1.0f, 100},
        {"velocity off", false, 1.0f, 69, 1.0f, -1},
        {"an octave up", true, 1.0f, 81, 2.0f, 100},
        {"key tuning 0.5", true, 0.5f, 69, 0.5f, 100},
    };
    // In each case, note 69 sounds at ratio 1.0, note 81 (twelve semitones up) at 2.0, and key
    // tuning 0.5 halves the ratio. With velocity off, both levels are -1 rather than the key's
    // 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyHear_SetOption(c.use_velocity, c.tuning);
        // The option change queues orders of its own, so they are dropped here and the count below
        // sees only the key's.
        take();
        key(c.note, 100);
        // Three updates for one press check that a held key is started once, not once per frame.
        KeyHear_Update();
        KeyHear_Update();
        KeyHear_Update();
        std::vector<Order> o = take();
        ASSERT_EQ(o.size(), 1u) << "a held key starts one preview";
        EXPECT_EQ(o[0].type, VoiceOrder::TYPE_NEW);
        EXPECT_NEAR(o[0].frequency, c.ratio, c.ratio * 1e-3f);
        EXPECT_EQ(o[0].velocities[0], c.level);
        EXPECT_EQ(o[0].velocities[1], c.level);
        EXPECT_EQ(o[0].woice, service_->woice_get(0)) << "no voice event: voice 0";
        EXPECT_GT(o[0].id, 0);
        key(c.note, 0);
        KeyHear_Update();
        KeyHear_Update();
        std::vector<Order> s = take();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].type, VoiceOrder::TYPE_STOP);
        EXPECT_EQ(s[0].id, o[0].id);
    }
}

TEST_F(Preview, AFullQueueLeavesTheKeyFreeToStartAtALaterFrame) {
    VoiceOrder filler{};
    filler.type = VoiceOrder::TYPE_NEW;
    filler.woice = service_->woice_get(1);
    filler.frequency = 1.0f;
    // Queues fillers until order_new returns 0, so the player's queue is full and slots below is
    // its capacity.
    while (player_->order_new(&filler) != 0) {
    }
    const size_t slots = rztest::queued_orders(*player_).size();
    const auto only_fillers = [&] {
        const std::vector<Order> o = rztest::queued_orders(*player_);
        return o.size() == slots &&
               std::all_of(o.begin(), o.end(), [&](const Order& q) { return q.woice == filler.woice; });
    };
    // With no room, the press queues nothing yet is kept: both updates leave only the fillers.
    key(60, 90);
    KeyHear_Update();
    EXPECT_TRUE(only_fillers()) << "the player had no room";
    KeyHear_Update();
    EXPECT_TRUE(only_fillers());
    take();
    // Once take has emptied the queue, the next update starts the kept key once. A further update
    // queues nothing more.
    KeyHear_Update();
    std::vector<Order> o = take();
    ASSERT_EQ(o.size(), 1u) << "the free slot asks again";
    EXPECT_EQ(o[0].woice, service_->woice_get(0));
    EXPECT_GT(o[0].id, 0);
    KeyHear_Update();
    EXPECT_TRUE(take().empty());
}

TEST_F(Preview, AnOptionChangeStopsEveryKeyAndAHeldKeyNeedsANewPress) {
    key(60, 90);
    key(64, 80);
    KeyHear_Update();
    std::vector<Order> started = take();
    ASSERT_EQ(started.size(), 2u);
    // The change queues a stop-all, then one stop per started key in press order.
    KeyHear_SetOption(false, 1.0f);
    std::vector<Order> o = take();
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].type, VoiceOrder::TYPE_STOP_ALL);
    EXPECT_EQ(o[1].type, VoiceOrder::TYPE_STOP);
    EXPECT_EQ(o[1].id, started[0].id);
    EXPECT_EQ(o[2].id, started[1].id);
    KeyHear_Update();
    EXPECT_TRUE(take().empty()) << "still held, but not pressed again";
    key(60, 0);
    // Only a release followed by a new press starts the key again, now with velocity off, so its
    // level is -1.
    key(60, 70);
    KeyHear_Update();
    o = take();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].velocities[0], -1);
}

TEST_F(Preview, TheCurrentUnitsVoiceKeyAndTuningEventsChooseWhatSounds) {
    struct Case {
        const char* what;
        std::vector<Ev> events;
        int woice;
        float ratio; // of a unit note with the frequency taken from the unit
    } cases[] = {
        {"no events", {}, 0, 1.0f},
        {"voice 1", {{0, 0, rznaEVENTKIND_VOICE_NO, 1}}, 1, 1.0f},
        {"key an octave up", {{0, 0, rznaEVENTKIND_KEY, 0x6000 + 12 * 256}}, 0, 2.0f},
        {"key 0 plays at 1.0", {{0, 0, rznaEVENTKIND_KEY, 0}}, 0, 1.0f},
        {"tuning 1.5", {{0, 0, rznaEVENTKIND_TUNING, static_cast<int>(rzna_float_bits(1.5f))}}, 0, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list()->clear_events();
        put(c.events);
        const int levels[2] = {-1, -1};
        // A unit of -1 follows the current unit, unit 0 here, whose events the case has just put.
        const int id = Preview_NewUnitVoice(-1, -1.0f, -1.0f, -1, levels, -1);
        EXPECT_GT(id, 0);
        std::vector<Order> o = take();
        ASSERT_EQ(o.size(), 1u);
        EXPECT_EQ(o[0].woice, service_->woice_get(c.woice));
        EXPECT_NEAR(o[0].frequency, c.ratio, c.ratio * 1e-3f);
        // A held key's ratio is multiplied by the unit's tuning as well.
        key(69, 100);
        KeyHear_Update();
        o = take();
        ASSERT_EQ(o.size(), 1u);
        // Only a tuning event changes the held key's ratio. Under a key event, note 69 still plays
        // at 1.0.
        const bool tuned = c.events.size() == 1 && std::get<2>(c.events[0]) == rznaEVENTKIND_TUNING;
        EXPECT_NEAR(o[0].frequency, tuned ? 1.5f : 1.0f, 1e-3f);
        key(69, 0);
        KeyHear_Update();
        // Drops the release's stop order so the next case starts from an empty queue.
        take();
    }
    // Nothing to sound: no such unit, or a voice number past the song's voices.
    const int levels[2] = {-1, -1};
    // Only unit 0 exists, so unit 3 is refused with -1, as are voice numbers 7 and 5 past the
    // song's two voices. None of these refusals queues an order.
    EXPECT_EQ(Preview_NewUnitVoice(3, -1.0f, -1.0f, -1, levels, -1), -1);
    put({{0, 0, rznaEVENTKIND_VOICE_NO, 7}});
    EXPECT_EQ(Preview_NewUnitVoice(0, -1.0f, -1.0f, -1, levels, -1), -1);
    EXPECT_EQ(Preview_NewWoiceVoice(5), -1);
    EXPECT_TRUE(take().empty());
    EXPECT_GT(Preview_NewWoiceVoice(1), 0);
}

} // namespace
