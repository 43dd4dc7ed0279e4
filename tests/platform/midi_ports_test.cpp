// The MIDI room on a machine with or without a sequencer: a list, never an exception.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "framework/platform/midi/midi_ports.h"

namespace {

bool has_sequencer() {
    struct stat st {};
    return stat("/dev/snd/seq", &st) == 0;
}

TEST(MidiPorts, ListsPortsOrNoneWithoutASequencer) {
    char names[8][rzpMIDI_PORT_NAME_SIZE];
    std::memset(names, 0x55, sizeof names);
    const int count = rzp_midi_list_input_ports(names, 8);
    if (!has_sequencer()) {
        EXPECT_EQ(count, 0) << "no sequencer device: no ports";
        EXPECT_EQ(names[0][0], 0x55) << "nothing written";
        return;
    }
    ASSERT_GE(count, 0);
    for (int i = 0; i < count && i < 8; i++)
        EXPECT_LT(std::strlen(names[i]), sizeof names[i]);
}

TEST(MidiPorts, NullListOnlyCounts) {
    EXPECT_EQ(rzp_midi_list_input_ports(nullptr, 0), rzp_midi_list_input_ports(nullptr, 8));
}

} // namespace
