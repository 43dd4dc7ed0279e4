#include "framework/platform/midi/midi_ports.h"

#include <RtMidi.h>
#include <sys/stat.h>
#include <cstring>
#include <memory>
#include <string>

namespace {

void copy_name(char* out, const std::string& name) {
    const size_t n = name.size() < rzpMIDI_PORT_NAME_SIZE - 1 ? name.size() : rzpMIDI_PORT_NAME_SIZE - 1;
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// RtMidi reports errors by throwing and warnings on stderr; a machine without a sequencer is
// no error for us, only an empty list.
void quiet(RtMidiError::Type, const std::string&, void*) {}

} // namespace

bool rzp_midi_has_sequencer() {
    // Without it RtMidi and ALSA would each print a complaint before the constructor throws.
    struct stat st {};
    return stat("/dev/snd/seq", &st) == 0;
}

int rzp_midi_list_input_ports(char (*names)[rzpMIDI_PORT_NAME_SIZE], int max) {
    if (!rzp_midi_has_sequencer()) return 0;
    try {
        std::unique_ptr<RtMidiIn> in(new RtMidiIn(RtMidi::UNSPECIFIED, "rezona"));
        in->setErrorCallback(quiet, nullptr);
        const unsigned count = in->getPortCount();
        for (unsigned i = 0; names && i < count && static_cast<int>(i) < max; i++)
            copy_name(names[i], in->getPortName(i));
        return static_cast<int>(count);
    } catch (const RtMidiError& e) {
        // Opening the sequencer failed: there is no MIDI system to list.
        return e.getType() == RtMidiError::DRIVER_ERROR ? 0 : -1;
    } catch (...) {
        return -1;
    }
}
