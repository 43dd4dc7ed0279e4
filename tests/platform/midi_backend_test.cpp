// The MIDI back ends beneath the window layer: names without their changing numbers, the fake's
// list and deliveries, and a round trip through a virtual port of the system's sequencer.
#include <gtest/gtest.h>

#include <RtMidi.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/midi/midi_fake.h"
#include "framework/platform/midi/midi_in.h"
#include "tests/support/eventually.h"

namespace {

// The buffer is pre-filled with 'x', so any text the function did not write shows in the result. A
// smaller size tests cutting while the buffer stays full-size.
std::string normal(const char* raw, size_t size = rzpMIDI_PORT_NAME_SIZE) {
    char out[rzpMIDI_PORT_NAME_SIZE];
    std::memset(out, 'x', sizeof out);
    rzp_midi_normalize_port_name(raw, out, size);
    return out;
}

TEST(MidiPortNames, DropOnlyTheClientAndPortNumbersAtTheEnd) {
    // Only a final space followed by digits, a colon and digits is dropped. "Keys 24:0 129:1"
    // loses only the last group, and "Two  20:0" keeps one space. A missing digit side, no space,
    // a tab, or a name that is nothing but the numbers keeps everything.
    const struct {
        const char* raw;
        const char* normal;
    } cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"USB Keys:USB Keys MIDI 1 20:0", "USB Keys:USB Keys MIDI 1"},
        {"USB Keys:USB Keys MIDI 1 128:15", "USB Keys:USB Keys MIDI 1"},
        {"Keys 24:0 129:1", "Keys 24:0"},
        {"X 1:2", "X"},
        {"Plain name", "Plain name"},
        {"Ends in 20:", "Ends in 20:"},
        {"Ends in :0", "Ends in :0"},
        {"No space20:0", "No space20:0"},
        {"Tab\t20:0", "Tab\t20:0"},
        {" 20:0", " 20:0"},
        {"20:0", "20:0"},
        {"Two  20:0", "Two "},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normal(c.raw), c.normal) << c.raw;
    EXPECT_EQ(normal(nullptr), "");
    // Size 5 leaves room for four characters and the terminator, which gives "USB ".
    EXPECT_EQ(normal("USB Keys 20:0", 5), "USB ") << "cut to fit with its terminator";
}

// Collects each delivered message as its own byte vector. The handler gets the Received object
// back through user.
struct Received {
    std::vector<std::vector<uint8_t>> messages;
    static void handler(void* user, const uint8_t* bytes, size_t size) {
        static_cast<Received*>(user)->messages.emplace_back(bytes, bytes + size);
    }
};

TEST(MidiFake, ListsOpensAndDeliversUntilClosedOrRemoved) {
    rzpMidiFake fake;
    ASSERT_TRUE(fake.add_port("A 20:0"));
    ASSERT_TRUE(fake.add_port("B 21:0"));
    char names[4][rzpMIDI_PORT_NAME_SIZE];
    ASSERT_EQ(fake.list_ports(names, 4), 2);
    EXPECT_STREQ(names[1], "B 21:0");
    Received r;
    // Index 1 is B, so opening index 1 under the name A fails. Index 2 is one past the two ports.
    EXPECT_EQ(fake.open_port(1, "A 20:0", Received::handler, &r), nullptr) << "index and name must agree";
    EXPECT_EQ(fake.open_port(2, "B 21:0", Received::handler, &r), nullptr);
    std::unique_ptr<rzpMidiInPort> port(fake.open_port(1, "B 21:0", Received::handler, &r));
    ASSERT_NE(port, nullptr);
    const uint8_t on[3] = {0x90, 60, 100};
    // 1 when an open port took the bytes; 0 for A, which was never opened.
    EXPECT_EQ(fake.inject("B 21:0", on, 3), 1);
    EXPECT_EQ(fake.inject("A 20:0", on, 3), 0);
    ASSERT_TRUE(fake.remove_port("B 21:0"));
    EXPECT_EQ(fake.inject("B 21:0", on, 3), 0) << "a removed port hears nothing";
    EXPECT_EQ(fake.list_ports(names, 4), 1);
    ASSERT_TRUE(fake.add_port("B 21:0"));
    // Re-adding B does not revive the port opened before the removal, yet that port still counts
    // as open until it is destroyed.
    EXPECT_EQ(fake.inject("B 21:0", on, 3), 0) << "an old open port stays dead";
    EXPECT_EQ(fake.open_count(), 1);
    port.reset();
    EXPECT_EQ(fake.open_count(), 0);
    // A forced listing failure gives -1, distinct from 0 ports.
    fake.set_list_fails(true);
    EXPECT_EQ(fake.list_ports(names, 4), -1);
    // Of all the injects, only the first one reached the handler.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], (std::vector<uint8_t>{0x90, 60, 100}));
}

// /dev/snd/seq is the ALSA sequencer device. Its presence decides which of the two system tests
// runs and which skips.
bool sequencer_present() {
    struct stat st {};
    return stat("/dev/snd/seq", &st) == 0;
}

TEST(MidiSystem, NoSequencerMeansNoPortsAndNoOpen) {
    if (sequencer_present()) GTEST_SKIP() << "a sequencer is present";
    rzpMidiInBackend* b = rzp_midi_system_backend();
    char names[4][rzpMIDI_PORT_NAME_SIZE];
    // Without a sequencer, listing gives 0 ports rather than -1.
    EXPECT_EQ(b->list_ports(names, 4), 0);
    Received r;
    EXPECT_EQ(b->open_port(0, "anything", Received::handler, &r), nullptr);
}

TEST(MidiSystem, RoundTripThroughAVirtualPort) {
    if (!sequencer_present()) GTEST_SKIP() << "no /dev/snd/seq";
    // Creating the output or its virtual port may throw, and any exception skips the test instead
    // of failing it.
    std::unique_ptr<RtMidiOut> out;
    try {
        out.reset(new RtMidiOut(RtMidi::LINUX_ALSA, "rezona-test"));
        out->openVirtualPort("rezona virtual keys");
    } catch (...) {
        GTEST_SKIP() << "no virtual port";
    }
    rzpMidiInBackend* b = rzp_midi_system_backend();
    char names[64][rzpMIDI_PORT_NAME_SIZE];
    const int n = b->list_ports(names, 64);
    int index = -1;
    // Matches by substring because the listed name may carry more than the port name. If several
    // names match, the last one wins.
    for (int i = 0; i < n && i < 64; i++)
        if (std::strstr(names[i], "rezona virtual keys")) index = i;
    ASSERT_GE(index, 0);
    // The count is atomic because the test thread polls it while deliveries arrive. Only the first
    // three-byte message is copied.
    struct Sink {
        std::atomic<int> count{0};
        uint8_t bytes[3] = {};
        static void handler(void* user, const uint8_t* b, size_t size) {
            auto* s = static_cast<Sink*>(user);
            if (size == 3 && s->count.load() == 0) std::memcpy(s->bytes, b, 3);
            s->count.fetch_add(1);
        }
    } sink;
    std::unique_ptr<rzpMidiInPort> port(b->open_port(index, names[index], Sink::handler, &sink));
    ASSERT_NE(port, nullptr);
    const std::vector<unsigned char> on = {0x90, 60, 100};
    out->sendMessage(&on);
    // Waits up to 10000 ms for a delivery. The assertions after the port is closed decide the
    // result.
    rztest::eventually([&] { return sink.count.load() != 0; }, 10000);
    port.reset();
    ASSERT_GE(sink.count.load(), 1);
    EXPECT_EQ(sink.bytes[0], 0x90);
    EXPECT_EQ(sink.bytes[1], 60);
    EXPECT_EQ(sink.bytes[2], 100);
}

} // namespace
