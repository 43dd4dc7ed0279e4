// MIDI input ports as the system lists them.
#pragma once

constexpr int rzpMIDI_PORT_NAME_SIZE = 128;

// Writes the names of at most max input ports into names (each cut to fit and terminated) and
// answers how many there are, or -1 when the MIDI system cannot be asked. No sequencer device
// means no ports: 0.
int rzp_midi_list_input_ports(char (*names)[rzpMIDI_PORT_NAME_SIZE], int max);

// Whether the system's MIDI sequencer device exists; without it there are no ports.
bool rzp_midi_has_sequencer();
