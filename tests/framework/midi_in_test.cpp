// MIDI input on the fake back end and a fake main window, with the debug log read back line by
// line: the key procedure's table, the order in which the window hears a device, the ring's
// limits, closing while a keyboard sends, and ports that go away and come back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fake_window.h"
#include "framework/base/clock.h"
#include "framework/base/debug_log.h"
#include "framework/base/text.h"
#include "framework/platform/midi/midi_fake.h"
#include "framework/ui/midi_in.h"
#include "temp_dir.h"

using rztest::FakeWindow;
using rztest::SentMessage;

namespace {

// Puts the status in the low byte, then the first data byte, then the second. packed(0x90, 60,
// 100) is 0x00643C90, the p1 value the log prints.
constexpr uint32_t packed(uint8_t status, uint8_t d1, uint8_t d2) {
    return status | static_cast<uint32_t>(d1) << 8 | static_cast<uint32_t>(d2) << 16;
}

// The tests expect 1 when an open device heard the message and 0 when none did.
int send(rzpMidiFake& fake, const char* port, uint8_t status, uint8_t d1, uint8_t d2) {
    const uint8_t bytes[3] = {status, d1, d2};
    return fake.inject(port, bytes, 3);
}

// The debug log of a fresh program folder, its lines read back without their time stamps.
class MidiLog : public ::testing::Test {
  protected:
    // Each test gets its own base folder for the log, a manual clock fixed at monotonic 5000, a
    // freshly opened log, and the MIDI module's reset state. The old RZ_BASE_DIR is kept so that
    // TearDown can put it back.
    void SetUp() override {
        const char* old = std::getenv("RZ_BASE_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("RZ_BASE_DIR", dir_.str().c_str(), 1);
        clock_.set_monotonic(5000);
        qoClock_set(&clock_);
        qoDebugLog_release();
        ASSERT_TRUE(qoDebugLog_init(u"temp_midi", u"log"));
        midi_in_module_reset();
    }
    // The log is released before the clock it uses is removed. The environment is restored last.
    void TearDown() override {
        qoDebugLog_release();
        qoClock_set(nullptr);
        if (had_)
            setenv("RZ_BASE_DIR", old_.c_str(), 1);
        else
            unsetenv("RZ_BASE_DIR");
    }
    // The lines written since the last call.
    std::vector<std::string> log() {
        // The path and the UTF-8 copy come back allocated and are given back with std::free.
        char16_t* path = nullptr;
        EXPECT_TRUE(qoDebugLog_get_today_path(&path));
        char* utf8 = nullptr;
        EXPECT_TRUE(qoText_wide_to_utf8(path, &utf8, nullptr));
        const std::string all = rztest::read_file(utf8 ? utf8 : "");
        std::free(path);
        std::free(utf8);
        std::vector<std::string> out;
        // seen_ is the byte offset already returned. A last line without '\n' is left for the next
        // call.
        size_t at = seen_;
        while (at < all.size()) {
            const size_t nl = all.find('\n', at);
            if (nl == std::string::npos) break;
            // Every line is assumed to be at least 7 bytes long.
            out.push_back(all.substr(at + 7, nl - at - 7)); // "hhmmss,"
            at = nl + 1;
        }
        seen_ = at;
        return out;
    }

    rztest::TempDir dir_;
    qoManualClock clock_{1639485296, 0};
    bool had_ = false;
    std::string old_;
    size_t seen_ = 0;
};

using Lines = std::vector<std::string>;

// ---- the key procedure ----------------------------------------------------------------------

TEST_F(MidiLog, KeyProcedureKeepsTheVelocityOfHeldNotes) {
    // The key table only records after MIM_OPEN, so the first note-on is logged but keeps velocity
    // 0. Only status 0x90 records: 0x91 leaves note 60 at 100. A velocity of 0 or status 0x80
    // clears a note. 0xFE is neither logged nor recorded. MIM_CLOSE clears the table, yet a
    // note-on after it is recorded again. MM_MIM_ERROR is the only message answered false, and the
    // last argument (7) is printed as p2.
    struct Step {
        uint32_t message;
        uint32_t param1;
        bool answer;
        int note, velocity; // midi_in_key_velocity(note) afterwards
        Lines lines;
    } steps[] = {
        {MIM_DATA,
         packed(0x90, 60, 100),
         true,
         60,
         0,
         {"MIM_DATA: wMsg=000003C3, p1=00643C90, p2=00000007", "[0]:90, [1]:3C, [2]:64, [3]:00"}},
        {MIM_OPEN, 0, true, 60, 0, {"MIDI device is opened2."}},
        {MIM_DATA,
         packed(0x90, 60, 100),
         true,
         60,
         100,
         {"MIM_DATA: wMsg=000003C3, p1=00643C90, p2=00000007", "[0]:90, [1]:3C, [2]:64, [3]:00"}},
        {MIM_DATA,
         packed(0x91, 60, 50),
         true,
         60,
         100,
         {"MIM_DATA: wMsg=000003C3, p1=00323C91, p2=00000007", "[0]:91, [1]:3C, [2]:32, [3]:00"}},
        {MIM_DATA,
         packed(0x90, 61, 20),
         true,
         61,
         20,
         {"MIM_DATA: wMsg=000003C3, p1=00143D90, p2=00000007", "[0]:90, [1]:3D, [2]:14, [3]:00"}},
        {MIM_DATA, 0xFE, true, 60, 100, {}},
        {MIM_DATA,
         packed(0x90, 60, 0),
         true,
         60,
         0,
         {"MIM_DATA: wMsg=000003C3, p1=00003C90, p2=00000007", "[0]:90, [1]:3C, [2]:00, [3]:00"}},
        {MIM_DATA,
         packed(0x80, 61, 64),
         true,
         61,
         0,
         {"MIM_DATA: wMsg=000003C3, p1=00403D80, p2=00000007", "[0]:80, [1]:3D, [2]:40, [3]:00"}},
        {MIM_DATA,
         packed(0x81, 62, 0),
         true,
         62,
         0,
         {"MIM_DATA: wMsg=000003C3, p1=00003E81, p2=00000007", "[0]:81, [1]:3E, [2]:00, [3]:00"}},
        {MIM_DATA,
         packed(0x90, 62, 90),
         true,
         62,
         90,
         {"MIM_DATA: wMsg=000003C3, p1=005A3E90, p2=00000007", "[0]:90, [1]:3E, [2]:5A, [3]:00"}},
        {MIM_CLOSE, 0, true, 62, 0, {"MIDI device is closed2."}},
        {MIM_DATA,
         packed(0x90, 64, 70),
         true,
         64,
         70,
         {"MIM_DATA: wMsg=000003C3, p1=00464090, p2=00000007", "[0]:90, [1]:40, [2]:46, [3]:00"}},
        {MM_MIM_ERROR, 0x12, false, 64, 70, {"MidiInProc: wMsg=000003C5, p1=00000012, p2=00000007"}},
        {MIM_LONGDATA, 0, true, 64, 70, {"MIM_LONGDATA: [0 bytes] ** "}},
    };
    // Discards the lines that init wrote.
    log();
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        const Step& s = steps[i];
        EXPECT_EQ(midi_in_key_proc(nullptr, s.message, 0, s.param1, 7), s.answer) << "step " << i;
        EXPECT_EQ(midi_in_key_velocity(s.note), s.velocity) << "step " << i;
        EXPECT_EQ(log(), s.lines) << "step " << i;
    }
    EXPECT_EQ(midi_in_key_velocity(64 + 256), 70) << "notes are taken modulo 256";
    midi_in_keys_clear();
    EXPECT_EQ(midi_in_key_velocity(64), 0);
}

// The default callback answers false to everything. Its open and close lines lack the "2" that the
// key procedure writes, so the log shows which one ran. The long-data line takes its byte count,
// 12, from the header's third field.
TEST_F(MidiLog, DefaultCallbackOnlyLogs) {
    MidiInHeader header{nullptr, 64, 12};
    const struct {
        uint32_t message;
        uintptr_t param1;
        Lines lines;
    } cases[] = {
        {MIM_OPEN, 0, {"MIDI device is opened."}},
        {MIM_CLOSE, 0, {"MIDI device is closed."}},
        {MIM_DATA,
         packed(0x90, 60, 100),
         {"MIM_DATA: wMsg=000003C3, p1=00643C90, p2=00000009", "[0]:90, [1]:3C, [2]:64, [3]:00"}},
        {MIM_DATA, 0xFE, {}},
        {MIM_LONGDATA, reinterpret_cast<uintptr_t>(&header), {"MIM_LONGDATA: [12 bytes] *"}},
        {0x3C7, 5, {"MidiInProc: wMsg=000003C7, p1=00000005, p2=00000009"}},
    };
    log();
    for (const auto& c : cases) {
        EXPECT_FALSE(MidiInProc(nullptr, c.message, 0, c.param1, 9));
        EXPECT_EQ(log(), c.lines) << std::hex << c.message;
    }
    EXPECT_EQ(midi_in_key_velocity(60), 0) << "the callback keeps no table";
}

// ---- devices on the fake back end -----------------------------------------------------------

const char* const k_through = "Midi Through:Midi Through Port-0 14:0";
// Ports are named with trailing numbers, which the tests drop when matching and when listing
// names.
const char* const k_keys1 = "USB Keys:USB Keys MIDI 1 20:0";
const char* const k_keys2 = "USB Keys:USB Keys MIDI 2 20:1";

// Adds three fake ports and a window procedure that passes MM_MIM messages to the key procedure.
// wparam carries the time and lparam the packed data, as the take() results show.
class MidiDevice : public MidiLog {
  protected:
    void SetUp() override {
        MidiLog::SetUp();
        fake_.add_port(k_through);
        fake_.add_port(k_keys1);
        fake_.add_port(k_keys2);
        window_.procedure = [](uint32_t message, uintptr_t wparam, intptr_t lparam) -> intptr_t {
            if (message >= MM_MIM_OPEN) return midi_in_key_proc(nullptr, message, 0, lparam, wparam);
            return 0;
        };
    }
    // The drains the closes queued still run, as a window's loop runs what it accepted: the
    // last one frees its device's ring.
    void TearDown() override {
        // The procedure is cleared first so that the drains still pending run without it.
        window_.procedure = nullptr;
        window_.run_pending();
        MidiLog::TearDown();
    }
    // Runs what the window accepted, then hands back and empties everything it was sent.
    std::vector<SentMessage> take() {
        window_.run_pending();
        std::vector<SentMessage> out;
        out.swap(window_.sent);
        return out;
    }

    rzpMidiFake fake_;
    FakeWindow window_;
};

// Matching is exact and case sensitive against the name without its trailing numbers. The full
// name, a shorter prefix and an empty name all fail. Both the 50-unit prefix and the full 60 units
// of the long name match, so names are compared over their first 50 units.
TEST_F(MidiDevice, OpensThePortWhoseNormalisedNameMatchesExactly) {
    std::u16string sixty = u"Long:";
    while (sixty.size() < 60)
        sixty.push_back(static_cast<char16_t>(u'a' + sixty.size() % 26));
    std::string sixty8(sixty.begin(), sixty.end());
    fake_.add_port((sixty8 + " 36:0").c_str());
    const struct {
        std::u16string name;
        int port; // which port hears, -1 none
    } cases[] = {
        {u"USB Keys:USB Keys MIDI 2", 2},
        {u"USB Keys:USB Keys MIDI 1", 1},
        {u"Midi Through:Midi Through Port-0", 0},
        {u"USB Keys:USB Keys MIDI 2 20:1", -1},
        {u"usb keys:usb keys midi 2", -1},
        {u"USB Keys:USB Keys MIDI", -1},
        {u"", -1},
        {sixty.substr(0, 50), 3},
        {sixty, 3},
    };
    // Index p is the port number used in the cases.
    const char* ports[] = {k_through, k_keys1, k_keys2, nullptr};
    const std::string long_port = sixty8 + " 36:0";
    ports[3] = long_port.c_str();
    for (const auto& c : cases) {
        MidiInDevice dev(&fake_);
        EXPECT_EQ(dev.open(c.name.c_str(), &window_, nullptr), c.port >= 0)
            << std::string(c.name.begin(), c.name.end());
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(send(fake_, ports[p], 0x90, 60, 1), p == c.port ? 1 : 0) << p;
        EXPECT_EQ(dev.get_handle() != nullptr, c.port >= 0);
    }
    // The open count drops back to 0, so each device closed its port when its object was
    // destroyed.
    EXPECT_EQ(fake_.open_count(), 0) << "each device closed with its object";
    MidiInDevice dev(&fake_);
    // A null name is refused, and start, stop and reset fail when nothing is open.
    EXPECT_FALSE(dev.open(nullptr, &window_, nullptr));
    EXPECT_FALSE(dev.start()) << "no device";
    EXPECT_FALSE(dev.stop());
    EXPECT_FALSE(dev.reset());
}

TEST_F(MidiDevice, WindowHearsOpenDataAndCloseInOrder) {
    MidiInDevice dev(&fake_);
    ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 1", &window_, nullptr));
    // The port hears the message, but before start nothing reaches the window.
    EXPECT_EQ(send(fake_, k_keys1, 0x90, 60, 100), 1);
    EXPECT_EQ(midi_in_key_velocity(60), 0);
    ASSERT_TRUE(dev.start());
    clock_.advance_ms(250);
    send(fake_, k_keys1, 0x90, 60, 100);
    send(fake_, k_keys1, 0xFE, 0, 0);
    clock_.advance_ms(5);
    send(fake_, k_keys1, 0x90, 64, 80);
    // Messages collect in a ring, and only one post is made until the window drains it.
    EXPECT_EQ(window_.posts(), 1) << "one post while the ring is not drained";
    // The time in wparam counts from start: 250 ms, then 255. The log prints these as p2 000000FA
    // and 000000FF. 0xFE reaches the window but is not logged.
    EXPECT_EQ(take(), (std::vector<SentMessage>{{MM_MIM_OPEN, 0, 0},
                                                {MM_MIM_DATA, 250, packed(0x90, 60, 100)},
                                                {MM_MIM_DATA, 250, 0xFE},
                                                {MM_MIM_DATA, 255, packed(0x90, 64, 80)}}))
        << "nothing before start";
    EXPECT_EQ(midi_in_key_velocity(60), 100);
    EXPECT_EQ(midi_in_key_velocity(64), 80);

    ASSERT_TRUE(dev.stop());
    // This note-off, sent while stopped, is dropped, so note 60 stays held in the table until the
    // close below.
    send(fake_, k_keys1, 0x80, 60, 0);
    ASSERT_TRUE(dev.start());
    send(fake_, k_keys1, 0x80, 64, 0);
    send(fake_, k_keys1, 0x90, 67, 90);
    dev.close();
    EXPECT_EQ(send(fake_, k_keys1, 0x90, 70, 1), 0) << "the port is closed";
    EXPECT_EQ(take(), (std::vector<SentMessage>{{MM_MIM_DATA, 255, packed(0x80, 64, 0)},
                                                {MM_MIM_DATA, 255, packed(0x90, 67, 90)},
                                                {MM_MIM_CLOSE, 0, 0}}))
        << "data received before the close arrives before it";
    // The close clears the table: note 60 never got its note-off and would otherwise still read
    // 100.
    EXPECT_EQ(midi_in_key_velocity(60), 0) << "the close cleared the table";
    EXPECT_EQ(log(),
              (Lines{"MIDI device is opened2.", "MIM_DATA: wMsg=000003C3, p1=00643C90, p2=000000FA",
                     "[0]:90, [1]:3C, [2]:64, [3]:00", "MIM_DATA: wMsg=000003C3, p1=00504090, p2=000000FF",
                     "[0]:90, [1]:40, [2]:50, [3]:00", "MIM_DATA: wMsg=000003C3, p1=00004080, p2=000000FF",
                     "[0]:80, [1]:40, [2]:00, [3]:00", "MIM_DATA: wMsg=000003C3, p1=005A4390, p2=000000FF",
                     "[0]:90, [1]:43, [2]:5A, [3]:00", "MIDI device is closed2."}));
}

// The time stays 0 here because the clock is never advanced.
TEST_F(MidiDevice, ReopeningQueuesTheOldCloseBeforeTheNewOpen) {
    MidiInDevice dev(&fake_);
    ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 1", &window_, nullptr));
    dev.start();
    send(fake_, k_keys1, 0x90, 60, 100);
    // Opening a second port closes the first, and its close is queued before the new open.
    ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 2", &window_, nullptr));
    dev.start();
    send(fake_, k_keys2, 0x90, 62, 50);
    EXPECT_EQ(take(), (std::vector<SentMessage>{{MM_MIM_OPEN, 0, 0},
                                                {MM_MIM_DATA, 0, packed(0x90, 60, 100)},
                                                {MM_MIM_CLOSE, 0, 0},
                                                {MM_MIM_OPEN, 0, 0},
                                                {MM_MIM_DATA, 0, packed(0x90, 62, 50)}}));
    EXPECT_EQ(midi_in_key_velocity(60), 0);
    EXPECT_EQ(midi_in_key_velocity(62), 50);
}

// Once the ring is full the newest messages are dropped and counted. Here that is 100 sent over
// the size plus the two reserved slots, giving 102. close logs the count and resets it to 0. The
// window still gets the open, the kept messages and the close, ring-size messages in all.
TEST_F(MidiDevice, AFullRingCountsWhatItDropsAndKeepsTheClose) {
    MidiInDevice dev(&fake_);
    ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 1", &window_, nullptr));
    dev.start();
    const int sent = MIDI_IN_RING_SIZE + 100;
    for (int i = 0; i < sent; i++)
        send(fake_, k_keys1, 0x90, static_cast<uint8_t>(i & 0x7F), 1);
    // The open marker holds one slot and one stays free for the close.
    const int kept = MIDI_IN_RING_SIZE - 2;
    EXPECT_EQ(dev.get_overflow_count(), static_cast<uint32_t>(sent - kept));
    log();
    dev.close();
    EXPECT_EQ(log(), (Lines{"MIDI input dropped 102 messages."}));
    const std::vector<SentMessage> got = take();
    ASSERT_EQ(got.size(), static_cast<size_t>(kept + 2));
    EXPECT_EQ(got.front().message, MM_MIM_OPEN);
    for (int i = 0; i < kept; i++)
        ASSERT_EQ(got[1 + i].lparam, packed(0x90, static_cast<uint8_t>(i & 0x7F), 1))
            << "the oldest are kept";
    EXPECT_EQ(got.back().message, MM_MIM_CLOSE);
    EXPECT_EQ(dev.get_overflow_count(), 0u);
}

// A refused post leaves the messages in the ring. The post for the next message delivers all
// three.
TEST_F(MidiDevice, ARefusedPostIsMadeGoodByTheNextMessage) {
    MidiInDevice dev(&fake_);
    window_.refuse_posts(true);
    ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 1", &window_, nullptr));
    dev.start();
    send(fake_, k_keys1, 0x90, 60, 100);
    window_.refuse_posts(false);
    EXPECT_TRUE(take().empty());
    send(fake_, k_keys1, 0x90, 61, 100);
    EXPECT_EQ(take().size(), 3u) << "open and both notes";
}

TEST_F(MidiDevice, WithoutAWindowTheCallbackRunsOnTheBackEndThread) {
    struct Heard {
        std::thread::id thread;
        uint32_t message;
        uintptr_t p1, p2;
    };
    // The callback has no captures, so it can convert to a function pointer. It reaches the vector
    // through this static instead.
    static std::vector<Heard>* heard;
    std::vector<Heard> all;
    heard = &all;
    MidiInCallback cb = [](HMIDIIN h, uint32_t m, uintptr_t, uintptr_t p1, uintptr_t p2) {
        EXPECT_NE(h, nullptr);
        heard->push_back({std::this_thread::get_id(), m, p1, p2});
        return false;
    };
    {
        MidiInDevice dev(&fake_);
        ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 2", nullptr, cb));
        dev.start();
        clock_.advance_ms(40);
        // Sent from another thread: the callback runs on the sender's thread and gets 40 as p2,
        // the milliseconds since start.
        std::thread([&] { send(fake_, k_keys2, 0x90, 60, 100); }).join();
    }
    // The open, the data and the close. The close comes from the device's destructor at the end of
    // the block.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].message, MIM_OPEN);
    EXPECT_EQ(all[1].message, MIM_DATA);
    EXPECT_NE(all[1].thread, std::this_thread::get_id());
    EXPECT_EQ(all[1].p1, packed(0x90, 60, 100));
    EXPECT_EQ(all[1].p2, 40u);
    EXPECT_EQ(all[2].message, MIM_CLOSE);

    log();
    {
        MidiInDevice dev(&fake_);
        // A null callback falls back to the default, which only logs. Its p2 is 0 because the
        // clock did not move.
        ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 2", nullptr, nullptr));
        dev.start();
        std::thread([&] {
            send(fake_, k_keys2, 0x90, 60, 100);
            send(fake_, k_keys2, 0xFE, 0, 0);
        }).join();
    }
    EXPECT_EQ(log(), (Lines{"MIDI device is opened.", "MIM_DATA: wMsg=000003C3, p1=00643C90, p2=00000000",
                            "[0]:90, [1]:3C, [2]:64, [3]:00", "MIDI device is closed."}));
    EXPECT_EQ(midi_in_key_velocity(60), 0) << "only the window's messages reach the table";
}

TEST_F(MidiDevice, ClosingWhileAKeyboardSendsLosesNoOrder) {
    qoDebugLog_release(); // thousands of lines would only slow the rounds down
    std::atomic<bool> stop{false};
    std::atomic<int> injected{0};
    std::thread keyboard([&] {
        uint8_t n = 0;
        while (!stop.load()) {
            send(fake_, k_keys1, 0x90, static_cast<uint8_t>(n++ & 0x7F), 1);
            injected.fetch_add(1);
            // A keyboard leaves gaps; without them the fake's lock would starve the closes.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    MidiInDevice dev(&fake_);
    // Odd rounds close explicitly. Even rounds leave the device open, so the next open has to
    // close it. Both paths must keep every data message between an open and its close.
    const int rounds = 60;
    for (int round = 0; round < rounds; round++) {
        ASSERT_TRUE(dev.open(u"USB Keys:USB Keys MIDI 1", &window_, nullptr));
        dev.start();
        // Waits for 8 more sends while draining, so data is in flight during each close.
        const int until = injected.load() + 8;
        while (injected.load() < until) {
            window_.run_pending();
            std::this_thread::yield();
        }
        if (round % 2) dev.close();
    }
    dev.close();
    stop.store(true);
    keyboard.join();
    const std::vector<SentMessage> got = take();
    int opens = 0, closes = 0, data = 0;
    bool inside = false;
    for (const SentMessage& m : got) {
        if (m.message == MM_MIM_OPEN) {
            ASSERT_FALSE(inside);
            inside = true;
            opens++;
        } else if (m.message == MM_MIM_CLOSE) {
            ASSERT_TRUE(inside);
            inside = false;
            closes++;
        } else {
            ASSERT_TRUE(inside) << "data only between an open and its close";
            data++;
        }
    }
    // Every round must produce exactly one open and one close.
    EXPECT_EQ(opens, rounds);
    EXPECT_EQ(closes, rounds);
    EXPECT_GT(data, 0);
}

// ---- the port watch -------------------------------------------------------------------------

TEST_F(MidiDevice, ReplugUnderNewNumbersIsFoundAgain) {
    // The watch polls the port list on a timer and sends WM_DEVICECHANGE with DBT_DEVNODES_CHANGED
    // when the list changes. The procedure reopens the device by its stored name. That name has no
    // trailing numbers, so a port that comes back under new numbers matches it again.
    MidiInDevice dev(&fake_);
    MidiPortWatch watch(&fake_, &window_);
    const char16_t* stored = u"USB Keys:USB Keys MIDI 1";
    int changes = 0;
    window_.procedure = [&](uint32_t message, uintptr_t wparam, intptr_t lparam) -> intptr_t {
        if (message == WM_DEVICECHANGE && wparam == DBT_DEVNODES_CHANGED) {
            changes++;
            dev.close();
            if (dev.open(stored, &window_, nullptr)) dev.start();
            return 1;
        }
        if (message >= MM_MIM_OPEN) return midi_in_key_proc(nullptr, message, 0, lparam, wparam);
        return 0;
    };
    ASSERT_TRUE(dev.open(stored, &window_, nullptr));
    dev.start();
    ASSERT_TRUE(watch.start());
    // Starting the watch leaves exactly one timer, matching MIDI_PORT_POLL_MS.
    EXPECT_EQ(window_.live_timers(), (std::vector<int>{MIDI_PORT_POLL_MS}));

    window_.fire_timers();
    EXPECT_EQ(changes, 0) << "nothing changed";

    fake_.remove_port(k_keys1);
    EXPECT_EQ(send(fake_, k_keys1, 0x90, 60, 1), 0);
    window_.fire_timers();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dev.get_handle(), nullptr) << "the device is gone";

    fake_.add_port("USB Keys:USB Keys MIDI 1 24:0");
    window_.fire_timers();
    EXPECT_EQ(changes, 2);
    ASSERT_NE(dev.get_handle(), nullptr) << "found again under its new numbers";
    EXPECT_EQ(send(fake_, "USB Keys:USB Keys MIDI 1 24:0", 0x90, 60, 99), 1);
    // Draining lets the key procedure record the note.
    take();
    EXPECT_EQ(midi_in_key_velocity(60), 99);

    // Out and back in between two polls: the list reads the same but for the numbers, and the
    // open port heard its last.
    fake_.remove_port("USB Keys:USB Keys MIDI 1 24:0");
    fake_.add_port("USB Keys:USB Keys MIDI 1 25:0");
    window_.fire_timers();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(send(fake_, "USB Keys:USB Keys MIDI 1 25:0", 0x90, 61, 77), 1);
    take();
    EXPECT_EQ(midi_in_key_velocity(61), 77);

    // A failed read is no change. The list after recovery equals the last one read, so that is no
    // change either.
    fake_.set_list_fails(true);
    window_.fire_timers();
    EXPECT_EQ(changes, 3) << "a list that cannot be read is no change";
    fake_.set_list_fails(false);
    window_.fire_timers();
    EXPECT_EQ(changes, 3);

    watch.stop();
    // stop removes the timer.
    EXPECT_TRUE(window_.live_timers().empty());
}

TEST_F(MidiDevice, DialogsListNormalisedNames) {
    fake_.add_port("Very:Long Name Of A Port That Goes On And On And On And On 128:3");
    // One extra unit per row holds the terminator. The result counts the ports found: the three
    // from SetUp and the one added here.
    char16_t names[8][MIDI_IN_NAME_UNITS + 1];
    ASSERT_EQ(midi_in_port_names(&fake_, names, 8), 4);
    EXPECT_EQ(std::u16string(names[0]), u"Midi Through:Midi Through Port-0");
    EXPECT_EQ(std::u16string(names[2]), u"USB Keys:USB Keys MIDI 2");
    // The name loses its numbers and is then cut to 50 units.
    EXPECT_EQ(std::u16string(names[3]),
              std::u16string(u"Very:Long Name Of A Port That Goes On And On And On And On").substr(0, 50));
}

} // namespace
