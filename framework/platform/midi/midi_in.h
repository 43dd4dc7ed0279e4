// MIDI input back ends: the system's (RtMidi on the ALSA sequencer) and, in midi_fake.h, one
// for tests. The layers above choose the port by name and receive whole messages on the back
// end's own thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/platform/midi/midi_ports.h"

// One complete message (status byte first), on the back end's thread.
typedef void (*rzpMidiInHandler)(void* user, const uint8_t* bytes, size_t size);

// An open input port. Deleting it stops the handler: once the destructor returns, no call of
// it runs or will run (the back end's thread has been joined).
class rzpMidiInPort {
  public:
    virtual ~rzpMidiInPort() = default;
};

class rzpMidiInBackend {
  public:
    virtual ~rzpMidiInBackend() = default;
    // The ports' names as the system gives them, as rzp_midi_list_input_ports does: the count,
    // -1 when the system cannot be asked.
    virtual int list_ports(char (*names)[rzpMIDI_PORT_NAME_SIZE], int max) = 0;
    // Opens port index when it still has raw_name and starts calling handler; null on failure.
    virtual rzpMidiInPort* open_port(int index, const char* raw_name, rzpMidiInHandler handler,
                                     void* user) = 0;
};

// The process's system back end (never deleted).
rzpMidiInBackend* rzp_midi_system_backend();

// A port's name without the ALSA client and port numbers at its end ("Keys:Keys MIDI 1 24:0"
// gives "Keys:Keys MIDI 1"): the numbers change when a device is plugged in again, the name
// does not. Cut to fit out_size with its terminator.
void rzp_midi_normalize_port_name(const char* raw, char* out, size_t out_size);
